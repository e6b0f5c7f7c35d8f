#!/usr/bin/env bash
# Runs the tests.
#   scripts/test.sh                     everything CI checks, each flavour built before its tests
#                                       run: the tests under AddressSanitizer +
#                                       UndefinedBehaviorSanitizer, under ThreadSanitizer, then in
#                                       the release build; then the Debian package, installed and
#                                       removed again, and a short run of every fuzz target
#   scripts/test.sh quick               the release build's unit tests and the end-to-end tests
#                                       that need no window (ctest -LE window)
#   scripts/test.sh asan|tsan|release   one flavour's tests, as the full run has them
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-all}
case "$mode" in
  all | quick | asan | tsan | release) ;;
  *) echo "usage: $0 [quick|asan|tsan|release]" >&2; exit 2 ;;
esac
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

asan() {
  run_tests asan -- env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
}

tsan() {
  # ThreadSanitizer cannot map its shadow memory under the wide address randomisation of recent
  # kernels; the tests run with randomisation off where the machine lets us turn it off.
  local no_aslr=()
  setarch "$(uname -m)" -R true 2>/dev/null && no_aslr=(setarch "$(uname -m)" -R)
  # The long real-input window runs are left to the other two flavours: under ThreadSanitizer on
  # a small machine they outlast their waits, while what crosses threads in a window (the timer
  # thread stepping fades, the main flow presenting) is covered here by e2e.window and the units.
  run_tests tsan -E 'e2e[.]window_(install|language)' -- \
    "${no_aslr[@]}" env TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
}

release() {
  run_tests release -- env
}

case "$mode" in
  quick) run_tests release -LE window -- env ;;
  asan | tsan | release) "$mode" ;;
  all)
    asan
    tsan
    release
    # The Debian package builds lintian-clean, installs with its dependencies, runs, and goes again.
    scripts/check-package.sh
    # Every fuzz target for 20 seconds over its committed corpus (docs/fuzzing.md).
    scripts/fuzz.sh 20
    ;;
esac
