#!/usr/bin/env bash
# Monkey runs: random mouse and key input from morv_monkey_script, headless, seed after seed
# until at least MONKEY_TICKS (default 100000) ticks of script have been used (a run that ends
# early, completed or aborted, counts only the ticks it used). Every run must end by a defined
# way out: 0 after a completed install, 1 when it was aborted (its message printed) or its script
# ran out; through the ordered shutdown, once; with nothing on standard error (no sanitizer
# report); with nothing written outside its drive C: (the medium, the working directory, the
# home directory and the pictures' directory untouched, drive D:, too small to be chosen, left
# empty); no temporary left; and every file it wrote either a configuration file or whole and
# equal to the medium's. What C: holds depends on the seed, so that the overwrite question and the
# error dialog come up too: seeds 3k nothing, 3k+1 a previous installation, 3k+2 a file where the
# default directory C:\MORVANTE would go.
#   monkey_test.sh INSTALLER MAKE_MEDIUM MONKEY_SCRIPT
# Each run prints its seed, the ticks it used, its status and how far it got. MONKEY_SEEDS="7 12"
# runs only those seeds, to reproduce a failure.
set -uo pipefail
bin=$(realpath "$1")
make_medium=$(realpath "$2")
monkey=$(realpath "$3")
target=${MONKEY_TICKS:-100000}
budget=2000  # ticks of script per run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL seed $seed: $*"; failures=$((failures + 1)); }

"$make_medium" --out "$work/medium" --size 4 >/dev/null || { echo "FAIL no medium"; exit 1; }
# The medium's files by content, for telling a whole copy from a cut one.
(cd "$work/medium" && find . -type f ! -name '.*' -print0 | xargs -0 md5sum) >"$work/medium.md5"
medium_sum=$(sort -k2 "$work/medium.md5" | md5sum)

# A previous installation: English, OK, Enter, OK.
mkdir -p "$work/previous"
printf '%s\n' 'wait 95' 'click 106 47' 'wait 80' 'click 60 170' 'wait 80' 'key Enter' \
  'wait 80' 'click 160 170' 'wait 60' >"$work/previous.script"
"$bin" --headless --keyboard us --medium "$work/medium" --drive "C=$work/previous" \
  --script "$work/previous.script" >/dev/null 2>"$work/previous.err" ||
  { echo "FAIL the previous installation: $(head -c 300 "$work/previous.err")"; exit 1; }
# What is older than the stamps was there before a run; what a run writes is newer.
old=2001-01-01
find "$work/medium" "$work/previous" -exec touch -h -d 2000-01-01 {} +

