#!/usr/bin/env bash
# The Debian package, as a distribution builds it and a user gets it: built by dpkg-buildpackage
# from debian/ (with dpkg-buildflags' hardening flags) in a copy of the source under build/deb,
# checked by lintian (any error or warning, or a hardening tag, fails), installed by apt-get with
# the dependencies it declares, its program run from /usr/bin, then purged again; the machine's
# package list must be what it was before. Needs root (or sudo), as deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
if [[ $(dpkg-query -W -f='${Status}' morvante-install 2>/dev/null || true) == "install ok installed" ]]; then
  echo "morvante-install is installed on this machine already: the package check leaves it alone"
  exit 0
fi
version=$(dpkg-parsechangelog -S Version)
project=$(sed -n 's/^project(morvante_install VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[[ $version == "$project" ]] ||
  { echo "FAIL debian/changelog is at $version, CMakeLists.txt at $project"; exit 1; }

# A library the build links is one the package's build declares: every development package that
# building for running needs is in debian/control's Build-Depends.
declared=$(sed -n '/^Build-Depends:/,/^[A-Z][A-Za-z-]*:/{s/^Build-Depends://;/^[A-Z]/!p}' debian/control |
  tr ',' '\n' | sed 's/[[:space:]]//g; s/(.*//')
for package in $(scripts/deps.sh run --list | grep -- '-dev$'); do
  grep -qx -- "$package" <<<"$declared" ||
    { echo "FAIL $package, which the build needs, is not in debian/control's Build-Depends"; exit 1; }
done

# dpkg-buildpackage writes the package beside the source directory: the source is copied (what
# git tracks, and new files it does not ignore) so that everything it makes stays in build/deb.
out=$root/build/deb
source=$out/morvante-install-$version
rm -rf "$out"
mkdir -p "$source"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e $file ]] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$source"
else
  tar --exclude=./build -cf - . | tar -xf - -C "$source"
fi
(cd "$source" && dpkg-buildpackage -b -us -uc >"$out/build.log" 2>&1) ||
  { tail -40 "$out/build.log"; echo "FAIL the package did not build (build/deb/build.log)"; exit 1; }
deb=$(ls "$out"/morvante-install_"$version"_*.deb)

status=0
lintian --display-info "$deb" >"$out/lintian.log" 2>&1 || true
cat "$out/lintian.log"
if grep -Eq '^[EW]: |hardening-' "$out/lintian.log"; then
  echo "FAIL lintian: errors, warnings or missing hardening (above)"
  status=1
fi

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -qq)
packages() { dpkg-query -W -f='${Package} ${Version} ${Status}\n' | sort; }
before=$(packages)
# The emulator is only recommended; CI has it from deps.sh, so nothing else may come along.
"${apt[@]}" install --no-install-recommends "$deb" >/dev/null
got=$(/usr/bin/morvante-install --version) || status=1
[[ $got == *" $version" ]] || { echo "FAIL the installed program says '$got', wanted version $version"; status=1; }
for file in /usr/share/man/man1/morvante-install.1.gz \
  /usr/share/icons/hicolor/64x64/apps/morvante-install.png \
  /usr/share/doc/morvante-install/copyright /usr/share/doc/morvante-install/changelog.gz; do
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
[[ $status -eq 0 ]] && echo "package: $(basename "$deb") lintian clean, installed, ran '$got', removed"
exit "$status"
