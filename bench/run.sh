#!/bin/sh
# Runs the canvas benchmarks in one go: bench_paint (full pass against bare QPainter calls, growth
# frames, the worker's lock waits, the wheel-notch redraw on all cores against one thread and its
# stall, the bytes of a shape record and the memory of a 60-minute Snake's records), bench_window_render (the longest GUI-thread
# stall at Render of a 60-minute file, against the earlier Render's GUI-thread work) and
# bench_playback (output underflows, the longest lock wait and the window's responses to a wheel
# notch, a menu and Stop Render during Render and Play, under the test scripts' own sound server).
# Usage: bench/run.sh [build directory] [minutes]     (build, 10)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
minutes=${2:-10}
export QT_QPA_PLATFORM=offscreen
echo "== bench_paint, $minutes minutes"
"$build/bench/bench_paint" "$minutes"
echo "== bench_window_render, 60 minutes"
"$build/bench/bench_window_render" 60
# The Snake at 1024 puts about 860 records a second on the canvas, so a run of 4 minutes or more
# reaches the probes' 200000 records by itself; a shorter one gets them from renders beforehand.
fill=0
if [ "$minutes" -lt 4 ]; then
  fill=190000
fi
echo "== bench_playback, Illuminate Snake at 1024, $minutes minutes"
bash "$here/../tests/sound/with-sound.sh" "$build/bench/bench_playback" $((minutes * 60)) 8 1024 200000 "$fill"
