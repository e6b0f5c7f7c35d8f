#!/usr/bin/env bash
# Start-up and peak memory, each against a reference measured in the same run, median of RUNS.
#   Start-up: from just before the process is started to its first frame shown in the window
#   (the trace line "first frame"), and on to the language screen waiting for input ("screen
#   language", after the start-up fades, which take real time in a window); headless, where
#   nothing is shown and time is virtual, to the language screen. References: `true` to its end,
#   and the least an SDL program with a window does to its first frame (bench/sdl_reference.cpp).
#   Peak memory: the max RSS of a whole headless install (English) of a demo medium of SIZE_MIB,
#   against `cp -r` of exactly the files that install copies.
#   bench/startup_bench.sh [RUNS (5)] [SIZE_MIB (20)]
# Needs xvfb-run (scripts/deps.sh installs it). Builds into $MORV_BENCH_BUILD (default
# build/release). Times and peaks come from bench/run_probe.cpp (wait4's rusage).
set -euo pipefail
unset MORVANTE_TRACE_CLOCK  # trace lines are matched whole
cd "$(dirname "$0")/.."
runs=${1:-5}
size=${2:-20}
build=${MORV_BENCH_BUILD:-build/release}
source bench/bench_lib.sh
bench_in_xvfb "$@"
bin=$build/launcher/morvante-install
probe=$build/bench/morv_bench_probe
reference=$build/bench/morv_bench_sdl_reference
work=$(mktemp -d "${TMPDIR:-/tmp}/morv-bench-XXXXXX")
# What a completed install leaves for the emulator and the menu goes here, not to the user.
export XDG_CONFIG_HOME=$work/xdg-config XDG_DATA_HOME=$work/xdg-data
trap 'rm -rf "$work"' EXIT

"$build/tools/morv_make_medium" --out "$work/medium" --size "$size" >/dev/null
# The files an English install copies, as a plain tree for cp -r.
(cd "$work/medium" && find . -type f ! -name '.*' ! -name 'README.[FGSI]*' ! -name '*.FRA' \
   ! -name '*.GER' ! -name '*.SPA' ! -name '*.ITA' ! -path './SPEECH/[FGSI]*') >"$work/list"
mkdir -p "$work/reference"
tar -C "$work/medium" -cf - -T "$work/list" | tar -C "$work/reference" -xf -
bytes=$(cd "$work/reference" && find . -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
printf 'wait 95\nclick 106 47\nwait 80\nclick 60 170\nwait 80\nclick 65 170\nwait 150\nclick 160 170\nwait 80\n' >"$work/install.script"
printf 'wait 100000000\n' >"$work/idle.script"

# probe NAME [LINE...] -- COMMAND...: runs the probe, appends its fields to $work/NAME.
probe() {
  local name=$1; shift
  local fields
  fields=$("$probe" --timeout 120 "$@" 2>>"$work/probe.err") ||
    { echo "$name failed: $fields $(cat "$work/probe.err")" >&2; exit 1; }
  echo "$fields" >>"$work/$name"
}
field() { sed -n "s/.*\\b$2=\\([^ ]*\\).*/\\1/p" "$work/$1"; }  # field NAME KEY: one a run
ms() { field "$1" "$2" | median | awk '{printf "%.1f", $1 * 1000}'; }
kib() { field "$1" maxrss_kib | median; }

for run in $(seq 1 "$runs"); do
  probe true -- true
  probe sdl "first frame" -- "$reference"
  rm -rf "$work/c"; mkdir -p "$work/c"
  probe window "first frame" "screen language" -- \
    "$bin" --scale 2 --no-hand-off --medium "$work/medium" --drive "C=$work/c"
  probe headless "screen language" -- \
    "$bin" --headless --medium "$work/medium" --drive "C=$work/c" --script "$work/idle.script"
  rm -rf "$work/cp-out"
  probe cp -- cp -r "$work/reference" "$work/cp-out"
  rm -rf "$work/c"; mkdir -p "$work/c"
  probe install -- \
    "$bin" --headless --medium "$work/medium" --drive "C=$work/c" --script "$work/install.script"
  [[ $(tail -1 "$work/install") == *" status=0 "* ]] || { echo "the install failed" >&2; exit 1; }
  printf 'run %d: window first frame %s s, headless language screen %s s, install max RSS %s KiB\n' \
    "$run" "$(field window line1 | tail -1)" "$(field headless line1 | tail -1)" \
    "$(field install maxrss_kib | tail -1)"
done

printf 'start-up, %s runs, medians:\n' "$runs"
printf '  %-52s %8s ms\n' "true, to its end" "$(ms true end)"
printf '  %-52s %8s ms\n' "SDL reference, to its first frame" "$(ms sdl line1)"
printf '  %-52s %8s ms   ratio to the SDL reference %.2f\n' "window, to the first frame" \
  "$(ms window line1)" "$(awk "BEGIN {print $(ms window line1) / $(ms sdl line1)}")"
printf '  %-52s %8s ms\n' "window, to the language screen waiting" "$(ms window line2)"
printf '  %-52s %8s ms   ratio to true %.1f\n' "headless, to the language screen waiting" \
  "$(ms headless line1)" "$(awk "BEGIN {print $(ms headless line1) / $(ms true end)}")"
printf 'peak memory (max RSS), %s bytes copied from a %s MiB medium, medians:\n' "$bytes" "$size"
printf '  %-52s %8s KiB  (%s ms)\n' "cp -r" "$(kib cp)" "$(ms cp end)"
printf '  %-52s %8s KiB  (%s ms)   ratio to cp -r %.2f\n' "headless install" "$(kib install)" \
  "$(ms install end)" "$(awk "BEGIN {print $(kib install) / $(kib cp)}")"
printf '  %-52s %8s KiB\n' "SDL reference (window open)" "$(kib sdl)"
printf '  %-52s %8s KiB\n' "window, at the language screen" "$(kib window)"
