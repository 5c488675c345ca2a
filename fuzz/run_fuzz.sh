#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/CMakeLists.txt: clang, libFuzzer, ASan, UBSan) and runs each for a
# bounded time on its own corpus, seeded with the committed one (fuzz/corpus: readable files and
# crafted headers).
# Usage: fuzz/run_fuzz.sh [seconds]   (seconds per target, default 30; FUZZ_BUILD_DIR picks the
# build folder)
# Exits non-zero when the build fails or a fuzzer finds a crash, leak, hang, memory blow-up or
# sanitizer report; the failing input is left in the build folder's artifacts/.
set -euo pipefail

seconds="${1:-30}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
# In the repository by default, like the other build trees, so that two clones never share one.
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"

cxx=""
for candidate in clang++ clang++-14; do
  if command -v "$candidate" > /dev/null; then cxx="$candidate"; break; fi
done
if [ -z "$cxx" ]; then
  echo "run_fuzz.sh: clang++ not found" >&2
  exit 2
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
  -DSONOQUILL_BUILD_FUZZ=ON -DSONOQUILL_BUILD_TESTS=OFF -DSONOQUILL_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" -j"$(nproc)" --target wav_reader_fuzzer analysis_fuzzer audio_decoder_fuzzer

# -rss_limit_mb also caps single allocations (unless -malloc_limit_mb says otherwise), so a size
# field trusted too far shows up as a crash. The analysis runs with less: a buffer sized from the
# header instead of from the data is what it is there to catch. The decoder gets the same bound: a
# few kilobytes of input must not make FFmpeg's demuxers and decoders ask for more.
declare -A limits=([wav_reader_fuzzer]="-rss_limit_mb=1024" [analysis_fuzzer]="-rss_limit_mb=512 -malloc_limit_mb=64"
                   [audio_decoder_fuzzer]="-rss_limit_mb=512 -malloc_limit_mb=64")
for target in wav_reader_fuzzer analysis_fuzzer audio_decoder_fuzzer; do
  mkdir -p "$build/corpus-$target" "$build/artifacts"
  rm -f "$build/artifacts/$target-"*
  echo "run_fuzz.sh: $target for $seconds s"
  # New inputs go to the build folder's corpus; the seeds in the tree stay as they are.
  # shellcheck disable=SC2086
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 ${limits[$target]} -max_len=4096 \
    -artifact_prefix="$build/artifacts/$target-" -print_final_stats=1 \
    "$build/corpus-$target" "$here/corpus"
done
