#!/usr/bin/env bash
# The Debian package, as a user gets it: built with cpack from the release build, installed by
# apt-get with the dependencies it declares, its program run from /usr/bin, then purged again;
# the machine's package list must be what it was before. Needs root (or sudo), as deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $(dpkg-query -W -f='${Status}' morvante-install 2>/dev/null || true) == "install ok installed" ]]; then
  echo "morvante-install is installed on this machine already: the package check leaves it alone"
  exit 0
fi
scripts/build.sh release >/dev/null
rm -f build/release/morvante-install_*.deb
(cd build/release && cpack -G DEB >cpack.log 2>&1) || { cat build/release/cpack.log; exit 1; }
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq)
packages() { dpkg-query -W -f='${Package} ${Version} ${Status}\n' | sort; }
before=$(packages)
# The emulator is only recommended; CI has it from deps.sh, so nothing else may come along.
(cd build/release && "${apt[@]}" install --no-install-recommends ./morvante-install_*.deb >/dev/null)
status=0
wanted=$(build/release/launcher/morvante-install --version)
got=$(/usr/bin/morvante-install --version) || status=1
[[ $got == "$wanted" ]] || { echo "FAIL the installed program says '$got', wanted '$wanted'"; status=1; }
for file in /usr/share/man/man1/morvante-install.1 /usr/share/icons/hicolor/64x64/apps/morvante-install.png; do
  [[ -f $file ]] || { echo "FAIL the package did not install $file"; status=1; }
done
desktop-file-validate /usr/share/applications/morvante-install.desktop || status=1
"${apt[@]}" purge morvante-install >/dev/null
after=$(packages)
if [[ $before != "$after" ]]; then
  echo "FAIL the machine's packages changed:"
  diff <(echo "$before") <(echo "$after") | head -20
  status=1
fi
[[ $status -eq 0 ]] && echo "package: installed, ran '$got', removed"
exit "$status"
