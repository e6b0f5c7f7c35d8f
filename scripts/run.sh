#!/usr/bin/env bash
# Builds the installer if needed and runs it; every argument goes to morvante-install.
# Without --medium it installs from a demo medium, written once into build/demo-medium.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" release >/dev/null
args=("$@")
if [[ " ${args[*]-} " != *" --medium "* && " ${args[*]-} " != *" --medium="* ]]; then
  medium=$root/build/demo-medium
  [[ -d $medium ]] || "$root/build/release/tools/morv_make_medium" --out "$medium"
  args=(--medium "$medium" "${args[@]}")
fi
exec "$root/build/release/launcher/morvante-install" "${args[@]}"
