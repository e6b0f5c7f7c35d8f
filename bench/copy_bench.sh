#!/usr/bin/env bash
# Copying speed: an install of a generated medium against `cp -r` of the same files, measured
# in the same run, median of several runs each.
#   bench/copy_bench.sh [SIZE_MIB (2400) | --speech-files N] [RUNS (5)] [--window]
# SIZE_MIB is the medium's size; an English install copies about a fifth of it (the other four
# languages stay on the medium), so the default copies about 500 MB. With --speech-files the
# medium is shaped like a real disc instead (N speech files a language, most of about 40 KB;
# 1660 gives about 1,700 files and 109 MB copied).
# Prints, for each way of running:
#   whole run   the headless process from start to end, screens and fades included, then sync,
#               against `cp -r` then sync (both write the same bytes to the disk);
#   copy        the copy alone, from the install screen to the last file in place (trace lines
#               with the monotonic clock), headless and, with --window, in a real window under
#               Xvfb, against `cp -r` without sync; and a plain copy through one 32 KiB buffer
#               (bench/rw_copy.cpp, the floor for copying as the install does) against the same,
#               and the same with the host calls the install's own steps need at the least
#               (each source measured twice first, a temporary renamed into place);
#   syscalls    one more install under `strace -f -c`: the host system calls per copied file
#               other than the reads and writes of data (start-up included), the commonest named;
#   memory      the peak RSS of one more headless install (bench/run_probe.cpp).
# The goals: an install at most 1.2 times as long as `cp -r` (1.0 on the 2400 MiB medium), at
# most 16 host system calls a copied file beyond its reads and writes, a peak under 12 MiB.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_lib.sh
positional=()
shape=()
window=
while (($#)); do
  case $1 in
    --speech-files) shape=(--speech-files "$2"); shift 2 ;;
    --window) window=--window; shift ;;
    *) positional+=("$1"); shift ;;
  esac
done
if [[ ${#shape[@]} -eq 0 ]]; then
  shape=(--size "${positional[0]:-2400}")
  positional=("${positional[@]:1}")
fi
runs=${positional[0]:-5}
scripts/build.sh release >/dev/null
bin=$PWD/build/release/launcher/morvante-install
work=$(mktemp -d "${TMPDIR:-/tmp}/morv-bench-XXXXXX")
# What a completed install leaves for the emulator and the menu goes here, not to the user.
export XDG_CONFIG_HOME=$work/xdg-config XDG_DATA_HOME=$work/xdg-data
trap 'rm -rf "$work"' EXIT

build/release/tools/morv_make_medium --out "$work/medium" "${shape[@]}" >/dev/null
# The files an English install copies, as a plain tree for cp -r.
(cd "$work/medium" && find . -type f ! -name '.*' ! -name 'README.[FGSI]*' ! -name '*.FRA' \
   ! -name '*.GER' ! -name '*.SPA' ! -name '*.ITA' ! -path './SPEECH/[FGSI]*') >"$work/list"
mkdir -p "$work/reference"
tar -C "$work/medium" -cf - -T "$work/list" | tar -C "$work/reference" -xf -
bytes=$(cd "$work/reference" && find . -type f -printf '%s\n' | awk '{s+=$1} END {print s}')
files=$(wc -l <"$work/list")
write_install_script "$work/install.script"

fresh() { rm -rf "$work/cp-out" "$work/rw-out" "$work/c"; mkdir -p "$work/c"; sync; }
install() {  # install TRACE headless|window|strace|probe: one install into a fresh drive C:
  local trace=$1 prefix=() options=(--headless) out=/dev/null
  : >"$trace"
  # Traced only where it is timed: a trace line a file is four more system calls.
  [[ $2 == strace || $2 == probe ]] && trace=
  case $2 in
    window) prefix=(xvfb-run -a -s '-screen 0 1024x768x24 -noreset'); options=() ;;
    strace) prefix=(strace -f -c -o "$work/strace") ;;
    probe) prefix=(build/release/bench/morv_bench_probe --timeout 600 --); out=$work/probe ;;
  esac
  MORVANTE_TRACE="$trace" MORVANTE_TRACE_CLOCK=1 "${prefix[@]}" "$bin" "${options[@]}" --no-hand-off \
    --medium "$work/medium" --drive "C=$work/c" --script "$work/install.script" >"$out"
}

# The CPU time (user + system) the shell's children used so far, from `times` in FILE.
cpu_seconds() {
  awk 'NR == 2 {split($1, u, "m"); split($2, s, "m"); print u[1] * 60 + u[2] + s[1] * 60 + s[2]}' "$1"
}
# timed NAME COMMAND...: appends COMMAND's wall time to NAME.times and the CPU time its
# processes used to NAME.cpu (on a busy machine the wall time also holds the waits for a core).
timed() {
  local name=$1 start end
  shift
  start=$(now); times >"$work/before"
  "$@"
  times >"$work/after"; end=$(now)
  awk "BEGIN {print $end - $start}" >>"$work/$name.times"
  awk "BEGIN {print $(cpu_seconds "$work/after") - $(cpu_seconds "$work/before")}" >>"$work/$name.cpu"
}
cp_then_sync() { cp -r "$work/reference" "$work/cp-out"; sync; }
install_then_sync() { install "$work/trace" headless; sync; }

