#!/usr/bin/env bash
# Builds the installer if needed and runs it; every argument goes to morvante-install.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" release >/dev/null
exec "$root/build/release/launcher/morvante-install" "$@"
