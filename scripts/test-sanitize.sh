#!/usr/bin/env bash
# The reliability suite: builds everything with clang 14 under AddressSanitizer
# and UndefinedBehaviorSanitizer (with libFuzzer coverage) in ./build-asan (or
# $ASAN_BUILD_DIR), runs the whole test suite there, then runs each fuzz target
# in fuzz/ for a bounded time from its seed corpus. Any sanitizer report, leak,
# crash or failing test fails the script.
#
# Environment (optional):
#   FUZZ_SECONDS   run time of each fuzz target (default 50; 0 skips fuzzing)
#   FUZZ_TARGETS   the targets to run (default: every fuzz/fuzz_*.cpp)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT="$PWD"
BUILD_DIR="${ASAN_BUILD_DIR:-build-asan}"
FUZZ_SECONDS="${FUZZ_SECONDS:-50}"
# As in build.sh: ccache reuses objects between clones in different folders.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  GEN=()
  if command -v ninja >/dev/null; then GEN=(-G Ninja); fi
  # -O1 keeps the sanitizers' reports exact and the build short.
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$BUILD_DIR" "${GEN[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DQUORVEL_SANITIZE=ON -DQUORVEL_FUZZ=ON -DQUORVEL_BUILD_BENCH=OFF
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)"

# Every report ends the process with an error: a test or fuzz run fails.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:report_error_type=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen

echo "sanitize: test suite"
(cd "$BUILD_DIR" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900)

[ "$FUZZ_SECONDS" -gt 0 ] || exit 0
if [ -z "${FUZZ_TARGETS:-}" ]; then
  FUZZ_TARGETS=$(cd fuzz && ls fuzz_*.cpp | sed 's/^fuzz_//; s/\.cpp$//')
fi
status=0
for t in $FUZZ_TARGETS; do
  work="$BUILD_DIR/fuzz-work/$t"
  mkdir -p "$work/corpus" "$work/artifacts"
  log="$work/fuzz.log"
  dict=()
  if [ -f "fuzz/$t.dict" ]; then dict=(-dict="fuzz/$t.dict"); fi
  echo "sanitize: fuzz_$t for ${FUZZ_SECONDS}s"
  # New inputs go to the work folder; the seeds in the repository are only read.
  if "$BUILD_DIR/fuzz/fuzz_$t" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
      -max_len=65536 "${dict[@]}" -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
      "$work/corpus" "fuzz/corpus/$t" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^Done ' "$log" | sed "s/^/  fuzz_$t: /"
  else
    status=1
    echo "sanitize: fuzz_$t FAILED; the input is in $work/artifacts/" >&2
    grep -vE '^#[0-9]+' "$log" | tail -60 >&2
  fi
done
exit "$status"
