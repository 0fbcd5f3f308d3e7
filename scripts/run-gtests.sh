#!/usr/bin/env bash
# Runs every GoogleTest program CTest knows in BUILD_DIR directly, all tests of a program in one
# process, with the extra GoogleTest arguments given (for example --gtest_shuffle
# --gtest_repeat=3): tests that pass alone but depend on their order or on state an earlier test
# left behind fail here. Each program runs in its own folder, as under CTest, on the offscreen Qt
# platform. Exit status 1 when any program fails; its output is printed then.
#   scripts/run-gtests.sh BUILD_DIR [gtest arguments...]
set -euo pipefail
build=$1
shift
export QT_QPA_PLATFORM=offscreen
# A program that hangs is a failure, not a stuck pipeline.
per_program_limit=900

mapfile -t programs < <(ctest --test-dir "$build" -N -V |
  sed -n 's/^[0-9]*: Test command: \([^ ]*\) "--gtest_filter=.*/\1/p' | sort -u)
if [ ${#programs[@]} -eq 0 ]; then
  echo "run-gtests: no GoogleTest programs registered in $build" >&2
  exit 1
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=()
for p in "${programs[@]}"; do
  if (cd "$(dirname "$p")" && timeout "$per_program_limit" "$p" "$@" >"$log" 2>&1); then
    echo "passed  $(basename "$p")"
  else
    echo "FAILED  $(basename "$p")"
    # The seed of a shuffled order is near the top; the failures are at the end.
    grep -m1 "Randomizing tests' orders" "$log" || true
    tail -n 80 "$log"
    failed+=("$(basename "$p")")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "run-gtests: failed: ${failed[*]}" >&2
  exit 1
fi
