#!/usr/bin/env bash
# Builds and runs the whole test suite, three ways, with real sound devices
# (tests/sound/with a private PulseAudio daemon and ALSA file PCMs):
#   1. build/       the optimised build (the one scripts/run.sh starts), all tests
#   2. build-asan/  AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer on), all tests
#                   but those labelled "engines" (the renderer under GNU parallel and Slurm,
#                   whose code the other tests cover)
#   3. build-tsan/  ThreadSanitizer, the tests labelled "threaded"
# then the fuzz targets for 30 s each (fuzz/run_fuzz.sh) when they exist.
#   bash scripts/test.sh           all of the above
#   bash scripts/test.sh --quick   the optimised build's tests only (1.), for a quick check while working
# Exits non-zero when a configure step, a build, a test or the fuzzing fails. Works from any
# working directory. SONOQUILL_TEST_JOBS sets the build and ctest parallelism.
set -uo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$repo" || exit 1
jobs="${SONOQUILL_TEST_JOBS:-$(nproc)}"
# Paths below the repository are hashed relative to it, so another clone reuses the compiler cache.
export CCACHE_BASEDIR="$repo"

quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) echo "test.sh: unknown argument '$arg'" >&2; exit 2 ;;
  esac
done

summary=()
tests_passed=0
tests_failed=0
failures=0
run_started=$SECONDS

say() { printf '\n=== test.sh: %s\n' "$*"; }

# Records a stage's wall time and result in the summary.
finish_stage() { # name started status
  local took=$((SECONDS - $2))
  summary+=("$(printf '%-30s %5d s  %s' "$1" "$took" "$3")")
  if [ "$3" != ok ]; then
    failures=$((failures + 1))
  fi
}

print_summary() {
  say "summary"
  local line
  for line in "${summary[@]}"; do
    echo "  $line"
  done
  echo "  $(printf '%-30s %5d s' total $((SECONDS - run_started)))"
}

# Prints the summary and exits with the run's result.
finish_run() {
  print_summary
  echo "tests: $tests_passed passed, $tests_failed failed"
  if [ "$failures" -ne 0 ]; then
    echo "test.sh: $failures stage(s) failed"
    exit 1
  fi
  exit 0
}

# Configures and builds one build tree: dir, then extra cmake arguments; the
# targets to build come from $build_targets (all when empty).
build_tree() {
  local dir="$1"
  shift
  cmake -S "$repo" -B "$repo/$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" || return 1
  if [ -n "${build_targets:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$repo/$dir" -j"$jobs" --target $build_targets
  else
    cmake --build "$repo/$dir" -j"$jobs"
  fi
}

# Runs ctest in a build tree (further arguments go to ctest) and counts its results.
run_ctest() {
  local dir="$1"
  shift
  local log="$repo/$dir/test.sh-ctest.log"
  (cd "$repo/$dir" && ctest --output-on-failure --no-tests=error -j"$jobs" "$@") 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  local line total failed
  line="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)"
  if [ -n "$line" ]; then
    failed="$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")"
    total="$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")"
    tests_passed=$((tests_passed + total - failed))
    tests_failed=$((tests_failed + failed))
  fi
  return "$status"
}

# 0. Packages.
started=$SECONDS
say "setup: packages"
if bash "$repo/scripts/setup.sh" --no-build; then
  finish_stage "setup (packages)" "$started" ok
else
  finish_stage "setup (packages)" "$started" FAILED
  print_summary
  exit 1
fi

# Real sound devices for every ctest run below; stopped on exit, however it comes.
# shellcheck source=../tests/sound/harness.sh
source "$repo/tests/sound/harness.sh"
started=$SECONDS
say "sound harness"
if sonoquill_sound_start; then
  echo "PulseAudio null sink at $PULSE_SERVER"
  finish_stage "sound harness start" "$started" ok
else
  finish_stage "sound harness start" "$started" FAILED
  print_summary
  exit 1
fi

sanitizer_flags=(-DSONOQUILL_BUILD_BENCH=OFF "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g")

# 1. The optimised build, everything.
started=$SECONDS
say "build: build/ (RelWithDebInfo)"
build_targets="" build_tree build
status=$?
finish_stage "build build/" "$started" "$([ $status -eq 0 ] && echo ok || echo FAILED)"
if [ $status -ne 0 ]; then
  print_summary
  exit 1
fi
started=$SECONDS
say "tests: build/"
run_ctest build
status=$?
finish_stage "tests build/" "$started" "$([ $status -eq 0 ] && echo ok || echo FAILED)"

# --quick ends here: no sanitizer trees, no fuzzing.
if [ "$quick" -eq 1 ]; then
  finish_run
fi

# 2. AddressSanitizer + UndefinedBehaviorSanitizer, everything.
started=$SECONDS
say "build: build-asan/ (address,undefined)"
build_targets="" build_tree build-asan -DSONOQUILL_SANITIZE=address,undefined "${sanitizer_flags[@]}"
status=$?
finish_stage "build build-asan/" "$started" "$([ $status -eq 0 ] && echo ok || echo FAILED)"
if [ $status -eq 0 ]; then
  started=$SECONDS
  say "tests: build-asan/"
  ASAN_OPTIONS="detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:halt_on_error=1" \
    LSAN_OPTIONS="suppressions=$repo/tests/sanitizers/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    run_ctest build-asan -LE engines
  status=$?
  finish_stage "tests build-asan/" "$started" "$([ $status -eq 0 ] && echo ok || echo FAILED)"
fi

# 3. ThreadSanitizer, the threaded tests only (and only their programs are built).
started=$SECONDS
say "build: build-tsan/ (thread)"
threaded=""
if cmake -S "$repo" -B "$repo/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSONOQUILL_SANITIZE=thread \
  "${sanitizer_flags[@]}" >/dev/null; then
  threaded="$(cd "$repo/build-tsan" && ctest -N -L threaded | sed -n 's/^ *Test *#[0-9]*: *//p' | tr '\n' ' ')"
else
  echo "configuring build-tsan/ failed"
fi
if [ -z "${threaded// /}" ]; then
  echo "no threaded test to build in build-tsan/"
  finish_stage "build build-tsan/" "$started" FAILED
else
  build_targets="$threaded" build_tree build-tsan -DSONOQUILL_SANITIZE=thread "${sanitizer_flags[@]}"
  status=$?
  finish_stage "build build-tsan/" "$started" "$([ $status -eq 0 ] && echo ok || echo FAILED)"
  if [ $status -eq 0 ]; then
    started=$SECONDS
    say "tests: build-tsan/ (label threaded: $threaded)"
    TSAN_OPTIONS="second_deadlock_stack=1:halt_on_error=1:suppressions=$repo/tests/sanitizers/tsan.supp" \
      run_ctest build-tsan -L threaded
    status=$?
    finish_stage "tests build-tsan/" "$started" "$([ $status -eq 0 ] && echo ok || echo FAILED)"
  fi
fi

# 4. Fuzzing, when the fuzz targets exist.
if [ -f "$repo/fuzz/run_fuzz.sh" ]; then
  started=$SECONDS
  say "fuzz: fuzz/run_fuzz.sh 30"
  if bash "$repo/fuzz/run_fuzz.sh" 30; then
    finish_stage "fuzz (30 s per target)" "$started" ok
  else
    finish_stage "fuzz (30 s per target)" "$started" FAILED
  fi
fi

finish_run
