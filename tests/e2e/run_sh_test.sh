#!/usr/bin/env bash
# scripts/run.sh as a newcomer meets it, around stand-ins for the set-up, the build and the
# programs: it sets up only what running needs, builds only that (without the tests where
# GoogleTest is missing) and says so when there is work, asks for no medium for --help and
# --version, and writes the demo medium once, whole, and again only when its tool is newer.
#   run_sh_test.sh RUN_SH
set -uo pipefail
run_sh=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
log=$work/log
mkdir -p "$root/scripts" "$work/bin"
cp "$run_sh" "$root/scripts/run.sh"
printf '#!/bin/sh\necho "deps $*" >>"%s"\n' "$log" >"$root/scripts/deps.sh"
# dpkg-query stands in for the package database: GoogleTest is installed when $work/gtest exists.
cat >"$work/bin/dpkg-query" <<STUB
#!/bin/sh
[ -e "$work/gtest" ] && printf 'install ok installed'
exit 0
STUB
# The build stands in for CMake: it records what it was asked for and leaves programs that
# record how they were run.
cat >"$root/scripts/build.sh" <<STUB
#!/bin/sh
echo "build \$* tests=\$MORV_BUILD_TESTS" >>"$log"
: >"$work/built"
b=$root/build/release
mkdir -p "\$b/launcher" "\$b/tools"
: >"\$b/build.ninja"
printf '#!/bin/sh\necho "installer \$*" >>"$log"\n' >"\$b/launcher/morvante-install"
printf '#!/bin/sh\necho "make_medium \$*" >>"$log"\nmkdir -p "\$2"\n: >"\$2/.morvante-demo-medium"\n' >"\$b/tools/morv_make_medium"
chmod +x "\$b/launcher/morvante-install" "\$b/tools/morv_make_medium"
STUB
# ninja -n: work to do until the build has run once.
cat >"$work/bin/ninja" <<STUB
#!/bin/sh
if [ -e "$work/built" ]; then echo 'ninja: no work to do.'; else echo '[1/9] x'; fi
STUB
chmod +x "$root/scripts/build.sh" "$root/scripts/deps.sh" "$work/bin/ninja" "$work/bin/dpkg-query"
export PATH=$work/bin:$PATH
failures=0 passes=0

# expect NAME PATTERN FILE: FILE has a line matching the extended regex; "!PATTERN": has none.
expect() {
  local name=$1 pattern=$2 file=$3 want=0
  [[ $pattern == '!'* ]] && { want=1; pattern=${pattern#!}; }
  grep -Eq -- "$pattern" "$file" 2>/dev/null
  if [[ $? -eq $want ]]; then
    passes=$((passes + 1))
  else
    echo "FAIL $name: $([[ $want -eq 1 ]] && echo unwanted || echo no) '$pattern' in:"
    sed 's/^/  /' "$file"
    failures=$((failures + 1))
  fi
}

"$root/scripts/run.sh" --help >"$work/out" 2>"$work/err"
expect first-build-said 'run.sh: building the installer, about a minute the first time' "$work/err"
expect sets-up-for-running '^deps run$' "$log"
expect only-what-running-needs '^build release morvante-install morv_make_medium tests=OFF$' "$log"
expect help-reaches-installer '^installer --help$' "$log"
expect help-writes-no-medium '!^make_medium' "$log"
[[ ! -e $root/build/demo-medium ]] || { echo "FAIL --help: a demo medium was written"; failures=$((failures + 1)); }

: >"$log"
"$root/scripts/run.sh" --version >"$work/out" 2>"$work/err"
expect up-to-date-is-quiet '!building' "$work/err"
expect up-to-date-builds-nothing '!^build' "$log"
expect version-writes-no-medium '!^make_medium' "$log"

: >"$log"
"$root/scripts/run.sh" --scale 2 >"$work/out" 2>"$work/err"
expect medium-said 'writing the demo medium' "$work/err"
expect medium-written-aside "^make_medium --out $root/build/demo-medium.partial$" "$log"
expect medium-given "^installer --medium $root/build/demo-medium --scale 2$" "$log"
[[ -d $root/build/demo-medium && ! -e $root/build/demo-medium.partial ]] ||
  { echo "FAIL the demo medium is not in place"; failures=$((failures + 1)); }

: >"$log"
"$root/scripts/run.sh" >"$work/out" 2>"$work/err"
expect medium-written-once '!^make_medium' "$log"
"$root/scripts/run.sh" --medium=/media/cdrom >"$work/out" 2>"$work/err"
expect own-medium-kept '^installer --medium=/media/cdrom$' "$log"

# A tool built after the medium was written (its DOS programs may have changed) writes it again.
: >"$log"
touch -d '2000-01-01' "$root/build/demo-medium/.morvante-demo-medium"
"$root/scripts/run.sh" >"$work/out" 2>"$work/err"
expect medium-rewritten-by-newer-tool "^make_medium --out $root/build/demo-medium.partial$" "$log"
[[ -d $root/build/demo-medium && ! -e $root/build/demo-medium/demo-medium.partial ]] ||
  { echo "FAIL the rewritten demo medium is not in place"; failures=$((failures + 1)); }

# A machine set up for the tests too keeps them in the build it configures.
: >"$log"
touch "$work/gtest"
rm -f "$work/built"
"$root/scripts/run.sh" --version >"$work/out" 2>"$work/err"
expect tests-kept-where-googletest-is '^build release morvante-install morv_make_medium tests=ON$' "$log"

echo "$passes passed, $failures failed"
[[ $failures -eq 0 ]]
