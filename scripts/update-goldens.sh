#!/usr/bin/env bash
# Takes the pictures of every end-to-end script again and makes them the golden pictures.
# Each picture that changes gets a review picture (expected | actual | differences) in
# build/golden-review first: look at them before you commit the new goldens.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh release >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tests/e2e/run_scripts.sh build/release/launcher/morvante-install \
  build/release/tools/morv_make_medium "$work"
mkdir -p build/golden-review
for shot in "$work"/*.png; do
  name=$(basename "$shot")
  golden=tests/e2e/golden/$name
  if [[ -f $golden ]] && build/release/tools/png_diff "$golden" "$shot" >/dev/null; then
    continue
  fi
  if [[ -f $golden ]]; then
    build/release/tools/png_diff "$golden" "$shot" "build/golden-review/$name" || true
    echo "changed: $name"
  else
    echo "new:     $name"
  fi
  cp "$shot" "$golden"
done
# The drive list of huge disks needs tmpfs mounts, that is root; elsewhere it says it skips.
MORV_UPDATE_GOLDENS=1 tests/e2e/huge_drive_test.sh build/release/launcher/morvante-install \
  build/release/tools/png_diff build/release/tools/morv_make_medium || [[ $? -eq 77 ]]
# The dialogs are composed in-process, in every language.
MORV_UPDATE_GOLDENS=1 build/release/tests/app_tests --gtest_filter='*DialogPictures*' >/dev/null
git status --short tests/golden tests/e2e/golden
