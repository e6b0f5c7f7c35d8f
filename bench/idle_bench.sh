#!/usr/bin/env bash
# CPU used by a screen waiting for input, in the real window under Xvfb: the language screen (the
# first one that waits) and the directory screen (its caret blinks), each over SECONDS of wall
# time once its trace line says it waits and its fade-in has settled, as a share of one core
# (CPU time / wall time, both measured over the same interval). The reference, measured the same
# way in the same run: the least an SDL program with a window does while it waits
# (bench/sdl_reference.cpp). The X server's own CPU over each interval is printed too, as it
# draws whatever the program presents.
#   bench/idle_bench.sh [SECONDS (10)] [RUNS (5)]
# Needs xvfb-run, xdotool and ImageMagick (scripts/deps.sh installs them). Builds into
# $MORV_BENCH_BUILD (default build/release). The goal is at most 1 % of one core.
set -euo pipefail
unset MORVANTE_TRACE_CLOCK  # trace lines are matched whole
cd "$(dirname "$0")/.."
seconds=${1:-10}
runs=${2:-5}
build=${MORV_BENCH_BUILD:-build/release}
source bench/bench_lib.sh
bench_in_xvfb "$@"
bin=$build/launcher/morvante-install
reference=$build/bench/morv_bench_sdl_reference
work=$(mktemp -d "${TMPDIR:-/tmp}/morv-bench-XXXXXX")
# What a completed install leaves for the emulator and the menu goes here, not to the user.
export XDG_CONFIG_HOME=$work/xdg-config XDG_DATA_HOME=$work/xdg-data
pid=""
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
"$build/tools/morv_make_medium" --out "$work/medium" --size 4 >/dev/null
mkdir -p "$work/c"

hz=$(getconf CLK_TCK)
xvfb=""
for candidate in $(pgrep -x Xvfb); do
  [[ $(tr '\0' ' ' <"/proc/$candidate/cmdline" 2>/dev/null) == "Xvfb $DISPLAY "* ]] && xvfb=$candidate
done
[[ -n $xvfb ]] || { echo "no Xvfb found for $DISPLAY" >&2; exit 1; }

until_true() {  # until_true SECONDS COMMAND...: polls the command every 50 ms
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}
traced() { grep -qx "$1" "$work/trace" 2>/dev/null; }
wait_traced() { until_true 60 traced "$1" || { echo "\"$1\" never came" >&2; exit 1; }; }
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }  # utime + stime
# Nanoseconds on a CPU, all threads: the scheduler's own count, exact where utime and stime are
# sampled at the kernel's tick (a process that wakes briefly and often can be charged whole ticks
# on a quiet machine, or none).
cpu_ns() { cat "/proc/$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%d", s}'; }
# Percent of one core used by $pid and by the X server over $seconds, from utime + stime, and by
# $pid from the scheduler's count: "program xvfb exact".
measure() {
  local p0 x0 e0 t0 p1 x1 e1 t1
  p0=$(cpu_ticks "$pid"); x0=$(cpu_ticks "$xvfb"); e0=$(cpu_ns "$pid"); t0=$EPOCHREALTIME
  sleep "$seconds"
  p1=$(cpu_ticks "$pid"); x1=$(cpu_ticks "$xvfb"); e1=$(cpu_ns "$pid"); t1=$EPOCHREALTIME
  awk -v p="$((p1 - p0))" -v x="$((x1 - x0))" -v e="$((e1 - e0))" -v hz="$hz" -v t="$t0" -v u="$t1" \
    'BEGIN {printf "%.2f %.2f %.3f\n", 100 * p / hz / (u - t), 100 * x / hz / (u - t), 100 * e / 1e9 / (u - t)}'
}
# The window's picture, once two grabs in a row agree: the screen's panels fade in after it
# starts to wait, and that fade is not what is measured.
settled() {
  import -window "$window" "$work/a.png" 2>/dev/null && import -window "$window" "$work/b.png" 2>/dev/null &&
    [[ $(convert "$work/a.png" rgb:- | md5sum) == $(convert "$work/b.png" rgb:- | md5sum) ]]
}
wait_settled() { until_true 60 settled || { echo "the picture never settled" >&2; exit 1; }; }
stop() { kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""; }
window_id() { window=$(xdotool search --name '^Morvante Install Utility$' 2>/dev/null | head -1); [[ -n $window ]]; }
# Window position of screen pixel (x, y) at scale 2, 4:3 (200 rows shown as 240).
click_at() { xdotool mousemove --window "$window" $((2 * $1 + 1)) $(((2 * $2 + 1) * 12 / 10)) click 1; }

: >"$work/reference.cpu"; : >"$work/language.cpu"; : >"$work/directory.cpu"
for run in $(seq 1 "$runs"); do
  : >"$work/trace"
  MORVANTE_TRACE=$work/trace "$reference" &
  pid=$!
  wait_traced "first frame"
  measure >>"$work/reference.cpu"
  stop

  : >"$work/trace"
  MORVANTE_TRACE=$work/trace "$bin" --scale 2 --no-hand-off --medium "$work/medium" --drive "C=$work/c" \
    >/dev/null 2>"$work/err" &
  pid=$!
  wait_traced "screen language"
  until_true 60 window_id || { echo "no window" >&2; exit 1; }
  wait_settled
  measure >>"$work/language.cpu"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  click_at 106 47  # the English flag
  wait_traced "screen drive"
  click_at 60 170  # OK
  wait_traced "screen directory"
  wait_settled
  measure >>"$work/directory.cpu"
  stop
  printf 'run %d: reference %s, language %s, directory %s (program %%, Xvfb %%, program exact %%)\n' "$run" \
    "$(tail -1 "$work/reference.cpu")" "$(tail -1 "$work/language.cpu")" \
    "$(tail -1 "$work/directory.cpu")"
done

column_median() { cut -d' ' -f"$2" "$work/$1.cpu" | median; }
printf '%s s each, %s runs, medians, %% of one core (CPU time / wall time):\n' "$seconds" "$runs"
printf '%-40s %8s %8s %8s\n' "" program Xvfb exact
for what in reference language directory; do
  case $what in
    reference) label="reference (SDL program waiting)" ;;
    language) label="language screen" ;;
    directory) label="directory screen (caret blinking)" ;;
  esac
  printf '%-40s %7.2f%% %7.2f%% %7.3f%%\n' "$label" "$(column_median "$what" 1)" "$(column_median "$what" 2)" \
    "$(column_median "$what" 3)"
done
echo "program: utime + stime of the process (other processes' load does not count); exact: the"
echo "scheduler's run time of its threads (not sampled at the kernel's tick)"
echo "goal: the installer at most 1 % on both screens"
