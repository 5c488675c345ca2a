#!/usr/bin/env bash
# Regenerates the README gallery: synthesises a few short pieces of music with sox,
# then paints each of the twelve algorithms with sonoquill-render, plus one SVG and one
# crop of a poster-size (7200 x 4800) picture.
#
#   tools/make_gallery.sh BUILD_DIR [OUT_DIR]   the twelve pictures (OUT_DIR: docs/gallery)
#   tools/make_gallery.sh --wavs DIR            only the pieces, as DIR/NAME.wav
#
# BUILD_DIR holds the built sonoquill-render. Needs sox, ffmpeg for the poster crop and,
# to shrink the PNGs, ImageMagick's convert (optional). Everything is repeatable: the melodies come from
# fixed seeds, sox runs with -R (repeatable dither and plucks) and the algorithms that
# scatter at random get --seed 7.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage="usage: tools/make_gallery.sh BUILD_DIR [OUT_DIR] | --wavs DIR"
wavs_only=
if [[ ${1:-} == --wavs ]]; then
    wavs_only=${2:?$usage}
    mkdir -p "$wavs_only"
else
    build=${1:?$usage}
    out=${2:-$here/docs/gallery}
    render=$(find "$build" -maxdepth 3 -type f -name sonoquill-render -perm -u+x | head -n 1)
    [[ -n $render ]] || { echo "no sonoquill-render under $build" >&2; exit 1; }
    mkdir -p "$out"
fi
command -v sox >/dev/null || { echo "sox is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate=44100

# Writes a stereo 16-bit WAV from a note list on standard input, one note a line:
#   DURATION LEFT_WAVE LEFT_HZ LEFT_GAIN RIGHT_WAVE RIGHT_HZ RIGHT_GAIN
# (gains 0..1; a frequency of 0 is a rest on that side).
notes_to_wav() {
    local wav=$1 raw=$work/notes.raw dur lw lf lg rw rf rg
    : > "$raw"
    while read -r dur lw lf lg rw rf rg; do
        [[ $lf == 0 ]] && { lw=sine; lg=0; lf=440; }
        [[ $rf == 0 ]] && { rw=sine; rg=0; rf=440; }
        sox -R -n -t raw -r $rate -e signed -b 16 -c 2 - \
            synth "$dur" "$lw" "$lf" "$rw" "$rf" \
            remix "1v$lg" "2v$rg" fade q 0.01 "$dur" 0.04 >> "$raw"
    done
    sox -R -t raw -r $rate -e signed -b 16 -c 2 "$raw" "$wav"
}

# Piece 1, "melody": a lead line wandering over two octaves of a minor pentatonic
# scale on the left, a slow bass on the right, in phrases that swell and fade.
awk -v seed=11 'BEGIN {
    srand(seed)
    split("0 3 5 7 10 12 15 17 19 22 24", scale, " ")
    n = 11; pos = 5; t = 0
    bass[0] = 0; bass[1] = -4; bass[2] = -7; bass[3] = -5
    while (t < 46) {
        step = int(rand() * 5) - 2; pos += step
        if (pos < 1) pos = 2; if (pos > n) pos = n - 1
        dur = (rand() < 0.7) ? 0.25 : 0.5
        phrase = (t % 8) / 8
        gain = 0.15 + 0.8 * sin(3.14159 * phrase)
        lead = 220 * 2 ^ (scale[pos] / 12)
        b = 110 * 2 ^ (bass[int(t / 2) % 4] / 12)
        wave = (int(t / 16) % 2) ? "triangle" : "pluck"
        printf "%.2f %s %.3f %.3f sine %.3f %.3f\n", dur, wave, lead, gain, b, 0.3 + 0.5 * phrase
        t += dur
    }
}' | notes_to_wav "$work/melody.wav"

# Piece 2, "arpeggios": fast broken chords in both hands, the right an octave and a
# fifth above the left, getting louder chord by chord and starting quiet again.
awk -v seed=23 'BEGIN {
    srand(seed)
    split("0 4 7 12 7 4", major, " "); split("0 3 7 12 7 3", minor, " ")
    split("0 -3 5 -5 2 -7 0 7", roots, " ")
    t = 0; c = 0
    while (t < 48) {
        root = roots[(c % 8) + 1]; minorChord = (c % 3 == 1)
        for (k = 1; k <= 12; k++) {
            iv = minorChord ? minor[(k - 1) % 6 + 1] : major[(k - 1) % 6 + 1]
            f = 196 * 2 ^ ((root + iv) / 12)
            g = 0.1 + 0.85 * ((c % 4) * 12 + k) / 48
            printf "0.125 sine %.3f %.3f triangle %.3f %.3f\n", f, g, f * 3, g * 0.6
            t += 0.125
        }
        c++
    }
}' | notes_to_wav "$work/arpeggios.wav"

