#!/bin/sh
# Runs the canvas benchmarks in one go: bench_paint (full pass against bare QPainter calls, growth
# frames, the worker's lock waits, the redraw stall) and bench_playback (output underflows and the
# longest lock wait during Render and Play, under the test scripts' own sound server).
# Usage: bench/run.sh [build directory] [minutes]     (build, 10)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
minutes=${2:-10}
export QT_QPA_PLATFORM=offscreen
echo "== bench_paint, $minutes minutes"
"$build/bench/bench_paint" "$minutes"
echo "== bench_playback, Illuminate Snake at 1024, $minutes minutes"
bash "$here/../tests/sound/with-sound.sh" "$build/bench/bench_playback" $((minutes * 60)) 8 1024
