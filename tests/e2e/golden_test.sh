#!/usr/bin/env bash
# Every picture the scripts take must equal its golden picture exactly: size, palette, pixels.
#   golden_test.sh INSTALLER PNG_DIFF MAKE_MEDIUM
# On a difference, a review picture (expected | actual | differences) is left in
# build/golden-review; scripts/update-goldens.sh takes intended changes.
set -uo pipefail
bin=$1
png_diff=$2
make_medium=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
review=${GOLDEN_REVIEW_DIR:-$here/../../build/golden-review}
# shellcheck source=golden_lib.sh
. "$here/golden_lib.sh"

"$here/run_scripts.sh" "$bin" "$make_medium" "$work/shots" || exit 1
passed=0
failed=0
for golden in "$here"/golden/*.png; do
  name=$(basename "$golden")
  if [[ ! -f $work/shots/$name ]]; then
    echo "FAIL $name: no script takes this picture any more"
    failed=$((failed + 1))
  elif same_as_golden "$golden" "$work/shots/$name" "$review"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done
for shot in "$work"/shots/*.png; do
  [[ -f $here/golden/$(basename "$shot") ]] && continue
  echo "FAIL $(basename "$shot"): no golden picture (scripts/update-goldens.sh)"
  failed=$((failed + 1))
done
echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