# Every file the run wrote on C: is PATH.MV or LANG.MV (four bytes), or a file of the medium
# (found by the end of its path), whole.
check_written() {  # check_written DIR STAMP
  local bad
  bad=$( (cd "$1" && find . -type f -newer "$2" -print0 | xargs -0 -r md5sum) |
    awk -v medium="$work/medium.md5" -v root="$1" '
      BEGIN { while ((getline line < medium) > 0) { split(line, f, "  "); sub(/^\.\//, "", f[2]); sum[toupper(f[2])] = f[1] } }
      {
        hash = $1; path = substr($0, 35); sub(/^\.\//, "", path)
        name = path; sub(/.*\//, "", name)
        if (name == "PATH.MV" || name == "LANG.MV") {
          cmd = "stat -c %s \"" root "/" path "\""; cmd | getline size; close(cmd)
          if (size != 4) print path " (" size " bytes)"
          next
        }
        tail = toupper(path)
        while (!(tail in sum) && index(tail, "/") > 0) sub(/^[^\/]*\//, "", tail)
        if (!(tail in sum) || sum[tail] != hash) print path
      }')
  [[ -z $bad ]] || fail "not whole or not the medium's: $(echo "$bad" | head -3 | tr '\n' ' ')"
}

runs=0
ticks_used=0
declare -A reached=()
run_seed() {  # run_seed SEED
  seed=$1
  local dir=$work/run status ticks how outside
  rm -rf "$dir"
  mkdir -p "$dir/c" "$dir/d" "$dir/cwd" "$dir/home" "$dir/shots" "$dir/xdg"
  case $((seed % 3)) in
    1) cp -a "$work/previous/." "$dir/c/" ;;
    2) echo "in the way" >"$dir/c/MORVANTE" && touch -d 2000-01-01 "$dir/c/MORVANTE" ;;
  esac
  "$monkey" --seed "$seed" --ticks "$budget" >"$dir/script" || { fail "no script"; return; }
  : >"$dir/trace"
  touch -d "$old" "$dir/stamp"
  # A run that never ends is a failure of its own, named by its seed.
  # A completed install writes the emulator's configuration and the menu entry: under $dir/xdg,
  # the one place besides C: where a run may write.
  (cd "$dir/cwd" && HOME=$dir/home XDG_CONFIG_HOME=$dir/xdg/config XDG_DATA_HOME=$dir/xdg/data \
     MORVANTE_TRACE=$dir/trace \
     timeout 120 "$bin" --headless --keyboard us --medium "$work/medium" --drive "C=$dir/c" \
     --drive "D=$dir/d,freesize=64" --script "$dir/script" --shots "$dir/shots" \
     >"$dir/out" 2>"$dir/err")
  status=$?
  ticks=$(sed -n 's/^ticks //p' "$dir/trace")
  runs=$((runs + 1))
  ticks_used=$((ticks_used + ${ticks:-0}))
  how=$(grep -x -e 'screen [a-z]*' "$dir/trace" | sort -u | sed 's/screen //' | tr '\n' ' ')
  for screen in $how; do reached[$screen]=$((${reached[$screen]:-0} + 1)); done
  echo "seed $seed: ${ticks:-?} ticks, status $status; screens: $how"

  case $status in
    0) grep -qx 'screen completion' "$dir/trace" || fail "status 0 without the completion screen"
       [[ ! -s $dir/out ]] || fail "printed '$(head -c 200 "$dir/out")' after a completed install"
       [[ -s $dir/xdg/config/morvante/setup.conf ]] || fail "no emulator configuration after a completed install" ;;
    1) # Aborted: the message and two line ends. The script ran out: nothing.
       [[ ! -s $dir/out || ($(wc -l <"$dir/out") -eq 2 && -z $(tail -n 1 "$dir/out")) ]] ||
         fail "printed '$(head -c 200 "$dir/out")'"
       [[ -z $(find "$dir/xdg" -mindepth 1 -type f) ]] || fail "emulator files written though nothing was installed" ;;
    124) fail "the run did not end within 120 s" ;;
    *) fail "status $status" ;;
  esac
  [[ -n $ticks ]] || fail "the run traced no ticks"
  [[ ! -s $dir/err ]] || fail "standard error: $(head -c 600 "$dir/err")"
  [[ $(grep -cx shutdown "$dir/trace") -eq 1 ]] || fail "the shutdown ran $(grep -cx shutdown "$dir/trace") times"
  outside=$(find "$dir/cwd" "$dir/home" "$dir/shots" "$dir/d" -mindepth 1 | head -3)
  [[ -z $outside ]] || fail "wrote outside C: $(echo "$outside" | tr '\n' ' ')"
  [[ -z $(find "$work/medium" -newer "$dir/stamp") ]] || fail "wrote on the medium"
  [[ -z $(find "$dir/c" -name 'MVCOPY.$$$') ]] || fail "a temporary was left"
  check_written "$dir/c" "$dir/stamp"
  [[ $failures -eq 0 ]] || echo "  to reproduce: MONKEY_SEEDS=$seed $0 $bin $make_medium $monkey"
}

if [[ -n ${MONKEY_SEEDS:-} ]]; then
  for seed in $MONKEY_SEEDS; do run_seed "$seed"; done
else
  seed=1
  # A failing run stops the loop: its seed is the one to reproduce.
  while ((ticks_used < target && failures == 0)); do
    run_seed "$seed"
    seed=$((seed + 1))
  done
fi

[[ $(sort -k2 "$work/medium.md5" | awk '{print $2}' | (cd "$work/medium" && xargs md5sum) | md5sum) == "$medium_sum" ]] ||
  { echo "FAIL the medium changed"; failures=$((failures + 1)); }
echo "$runs runs, $ticks_used ticks of script used; runs that reached each screen:" \
  "$(for s in "${!reached[@]}"; do echo -n "$s ${reached[$s]}, "; done)"
echo "$failures failures"
[[ $failures -eq 0 ]]
