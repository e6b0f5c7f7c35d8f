#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build/fuzz and runs each one for SECONDS (default 20) over a scratch copy of its committed
# corpus, so the tree stays clean. Any crash, leak, hang or broken invariant fails the run; the
# input that caused it is kept in build/fuzz/crashes/<target>/ (docs/fuzzing.md).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
targets=(wrap text_field dos_paths keyboard font image_names cue_sheet)

CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMORV_SANITIZE=address -DMORV_BUILD_TESTS=OFF -DMORV_FUZZ=ON >/dev/null
cmake --build build/fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p build/fuzz/logs
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for target in "${targets[@]}"; do
  corpus=$work/$target
  crashes=build/fuzz/crashes/$target
  log=build/fuzz/logs/$target.log
  mkdir -p "$corpus" "$crashes"
  cp fuzz/corpus/"$target"/* "$corpus"/
  dictionary=()
  [[ -f fuzz/$target.dict ]] && dictionary=(-dict="fuzz/$target.dict")
  echo "== fuzz_$target, $seconds s"
  # -timeout: an input that runs this long counts as a hang.
  if build/fuzz/fuzz/"fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -artifact_prefix="$crashes/" "${dictionary[@]}" "$corpus" >"$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" || tail -n 1 "$log"
  else
    tail -n 60 "$log"
    failed+=("$target")
  fi
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in build/fuzz/crashes/)" >&2
  exit 1
fi
