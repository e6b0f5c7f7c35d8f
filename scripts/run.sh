#!/usr/bin/env bash
# Builds the installer if needed and runs it; every argument goes to morvante-install.
# Without --medium it installs from a demo medium written into build/demo-medium (again when
# the tool that writes it has changed; an ISO image of it beside it, build/demo-medium.iso);
# after OK the demo's hardware setup opens in DOSBox.
# What it does before the installer starts is said on stderr.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/release
# Only what running needs: the installer and the tool that writes the demo medium.
targets=(morvante-install morv_make_medium)
say() { echo "run.sh: $*" >&2; }

"$root/scripts/deps.sh" run >&2
# A machine set up only for running has no GoogleTest: the build then leaves the tests out.
tests=ON
[[ $(dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null || true) == "install ok installed" ]] ||
  tests=OFF
if [[ ! -f $build/build.ninja ]] ||
   ! ninja -C "$build" -n "${targets[@]}" 2>/dev/null | grep -q '^ninja: no work to do'; then
  say "building the installer, about a minute the first time"
  # The build's own progress goes to the terminal as it happens.
  MORV_BUILD_TESTS=$tests "$root/scripts/build.sh" release "${targets[@]}" >&2
fi

args=("$@")
asks_only=false  # --help and --version print and end: no medium is needed for them
for arg in "${args[@]}"; do
  [[ $arg == --help || $arg == -h || $arg == --version ]] && asks_only=true
done
if ! $asks_only && [[ " ${args[*]-} " != *" --medium "* && " ${args[*]-} " != *" --medium="* ]]; then
  medium=$root/build/demo-medium
  # Written again when the tool is newer than the medium: its DOS programs may have changed.
  tool=$build/tools/morv_make_medium
  marker=$medium/.morvante-demo-medium
  if [[ ! -d $medium ]] || [[ -e $marker && $tool -nt $marker ]]; then
    say "writing the demo medium (24 MiB) into build/demo-medium"
    # Written aside and moved in whole, so an interrupted run leaves no half medium behind.
    rm -rf "$medium.partial"
    "$tool" --out "$medium.partial" >/dev/null
    rm -rf "$medium"
    mv "$medium.partial" "$medium"
  fi
  # The same files as a disc image, for trying `--medium build/demo-medium.iso`.
  if [[ ! -f $medium.iso || $medium -nt $medium.iso ]]; then
    say "writing its ISO image into build/demo-medium.iso"
    xorriso -as mkisofs -J -R -V MORVANTE -o "$medium.iso.partial" "$medium" >/dev/null 2>&1
    mv "$medium.iso.partial" "$medium.iso"
  fi
  args=(--medium "$medium" "${args[@]}")
fi
exec "$build/launcher/morvante-install" "${args[@]}"
