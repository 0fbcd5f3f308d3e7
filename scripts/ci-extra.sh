#!/usr/bin/env bash
# Checks beyond the README's test command, each in a build folder of its own:
#   shuffle  every GoogleTest program of build/ in shuffled order, three times (the README
#            command runs this already; the stage is here to run it alone)
#   asan     AddressSanitizer + UndefinedBehaviorSanitizer build (build-asan), the whole suite
#   tsan     ThreadSanitizer build (build-tsan) of the suites that run threads, and those suites
#   fuzz     libFuzzer targets (build-fuzz, clang), each for FUZZ_SECONDS (default 30) seconds
# Any sanitizer report, failing test or fuzzer crash fails the script.
#   scripts/ci-extra.sh [stage...]        (default: asan tsan fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=(asan tsan fuzz)
fuzz_seconds=${FUZZ_SECONDS:-30}
jobs=${JOBS:-2}

bash scripts/install-deps.sh
launcher=()
# A compiler cache, where the machine has one, makes repeated builds quick; the build does not need it.
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
export QT_QPA_PLATFORM=offscreen
# Sanitizer builds optimise lightly and keep line tables only: they compile in about half the
# time of the default build and their reports still name files and lines.
light_build=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1" -DKV_BUILD_BENCHMARKS=OFF)

# Sanitizer reports also go to files (<dir>/report.<pid>), so a finding in a program a test
# starts fails the stage even when the test itself does not look at that program's status.
fresh_report_dir() {
  rm -rf "$1"
  mkdir -p "$1"
}
fail_on_reports() {
  if compgen -G "$1/*" >/dev/null; then
    echo "ci-extra: sanitizer reports in $1:" >&2
    cat "$1"/* >&2
    return 1
  fi
}

stage_shuffle() {
  if [ ! -f build/build.ninja ]; then
    cmake -S . -B build -G Ninja "${launcher[@]}"
  fi
  cmake --build build -j "$jobs"
  bash scripts/run-gtests.sh build --gtest_shuffle --gtest_repeat=3
}

stage_asan() {
  cmake -S . -B build-asan -G Ninja "${launcher[@]}" "${light_build[@]}" -DKV_SANITIZE=address,undefined
  local reports=$root/build-asan/sanitizer-reports
  fresh_report_dir "$reports"
  local common="halt_on_error=1:abort_on_error=1:print_stacktrace=1:log_path=$reports/report"
  # The build runs test programs too (test discovery, packing the sample tools).
  export ASAN_OPTIONS="$common:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="$common"
  local status=0
  cmake --build build-asan -j "$jobs" && ctest --test-dir build-asan --output-on-failure -j "$jobs" ||
    status=$?
  fail_on_reports "$reports" || status=1
  return "$status"
}

# The suites whose code runs threads: device monitor, Korvelin's device watch, the upgrade
# worker, the virtual keyboards, the shared report log.
tsan_targets=(core_tests devicelink_tests app_connection_tests fimbrel_tests fimbrel_dlg_tests vkb_config_tests
  hidshared_tests)

stage_tsan() {
  cmake -S . -B build-tsan -G Ninja "${launcher[@]}" "${light_build[@]}" -DKV_SANITIZE=thread
  local reports=$root/build-tsan/sanitizer-reports
  fresh_report_dir "$reports"
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/sanitizers/tsan.supp:log_path=$reports/report"
  local status=0
  cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}" &&
    bash scripts/run-gtests.sh build-tsan || status=$?
  fail_on_reports "$reports" || status=1
  return "$status"
}

stage_fuzz() {
  cmake -S fuzz -B build-fuzz -G Ninja "${launcher[@]}" -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++
  cmake --build build-fuzz -j "$jobs"
  # The targets write their inputs to files; tmpfs keeps that off the disk.
  local scratch=${TMPDIR:-/tmp}
  [ -d /dev/shm ] && [ -w /dev/shm ] && scratch=/dev/shm
  mkdir -p build-fuzz/crashes
  local failed=() summary=()
  for seeds in fuzz/corpus/*/; do
    local target
    target=$(basename "$seeds")
    # New inputs go to the build folder; the seeds in the tree stay as they are.
    mkdir -p "build-fuzz/corpus/$target"
    local log=build-fuzz/$target.log
    if TMPDIR=$scratch "build-fuzz/$target" -max_total_time="$fuzz_seconds" -timeout=20 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/$target-" \
      "build-fuzz/corpus/$target" "$seeds" >"$log" 2>&1; then
      summary+=("$target: $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") executions")
    else
      tail -n 60 "$log"
      failed+=("$target")
    fi
  done
  printf '  %s\n' "${summary[@]}"
  if [ ${#failed[@]} -gt 0 ]; then
    echo "ci-extra: fuzz targets failed: ${failed[*]} (inputs in build-fuzz/crashes/)" >&2
    return 1
  fi
}

times=()
for stage in "${stages[@]}"; do
  case $stage in
  shuffle | asan | tsan | fuzz) ;;
  *)
    echo "ci-extra: unknown stage '$stage' (shuffle, asan, tsan, fuzz)" >&2
    exit 2
    ;;
  esac
  echo "=== stage $stage"
  start=$SECONDS
  # Each stage in a subshell, so the sanitizer settings of one do not reach the next.
  ("stage_$stage")
  times+=("$stage: $((SECONDS - start)) s")
done
echo "=== all stages passed"
printf '  %s\n' "${times[@]}"
