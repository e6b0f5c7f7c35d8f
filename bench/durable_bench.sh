#!/usr/bin/env bash
# What durability costs: a fresh install and a reinstall, each until everything is on the disk,
# against `cp -r` then `sync` of the same files (onto an empty directory, and over the copy
# already there), measured in the same run, medians of several runs each.
#   bench/durable_bench.sh [SPEECH_FILES (1660)] [RUNS (5)]
# 1660 speech files a language make the medium shaped like a real disc: an English install copies
# about 1,700 files, 109 MB. The install makes itself durable (its disk resets: one syncfs before
# its copies take their names, one after, one at the end); a `sync` follows it all the same, so
# both sides are timed until nothing of theirs is left to write. Prints, beside the ratios, where
# the install's time goes (trace lines with the monotonic clock): writing the copies, and putting
# them in place (the two disk resets of each batch and the renames between them), and the syncfs
# calls' own time (strace -T of one more run of each).
# The goals: fresh install / (cp -r then sync) at most 1.3, reinstall at most 2.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_lib.sh
speech=${1:-1660}
runs=${2:-5}
scripts/build.sh release >/dev/null
bin=$PWD/build/release/launcher/morvante-install
work=$(mktemp -d "${TMPDIR:-/tmp}/morv-bench-XXXXXX")
export XDG_CONFIG_HOME=$work/xdg-config XDG_DATA_HOME=$work/xdg-data
trap 'rm -rf "$work"' EXIT

build/release/tools/morv_make_medium --out "$work/medium" --speech-files "$speech" >/dev/null
(cd "$work/medium" && find . -type f ! -name '.*' ! -name 'README.[FGSI]*' ! -name '*.FRA' \
   ! -name '*.GER' ! -name '*.SPA' ! -name '*.ITA' ! -path './SPEECH/[FGSI]*') >"$work/list"
mkdir -p "$work/reference"
tar -C "$work/medium" -cf - -T "$work/list" | tar -C "$work/reference" -xf -
bytes=$(cd "$work/reference" && find . -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
files=$(wc -l <"$work/list")
write_install_script "$work/fresh.script"
# The same with Yes on the question whether to install over the existing directory.
printf 'wait 95\nclick 106 47\nwait 80\nclick 60 170\nwait 80\nclick 65 170\nwait 80\nclick 106 170\nwait 150\nclick 160 170\nwait 80\n' \
  >"$work/again.script"

install() {  # install SCRIPT TRACE [PREFIX...]: one headless install into drive C:
  local script=$1 trace=$2
  shift 2
  : >"$trace"
  MORVANTE_TRACE="$trace" MORVANTE_TRACE_CLOCK=1 "$@" "$bin" --headless --no-hand-off \
    --medium "$work/medium" --drive "C=$work/c" --script "$work/$script" >/dev/null
}
timed() {  # timed NAME COMMAND...: appends COMMAND's wall time to NAME.times
  local name=$1 start
  shift
  start=$(now)
  "$@"
  awk "BEGIN {print $(now) - $start}" >>"$work/$name.times"
}
# between TRACE FROM TO: seconds between the first trace line FROM and the last line TO.
between() {
  awk -v from="$2" -v to="$3" '{t = $1; $1 = ""; sub(/^ /, "")}
    $0 == from && s == "" {s = t} $0 == to {e = t} END {print e - s}' "$1"
}
# placing TRACE: seconds spent between "place copies" and "copies placed", over every batch.
placing() {
  awk '{t = $1; $1 = ""; sub(/^ /, "")} $0 == "place copies" {s = t}
    $0 == "copies placed" {sum += t - s} END {print sum + 0}' "$1"
}
cp_fresh() { cp -r "$work/reference" "$work/cp-out"; sync; }
cp_again() { cp -r "$work/reference/." "$work/cp-out"; sync; }
install_fresh() { install fresh.script "$work/trace" && sync; }
install_again() { install again.script "$work/trace" && sync; }

for i in $(seq 1 "$runs"); do
  rm -rf "$work/cp-out" "$work/c"; mkdir -p "$work/c"; sync
  timed cp-fresh cp_fresh
  timed cp-again cp_again
  timed fresh install_fresh
  between "$work/trace" "screen install" "copy done" >>"$work/fresh-copy.times"
  placing "$work/trace" >>"$work/fresh-place.times"
  timed again install_again
  between "$work/trace" "screen install" "copy done" >>"$work/again-copy.times"
  placing "$work/trace" >>"$work/again-place.times"
done

# One more of each under strace: the syncfs calls' time and count.
syncfs_seconds() {  # syncfs_seconds STRACE-OUTPUT: "COUNT TOTAL-SECONDS"
  awk '/syncfs/ {n++; gsub(/[<>]/, "", $NF); s += $NF} END {printf "%d %.3f\n", n, s}' "$1"
}
rm -rf "$work/c"; mkdir -p "$work/c"; sync
install fresh.script "$work/trace" strace -f -T -e trace=syncfs -o "$work/fresh.strace"
read -r fresh_syncs fresh_sync_s < <(syncfs_seconds "$work/fresh.strace")
sync
install again.script "$work/trace" strace -f -T -e trace=syncfs -o "$work/again.strace"
read -r again_syncs again_sync_s < <(syncfs_seconds "$work/again.strace")

ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
m() { median <"$work/$1.times"; }
printf 'medium --speech-files %s; an English install copies %s files, %s bytes; %s runs each, medians\n' \
  "$speech" "$files" "$bytes" "$runs"
printf 'fresh install, then sync: %.3f s   cp -r then sync:            %.3f s   ratio %s (goal 1.3)\n' \
  "$(m fresh)" "$(m cp-fresh)" "$(ratio "$(m fresh)" "$(m cp-fresh)")"
printf 'reinstall, then sync:     %.3f s   cp -r over it, then sync:   %.3f s   ratio %s (goal 2.0)\n' \
  "$(m again)" "$(m cp-again)" "$(ratio "$(m again)" "$(m cp-again)")"
printf 'where the install goes:   fresh: copy %.3f s, of it placing %.3f s; syncfs %s calls, %s s\n' \
  "$(m fresh-copy)" "$(m fresh-place)" "$fresh_syncs" "$fresh_sync_s"
printf '                          reinstall: copy %.3f s, of it placing %.3f s; syncfs %s calls, %s s\n' \
  "$(m again-copy)" "$(m again-place)" "$again_syncs" "$again_sync_s"
