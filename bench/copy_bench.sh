#!/usr/bin/env bash
# Copying speed: a headless install of a generated medium against `cp -r` of the same files,
# measured in the same run, median of several runs each.
#   bench/copy_bench.sh [SIZE_MIB (500)] [RUNS (5)]
# Prints both medians and their ratio; the goal is an install at most 1.3 times as long.
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-500}
runs=${2:-5}
scripts/build.sh release >/dev/null
bin=build/release/launcher/morvante-install
work=$(mktemp -d "${TMPDIR:-/tmp}/morv-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

build/release/tools/morv_make_medium --out "$work/medium" --size "$size" >/dev/null
# The files an English install copies, as a plain tree for cp -r.
(cd "$work/medium" && find . -type f ! -name '.*' ! -name 'README.[FGSI]*' ! -name '*.FRA' \
   ! -name '*.GER' ! -name '*.SPA' ! -name '*.ITA' ! -path './SPEECH/[FGSI]*') >"$work/list"
mkdir -p "$work/reference"
tar -C "$work/medium" -cf - -T "$work/list" | tar -C "$work/reference" -xf -
bytes=$(cd "$work/reference" && find . -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
printf 'wait 95\nclick 106 47\nwait 80\nclick 60 170\nwait 80\nclick 65 170\nwait 150\nclick 160 170\nwait 80\n' >"$work/install.script"

now() { date +%s.%N; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

: >"$work/cp.times"
: >"$work/install.times"
for i in $(seq 1 "$runs"); do
  rm -rf "$work/cp-out" "$work/c"
  sync
  start=$(now); cp -r "$work/reference" "$work/cp-out"; sync; end=$(now)
  awk "BEGIN {print $end - $start}" >>"$work/cp.times"
  mkdir -p "$work/c"
  sync
  start=$(now)
  "$bin" --headless --medium "$work/medium" --drive "C=$work/c" --script "$work/install.script"
  sync; end=$(now)
  awk "BEGIN {print $end - $start}" >>"$work/install.times"
done
cp_median=$(median <"$work/cp.times")
install_median=$(median <"$work/install.times")
printf 'files copied: %s bytes (%s MiB medium), %s runs each\n' "$bytes" "$size" "$runs"
printf 'cp -r:   median %.3f s\n' "$cp_median"
printf 'install: median %.3f s (the screens and their fades included)\n' "$install_median"
printf 'ratio install / cp -r: %.2f (goal: at most 1.30)\n' "$(awk "BEGIN {print $install_median / $cp_median}")"
