#!/bin/bash
# The renderer over a library of 200 five-second files, side by side in one run:
#   -j 2 in one process     against xargs -P 2 running one sonoquill-render per file
#   -j 2                    against -j 1
#   --update over the unchanged library against sha256sum over the same files
#   peak RSS of -j 2 over the library against one process rendering one file
# Usage: bench/bench_library.sh [build directory] [files]     (build, 200)
set -euo pipefail
build=${1:-build}
files=${2:-200}
render=$(cd "$build" && pwd)/sonoquill-render
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# Little-endian bytes of a 32-bit and a 16-bit number.
le32() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))\\$(printf %03o $(($1 >> 16 & 255)))\\$(printf %03o $(($1 >> 24 & 255)))"; }
le16() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $(($1 >> 8 & 255)))"; }

# Five seconds of 16-bit mono noise at 44100 Hz, each file its own, ten files a folder.
bytes=$((5 * 44100 * 2))
for i in $(seq 1 "$files"); do
  dir="$work/lib/album$((i / 10))"
  mkdir -p "$dir"
  { printf RIFF; le32 $((36 + bytes)); printf 'WAVEfmt '; le32 16; le16 1; le16 1; le32 44100; le32 88200
    le16 2; le16 16; printf data; le32 "$bytes"; head -c "$bytes" /dev/urandom; } > "$dir/track$i.wav"
done

seconds() { # runs the command, prints its wall-clock seconds
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1 || true
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
ratio() { echo "scale=3; $1 / $2" | bc -l; }

options=(--seed 1)
mkdir -p "$work/xargs"
t_xargs=$(seconds sh -c "cd '$work/xargs' && find '$work/lib' -name '*.wav' -print0 | xargs -0 -P 2 -n 1 '$render' ${options[*]}")
t_j2=$(seconds "$render" "${options[@]}" -j 2 -o "$work/j2" "$work/lib")
t_j1=$(seconds "$render" "${options[@]}" -j 1 -o "$work/j1" "$work/lib")
t_sha=$(seconds sh -c "find '$work/lib' -name '*.wav' -print0 | xargs -0 sha256sum")
t_update=$(seconds "$render" "${options[@]}" -j 2 --update -o "$work/j2" "$work/lib")

one=$(find "$work/lib" -name '*.wav' | head -1)
peak() { # runs the command, prints its peak resident size in KiB
  /usr/bin/time -f %M -o "$work/rss" "$@" > /dev/null 2>&1 || true
  tail -1 "$work/rss"
}
rss_one=$(peak "$render" "${options[@]}" -o "$work/one.png" "$one")
rss_j2=$(peak "$render" "${options[@]}" -j 2 -o "$work/rss-out" "$work/lib")
for out in xargs j2 j1; do
  [ "$(find "$work/$out" -name '*.png' | wc -l)" -eq "$files" ] || { echo "$out: not every file rendered" >&2; exit 1; }
done

echo "files: $files of 5 s, $(nproc) cores"
printf '%-40s %8.2f s  %8.2f s  ratio %s (goal <= 0.7)\n' "-j 2 against xargs -P 2" "$t_j2" "$t_xargs" "$(ratio "$t_j2" "$t_xargs")"
printf '%-40s %8.2f s  %8.2f s  speed-up %s (goal >= 1.7)\n' "-j 2 against -j 1" "$t_j2" "$t_j1" "$(ratio "$t_j1" "$t_j2")"
printf '%-40s %8.2f s  %8.2f s  ratio %s (goal <= 1.2)\n' "--update against sha256sum" "$t_update" "$t_sha" "$(ratio "$t_update" "$t_sha")"
printf '%-40s %8s KiB  %8s KiB  ratio %s (goal <= 2 + a constant)\n' "peak RSS, -j 2 against one file" "$rss_j2" "$rss_one" "$(ratio "$rss_j2" "$rss_one")"
