#!/usr/bin/env bash
# Drives the real Sonoquill window under Xvfb the way a user would, with xdotool:
# Open Directory (types the folder into the folder dialog), picks a file in "File Choice",
# an algorithm in "Algorithm" and a chunk size, File > Render, waits until the picture
# stops changing, zooms with the mouse wheel over the canvas, then Image > Save Image As...
# (types the file name), checks the saved image against the canvas on screen, takes a
# screenshot of the window and leaves with File > Exit.
#
#   tools/drive_window.sh BUILD_DIR [OUT_DIR]
#
# OUT_DIR (default /tmp/sonoquill-drive) receives the generated music (music/), a
# screenshot of every step (steps/), the saved picture (saved.png), the final window
# (drive-result.png) and the program's output (sonoquill.log).
# Choices, by environment: DRIVE_FILE (melody.wav; one of the pieces of
# tools/make_gallery.sh --wavs), DRIVE_ALGORITHM (Spirograph), DRIVE_CHUNK (4096),
# DRIVE_NOTCHES (wheel notches away from the user, 3).
# Needs Xvfb, xdotool, ImageMagick and sox. Exits non-zero when a check fails.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:?usage: tools/drive_window.sh BUILD_DIR [OUT_DIR]}" && pwd)
out=${2:-/tmp/sonoquill-drive}
file=${DRIVE_FILE:-melody.wav}
algorithm=${DRIVE_ALGORITHM:-Spirograph}
chunk=${DRIVE_CHUNK:-4096}
notches=${DRIVE_NOTCHES:-3}

program=$build/sonoquill
[[ -x $program ]] || { echo "no sonoquill in $build" >&2; exit 1; }
for tool in Xvfb xdotool import compare identify sox; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

