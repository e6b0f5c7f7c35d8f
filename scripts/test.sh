#!/usr/bin/env bash
# Everything CI checks, each flavour built before its tests run: the tests under
# AddressSanitizer + UndefinedBehaviorSanitizer, under ThreadSanitizer, then in the release
# build; then the Debian package, installed and removed again, and a short run of every fuzz
# target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=$(nproc)

run_tests() {  # run_tests FLAVOUR [CTEST-ARGS...] -- [ENVIRONMENT PREFIX...]
  local flavour=$1; shift
  local ctest_args=()
  while [[ $# -gt 0 && $1 != -- ]]; do ctest_args+=("$1"); shift; done
  shift
  echo "== $flavour"
  scripts/build.sh "$flavour"
  "$@" ctest --test-dir "build/$flavour" --output-on-failure -j "$jobs" "${ctest_args[@]}"
}

run_tests asan -- env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# ThreadSanitizer cannot map its shadow memory under the wide address randomisation of recent
# kernels; the tests run with randomisation off where the machine lets us turn it off.
no_aslr=()
setarch "$(uname -m)" -R true 2>/dev/null && no_aslr=(setarch "$(uname -m)" -R)
# The long real-input window runs are left to the other two flavours: under ThreadSanitizer on
# a small machine they outlast their waits, while what crosses threads in a window (the timer
# thread stepping fades, the main flow presenting) is covered here by e2e.window and the units.
run_tests tsan -E 'e2e[.]window_(install|language)' -- \
  "${no_aslr[@]}" env TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
run_tests release -- env
# The Debian package installs with its dependencies, runs, and goes again.
scripts/check-package.sh
# Every fuzz target for 20 seconds over its committed corpus (docs/fuzzing.md).
scripts/fuzz.sh 20