for i in $(seq 1 "$runs"); do
  fresh
  timed cp-sync cp_then_sync
  fresh
  timed run install_then_sync
  copy_seconds "$work/trace" >>"$work/copy.times"
  fresh
  timed cp cp -r "$work/reference" "$work/cp-out"
  fresh
  timed rw build/release/bench/rw_copy "$work/list" "$work/reference" "$work/rw-out"
  fresh
  timed rwi build/release/bench/rw_copy --as-installer "$work/list" "$work/reference" "$work/rw-out"
  if [[ $window == --window ]]; then
    fresh
    install "$work/wtrace" window
    copy_seconds "$work/wtrace" >>"$work/wcopy.times"
  fi
done

fresh
install "$work/strace-trace" strace
fresh
install "$work/probe-trace" probe
memory=$(sed -n 's/.*maxrss_kib=\([0-9]*\).*/\1/p' "$work/probe")
cpu() { median <"$work/$1.cpu" | awk '{printf "%.0f", $1 * 1000}'; }

ratio() { awk "BEGIN {printf \"%.2f\", $1 / $2}"; }
cp_sync=$(median <"$work/cp-sync.times")
cp_plain=$(median <"$work/cp.times")
run=$(median <"$work/run.times")
copy=$(median <"$work/copy.times")
rw=$(median <"$work/rw.times")
rwi=$(median <"$work/rwi.times")
printf 'medium %s; an English install copies %s files, %s bytes; %s runs each, medians\n' \
  "${shape[*]}" "$files" "$bytes" "$runs"
printf 'whole run, headless, then sync: %.3f s   cp -r then sync: %.3f s   ratio %s\n' \
  "$run" "$cp_sync" "$(ratio "$run" "$cp_sync")"
printf 'copy alone, headless:           %.3f s   cp -r:           %.3f s   ratio %s\n' \
  "$copy" "$cp_plain" "$(ratio "$copy" "$cp_plain")"
printf 'plain 32 KiB read/write copy:   %.3f s   cp -r:           %.3f s   ratio %s\n' \
  "$rw" "$cp_plain" "$(ratio "$rw" "$cp_plain")"
printf '  the same, as the install must:  %.3f s   cp -r:           %.3f s   ratio %s\n' \
  "$rwi" "$cp_plain" "$(ratio "$rwi" "$cp_plain")"
if [[ $window == --window ]]; then
  wcopy=$(median <"$work/wcopy.times")
  printf 'copy alone, window (Xvfb):      %.3f s   cp -r:           %.3f s   ratio %s\n' \
    "$wcopy" "$cp_plain" "$(ratio "$wcopy" "$cp_plain")"
fi
echo 'CPU time (user + system) of the same runs, medians (a busy machine stretches wall times):'
printf '  whole run, then sync:         %5s ms   cp -r then sync: %5s ms   ratio %s\n' \
  "$(cpu run)" "$(cpu cp-sync)" "$(ratio "$(cpu run)" "$(cpu cp-sync)")"
printf '  plain 32 KiB read/write copy: %5s ms   cp -r:           %5s ms   ratio %s\n' \
  "$(cpu rw)" "$(cpu cp)" "$(ratio "$(cpu rw)" "$(cpu cp)")"
printf '  the same, as the install must: %4s ms   cp -r:           %5s ms   ratio %s\n' \
  "$(cpu rwi)" "$(cpu cp)" "$(ratio "$(cpu rwi)" "$(cpu cp)")"
# strace -c's table: calls in the fourth column, then errors if any, the name last. Reads and
# writes that moved data are the data's; failed ones (a look for news that found none) are not.
awk '$NF ~ /^[a-z_0-9]+$/ && $4 ~ /^[0-9]+$/ && $NF != "total" {
  print $NF, $4, (NF == 6 ? $5 : 0) }' "$work/strace" | sort -k2,2nr >"$work/calls"
data=$(awk '$1 ~ /^(p?read|p?write)(64|v)?$/ {s += $2 - $3} END {print s + 0}' "$work/calls")
other=$(awk '{s += $2} END {print s + 0}' "$work/calls")
other=$((other - data))
commonest=$(awk -v files="$files" '{n = $2; if ($1 ~ /^(p?read|p?write)(64|v)?$/) n = $3}
  n > 0 {printf "%s %.1f\n", $1, n / files}' "$work/calls" | sort -k2,2nr | head -6 |
  awk '{printf "%s%s %s", (NR > 1 ? ", " : ""), $1, $2}')
printf 'host system calls a copied file: %.1f beyond %.1f reads and writes of data (%s)\n' \
  "$(awk "BEGIN {print $other / $files}")" "$(awk "BEGIN {print $data / $files}")" "$commonest"
printf 'peak memory, headless install: %s KiB\n' "$memory"
echo 'goals: install / cp -r at most 1.20 (1.0 on the 2400 MiB medium); at most 16 system calls'
echo '       a copied file beyond its reads and writes; a peak under 12 MiB (12288 KiB)'