mkdir -p "$out/steps"
out=$(cd "$out" && pwd)
rm -f "$out"/steps/*.png "$out/saved.png" "$out/drive-result.png"

step=0
say() { echo "drive: $*"; }
fail() { echo "drive: FAILED: $*" >&2; exit 1; }

xvfb_pid=
app_pid=
running() {   # running PID: true while the process exists and has not ended (no zombie)
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    [[ $state != Z* ]]
}
cleanup() {
    if [[ -n $app_pid ]] && running "$app_pid"; then
        kill "$app_pid" 2>/dev/null || true
        wait "$app_pid" 2>/dev/null || true
    fi
    if [[ -n $xvfb_pid ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT

# Music to open: the gallery's pieces.
say "making the music in $out/music"
bash "$here/tools/make_gallery.sh" --wavs "$out/music"
[[ -f $out/music/$file ]] || fail "no piece named $file"

# A virtual screen; Xvfb picks a free display number and tells it on fd 3.
exec 3> "$out/display"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp > "$out/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do [[ -s $out/display ]] && break; sleep 0.1; done
[[ -s $out/display ]] || fail "Xvfb did not start (see $out/xvfb.log)"
DISPLAY=:$(head -n 1 "$out/display")
export DISPLAY
say "Xvfb on $DISPLAY"

# The program, started from OUT_DIR, as from a file manager.
mkdir -p "$out/runtime" && chmod 700 "$out/runtime"
(cd "$out" && XDG_RUNTIME_DIR=$out/runtime exec "$program") > "$out/sonoquill.log" 2>&1 &
app_pid=$!
win=$(timeout 30 xdotool search --sync --onlyvisible --pid "$app_pid" --name '^Sonoquill' | head -n 1) ||
    fail "no Sonoquill window within 30 s (see $out/sonoquill.log)"
sleep 1
say "window $win: $(xdotool getwindowname "$win")"

# Window geometry; without a window manager the window sits at the top left.
eval "$(xdotool getwindowgeometry --shell "$win")"
wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT

shot() {   # shot NAME: the whole screen into steps/NN-NAME.png
    step=$((step + 1))
    import -window root "$(printf '%s/steps/%02d-%s.png' "$out" "$step" "$1")"
}
click_at() { xdotool mousemove $((wx + $1)) $((wy + $2)) click 1; sleep 0.7; }
title() { xdotool getwindowname "$win"; }
# Xvfb runs no window manager, so nothing gives the main window the keyboard back when a
# dialog closes; do what a window manager would before each keyboard shortcut.
focus_main() { xdotool windowfocus --sync "$win"; sleep 0.2; }
dialog() {   # dialog TITLE: waits for a top-level window of the program with that title
    timeout 15 xdotool search --sync --onlyvisible --pid "$app_pid" --name "^$1\$" | head -n 1 ||
        fail "no dialog titled '$1' within 15 s"
}

# Controls bar positions, in window coordinates (from the screenshots: the bar's row is
# at y = 92 on a 950-pixel-wide window).
bar_y=92
algorithm_x=268 chunk_x=472 open_dir_x=570 file_choice_x=753

shot start

say "Open Directory, type $out/music, Enter"
click_at $open_dir_x $bar_y
d=$(dialog "Select Output Folder")
shot folder-dialog
xdotool type --window "$d" --delay 20 "$out/music"
xdotool key --window "$d" Return
sleep 1
shot folder-opened
t=$(title)
say "title: $t"
[[ $t == "Sonoquill - $out/music/"*.wav ]] || fail "no file loaded after Open Directory: title '$t'"

say "File Choice: $file"
click_at $file_choice_x $bar_y
shot file-choice-open
xdotool type --delay 20 "$out/music/$file"
xdotool key Return
sleep 0.7
shot file-chosen
t=$(title)
say "title: $t"
[[ $t == "Sonoquill - $out/music/$file" ]] || fail "File Choice did not load $file: title '$t'"

say "Algorithm: $algorithm"
click_at $algorithm_x $bar_y
shot algorithm-open
xdotool type --delay 20 "$algorithm"
xdotool key Return
sleep 0.7

say "Chunk Size: $chunk"
click_at $chunk_x $bar_y
shot chunk-open
xdotool type --delay 20 "$chunk"
xdotool key Return
sleep 0.7
shot chosen

# The canvas: the window's full width, from below the controls bar to the bottom
# (580 pixels high in the 950 x 700 window the program opens).
canvas_png=$out/canvas.png
canvas_h=$((wh - 120))
grab_canvas() {
    import -window root -crop "${ww}x${canvas_h}+${wx}+$((wy + wh - canvas_h))" +repage "$canvas_png"
}

say "File > Render"
focus_main
xdotool key alt+f
sleep 0.5
shot file-menu
xdotool key r
# Wait until the picture stops changing (two equal looks a second apart), at most 120 s.
previous='' same=0
for _ in $(seq 120); do
    sleep 1
    grab_canvas
    now=$(md5sum < "$canvas_png")
    if [[ $now == "$previous" ]]; then same=$((same + 1)); else same=0; fi
    previous=$now
    ((same >= 2)) && break
done
((same >= 2)) || fail "the picture was still changing after 120 s"
colours=$(identify -format %k "$canvas_png")
say "rendered: the canvas shows $colours colours"
((colours > 10)) || fail "the canvas looks empty after Render ($colours colours)"
shot rendered
cp "$canvas_png" "$out/canvas-before-zoom.png"

say "wheel: $notches notches away from the user over the canvas"
xdotool mousemove $((wx + ww / 2)) $((wy + wh - 290))
for _ in $(seq "$notches"); do xdotool click 4; sleep 0.3; done
sleep 0.7
grab_canvas
if compare -metric AE "$out/canvas-before-zoom.png" "$canvas_png" null: 2>/dev/null; then
    fail "the wheel did not change the picture"
fi
shot zoomed

say "Image > Save Image As..., type $out/saved.png, Enter"
focus_main
xdotool key alt+i
sleep 0.5
shot image-menu
xdotool key a
d=$(dialog "Save Image As")
shot save-dialog
xdotool type --window "$d" --delay 20 "$out/saved.png"
xdotool key --window "$d" Return
for _ in $(seq 50); do [[ -s $out/saved.png ]] && break; sleep 0.1; done
[[ -s $out/saved.png ]] || fail "no image was written to $out/saved.png"
sleep 0.5
shot saved
saved=$(identify -format '%m %wx%h' "$out/saved.png")
say "saved: $saved"
[[ $saved == "PNG ${ww}x${canvas_h}" ]] || fail "expected a ${ww}x${canvas_h} PNG, got $saved"
grab_canvas
diff_pixels=$(compare -metric AE "$out/saved.png" "$canvas_png" null: 2>&1 || true)
say "saved picture against the canvas on screen: $diff_pixels differing pixels"
# The screen may differ in a few pixels where a partial repaint (after the menu and the
# dialog closed) clipped lines, which steps them differently; allow 0.1 % of the canvas.
if ! [[ $diff_pixels =~ ^[0-9]+$ ]] || ((diff_pixels > ww * canvas_h / 1000)); then
    fail "the saved picture differs from the canvas ($diff_pixels pixels)"
fi

import -window "$win" "$out/drive-result.png"
say "window screenshot: $out/drive-result.png"

say "File > Exit"
focus_main
xdotool key alt+f
sleep 0.5
xdotool key x
for _ in $(seq 100); do running "$app_pid" || break; sleep 0.1; done
if running "$app_pid"; then fail "the program is still running 10 s after File > Exit"; fi
wait "$app_pid" && rc=0 || rc=$?
app_pid=
say "the program ended with status $rc"
rm -f "$canvas_png"
say "all steps done; screenshots in $out/steps"
