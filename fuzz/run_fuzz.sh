#!/usr/bin/env bash
# Builds the WAV reader fuzzer with clang (libFuzzer, ASan, UBSan) and runs it for a bounded time.
# Usage: fuzz/run_fuzz.sh [seconds]   (default 30; FUZZ_BUILD_DIR picks the build folder)
# Exits non-zero when the build fails or the fuzzer finds a crash, leak, hang or sanitizer report;
# the failing input is left in the build folder.
set -euo pipefail

seconds="${1:-30}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${FUZZ_BUILD_DIR:-${TMPDIR:-/tmp}/sonoquill-fuzz}"

cxx=""
for candidate in clang++ clang++-14; do
  if command -v "$candidate" > /dev/null; then cxx="$candidate"; break; fi
done
if [ -z "$cxx" ]; then
  echo "run_fuzz.sh: clang++ not found" >&2
  exit 2
fi

mkdir -p "$build/corpus" "$build/artifacts"
rm -f "$build"/artifacts/*

# The reader needs Qt Core only; Qt's headers are system headers so their warnings stay theirs.
qt_cflags="$(pkg-config --cflags Qt5Core | sed 's/-I/-isystem /g')"
qt_libs="$(pkg-config --libs Qt5Core)"

# shellcheck disable=SC2086
"$cxx" -std=c++17 -g -O1 -fPIC -Wall -Wextra -Werror \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
  -I"$root" $qt_cflags \
  "$here/wav_reader_fuzzer.cpp" \
  "$root/sound/WavHeader.cpp" "$root/sound/WavReader.cpp" "$root/sound/WavFrameReader.cpp" \
  $qt_libs -o "$build/wav_reader_fuzzer"

# New inputs go to the build folder's corpus; the seeds in the tree stay as they are.
# -rss_limit_mb also caps single allocations, so a size field trusted too far shows up as a crash.
"$build/wav_reader_fuzzer" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len=4096 \
  -artifact_prefix="$build/artifacts/" -print_final_stats=1 \
  "$build/corpus" "$here/corpus"
