#!/usr/bin/env bash
# Installs, from Debian's packages, what one use of the repository needs and the machine lacks:
#   scripts/deps.sh run    building and running the installer (scripts/run.sh), and DOSBox for
#                          the hand-off to the hardware setup
#   scripts/deps.sh test   that, and what the tests, the package check and fuzzing need
#                          (scripts/test.sh); the default
#   scripts/deps.sh run|test --list   prints the packages, one a line, and installs nothing
set -euo pipefail

run=(cmake ninja-build g++ pkg-config libsdl2-dev libx11-dev libpng-dev libcdio-dev
     libiso9660-dev libssl-dev nasm xorriso dosbox)
# The window tests drive a real X server (Xvfb, openbox, xdotool, ImageMagick); the package is
# built with debhelper and checked with lintian; fuzzing needs clang's libFuzzer.
test=(libgtest-dev googletest strace clang-format xvfb xauth xdotool x11-xkb-utils x11-utils
      openbox imagemagick clang libclang-rt-14-dev desktop-file-utils libglib2.0-bin
      build-essential dpkg-dev debhelper lintian)

case "${1:-test}" in
  run) packages=("${run[@]}") ;;
  test) packages=("${run[@]}" "${test[@]}") ;;
  *) echo "usage: $0 [run|test] [--list]" >&2; exit 2 ;;
esac
if [[ ${2:-} == --list ]]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