# Piece 3, "chords": slow held notes, low on the left and high on the right, each
# chord a different loudness, with short rests between them.
awk -v seed=5 'BEGIN {
    srand(seed)
    split("0 5 -2 3 -4 7 2 -5 0 10 -7 3", roots, " ")
    t = 0; c = 0
    while (t < 90) {
        r = roots[(c % 12) + 1]
        lo = 130.81 * 2 ^ (r / 12); hi = lo * 2 ^ (16 / 12)
        g = 0.1 + 0.85 * rand()
        printf "1.75 square %.3f %.3f sine %.3f %.3f\n", lo, g * 0.5, hi, g
        printf "0.25 sine 0 0 sine 0 0\n"
        t += 2; c++
    }
}' | notes_to_wav "$work/chords.wav"

# Piece 4, "tune": a singing line over three octaves whose phrases rise and fall,
# doubled a fifth higher on the right.
awk -v seed=31 'BEGIN {
    srand(seed)
    split("0 2 4 7 9 12 14 16 19 21 24 26 28 31 33 36", scale, " ")
    n = 16; t = 0
    while (t < 40) {
        arc = sin(3.14159 * (t % 10) / 10)
        pos = int(1 + arc * (n - 2) + rand() * 3 - 1)
        if (pos < 1) pos = 1; if (pos > n) pos = n
        f = 200 * 2 ^ (scale[pos] / 12)
        dur = (rand() < 0.6) ? 0.2 : 0.4
        g = 0.3 + 0.6 * arc
        printf "%.2f triangle %.3f %.3f sine %.3f %.3f\n", dur, f, g, f * 1.5, g * 0.7
        t += dur
    }
}' | notes_to_wav "$work/tune.wav"

# Piece 5, "glides": a voice sliding from note to note on the left while the right
# slides the other way, loudness rising and falling with each slide.
awk -v seed=47 'BEGIN {
    srand(seed)
    a = 300; b = 600; t = 0
    while (t < 45) {
        na = 150 + rand() * 900; nb = 250 + rand() * 1200
        dur = 0.5 + int(rand() * 3) * 0.25
        g = 0.2 + 0.75 * rand()
        printf "%.2f sine %.2f:%.2f %.3f triangle %.2f:%.2f %.3f\n", dur, a, na, g, b, nb, 1 - g
        a = na; b = nb; t += dur
    }
}' | notes_to_wav "$work/glides.wav"

if [[ -n $wavs_only ]]; then
    cp "$work"/*.wav "$wavs_only"/
    exit 0
fi

size=480x320
# NN|name|piece|chunk|extra render options
gallery=(
    "01|frequency-dots|tune|4096|--zoom 1.4 --center 0,0.06"
    "02|dynamite|glides|2048|"
    "03|ball-of-yarn|glides|4096|"
    "04|3-d-symmetry|melody|4096|"
    "05|spirograph|melody|4096|"
    "06|colorful-void|chords|16384|"
    "07|vortex|arpeggios|4096|"
    "08|illuminate-snake|melody|8192|"
    "09|triangle-stacker|chords|16384|--zoom 1.4 --center 0,0.08"
    "10|spiraling-circles|melody|8192|"
    "11|circulating-squares|melody|2048|"
    "12|sporadic-squares|melody|8192|"
)

for row in "${gallery[@]}"; do
    IFS='|' read -r num name piece chunk extra <<< "$row"
    png=$out/$num-$name.png
    # shellcheck disable=SC2086  # extra holds several options
    "$render" -a "$((10#$num))" -c "$chunk" --seed 7 --size "$size" $extra \
        -o "$png" "$work/$piece.wav"
    # Keep the picture lossless when it is small enough; otherwise cut it to 256 colours
    # without dithering (dithering sprinkles stray dark pixels over soft gradients).
    if command -v convert >/dev/null; then
        convert "$png" -strip -define png:compression-level=9 "$png.tmp" && mv "$png.tmp" "$png"
        if (( $(stat -c %s "$png") > 140000 )); then
            convert "$png" +dither -colors 256 PNG8:"$png.tmp" && mv "$png.tmp" "$png"
        fi
    fi
    echo "$png"
done

# One picture as SVG: every shape a vector element, smooth at any size.
svg=$out/vector-triangle-stacker.svg
"$render" -a 9 -c 16384 --seed 7 --size "$size" --zoom 1.4 --center 0,0.08 -o "$svg" "$work/chords.wav"
echo "$svg"

# A 480 x 320 crop of a 24 x 16 inch poster at 300 dpi: painted afresh at 7200 x 4800,
# so lines stay one pixel wide where a scaled-up screen picture would blur.
poster=$work/poster.png
"$render" -a 7 -c 4096 --size 7200x4800 -o "$poster" "$work/arpeggios.wav"
crop=$out/poster-crop-vortex.png
if command -v ffmpeg >/dev/null; then
    ffmpeg -loglevel error -y -i "$poster" -vf crop=480:320:3360:2240 "$crop"
    echo "$crop"
else
    echo "ffmpeg is needed for the poster crop" >&2
fi
