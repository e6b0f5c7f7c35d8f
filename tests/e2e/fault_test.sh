#!/usr/bin/env bash
# Faults during an installation, each with nothing lost and a clear outcome: what the user is
# shown (the screens in the trace, the error dialog compared with its golden picture, the message
# printed at the end), the exit status, and what is on disk (no staging MVCOPY.$$$ anywhere,
# every installed file whole and equal to the medium's, a previous installation still whole).
#   a. a medium file the installer cannot read whole: too big for DOS (4 GiB, sparse), or
#      replaced by a directory while the copy runs;
#   b. files of the install set missing from the medium: from the start (an edition without
#      them: skipped), or gone while the copy runs;
#   c. SIGTERM during the copy, into an empty place and over a previous installation;
#   d. SIGTERM twice during the copy;
#   e. the window closed during the copy: a real window under Xvfb, sent WM_DELETE_WINDOW as a
#      window manager would send it when its close button is clicked;
#   f. the window destroyed, and the connection to the X server cut, during the copy: Xlib ends
#      the process itself, and the shutdown must still run.
# A run is caught in its copy without racing it: it stops itself (MORVANTE_TRACE_STOP) right after
# it created the copy of its first English speech file in the staging directory, so a file is being
# copied, the files before it wait in their staging directories and the listing has found every
# speech file; the fault is made while it
# stands stopped, then it is let go on. However slow or fast the machine, the moment is the same.
#   fault_test.sh INSTALLER MAKE_MEDIUM PNG_DIFF WINDOW_CLOSE
set -uo pipefail
bin=$1
make_medium=$2
png_diff=$3
window_close=$4
here=$(cd "$(dirname "$0")" && pwd)
if [[ ${FAULT_TEST_INNER:-} != 1 ]]; then
  exec env FAULT_TEST_INNER=1 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' "$0" "$@"
fi

work=$(mktemp -d)
pid=""
trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
checks=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
check() { checks=$((checks + 1)); "$@"; }

"$make_medium" --out "$work/medium" --size 8 >/dev/null || { echo "FAIL no medium"; exit 1; }
trace=$work/trace
temporary='MVCOPY.$$$'
last_speech=$(cd "$work/medium/SPEECH/ENGLISH" && ls | sort | tail -1)
first_speech=$(cd "$work/medium/SPEECH/ENGLISH" && ls | sort | head -1)

# The medium's files an English install copies, relative, in the order of the copy.
wanted_files() {
  (cd "$work/medium" && find . -type f ! -name '.*' | sort | while read -r f; do
     case $f in
       ./README.*) [[ $f == ./README.TXT ]] && echo "$f" ;;
       ./MISSIONS/MORVANTE/*) [[ $f == *.ENG ]] && echo "$f" ;;
       ./SPEECH/*) [[ $f == ./SPEECH/ENGLISH/* ]] && echo "$f" ;;
       *) echo "$f" ;;
     esac
   done)
}
wanted_files >"$work/wanted"

# A medium of the case's own, to spoil: hard links to the pristine one, and an entry that is
# changed is replaced, never written through.
own_medium() {  # own_medium NAME: prints its path
  cp -al "$work/medium" "$work/$1.medium" && echo "$work/$1.medium"
}

# English, OK on the first drive, Enter on the default C:\MORVANTE, then the tail.
script() {
  printf '%s\n' 'wait 95' 'click 106 47' 'wait 80' 'click 60 170' 'wait 80' 'key Enter' "$@"
}
# After the install: a picture, OK (on the error dialog or the completion screen), then Abort
# on the directory screen if the error dialog led back there.
after_install=('wait 80' 'shot after' 'click 160 170' 'wait 80' 'click 255 170' 'wait 60')
# A script that never runs out while the run is held.
forever=('wait 100000000')

# Where a run started with `hold` set stops: the creation of the first English speech file's
# temporary, as the trace names it.
speech_temporary="create C:\\MORVANTE\\speech\\english\\$temporary\\$first_speech"
hold=""

start() {  # start NAME MEDIUM window|headless SCRIPT-LINES...: the run in the background, $pid
  local name=$1 medium=$2 mode=$3
  shift 3
  script "$@" >"$work/$name.script"
  mkdir -p "$work/$name.c" "$work/$name.shots"
  dest=$work/$name.c/MORVANTE
  : >"$trace"
  local args=(--medium "$medium" --drive "C=$work/$name.c" --script "$work/$name.script"
              --shots "$work/$name.shots" --keyboard us)
  local environment=(MORVANTE_TRACE="$trace" MORVANTE_TRACE_STOP="$hold")
  if [[ $mode == window ]]; then
    # The GL driver's threads and the X libraries' allocations are not the installer's.
    env TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$here/tsan.supp" \
        ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "${environment[@]}" \
        "$bin" --scale 2 --no-hand-off "${args[@]}" >"$work/$name.out" 2>"$work/$name.err" &
  else
    env "${environment[@]}" "$bin" --headless "${args[@]}" >"$work/$name.out" 2>"$work/$name.err" &
  fi
  pid=$!
}

# The run's state letter from /proc into $state (R, S, T, Z, ...); empty once it is gone.
read_state() {
  local stat=""
  { read -r stat <"/proc/$pid/stat"; } 2>/dev/null
  stat=${stat##*) }
  state=${stat:0:1}
}

# The run has ended, or shown a screen that comes after the copy.
past_copy() {
  local lines line
  read_state
  [[ -z $state || $state == [ZX] ]] && return 0
  mapfile -t lines <"$trace"
  for line in "${lines[@]}"; do
    [[ $line == "screen completion" || $line == "screen error" ]] && return 0
  done
  return 1
}

# Waits until the run stands stopped in its copy, with the temporary on the disk. 1 when it got
# past its copy instead: the stop was never reached. The deadline only stops a broken run.
held() {
  local deadline=$((SECONDS + 600))
  until grep -qxF "$speech_temporary" "$trace" && read_state && [[ $state == [Tt] ]]; do
    past_copy && { echo "  not held; traced: $(tr '\n' , <"$trace")"; return 1; }
    ((SECONDS < deadline)) || { echo "  not held; traced: $(tr '\n' , <"$trace")"; return 1; }
    sleep 0.05
  done
  [[ -f $dest/SPEECH/ENGLISH/$temporary/$first_speech ]] || { echo "  held without a temporary on the disk"; return 1; }
  echo "  held at: $speech_temporary"
}
release() { kill -CONT "$pid"; }

# Waits for the run to end (it was let go on); its status in $status.
finish() {
  local deadline=$((SECONDS + 600))
  read_state
  while [[ -n $state && $state != Z ]]; do
    ((SECONDS < deadline)) || { fail "$1: the run did not end"; kill -KILL "$pid"; break; }
    sleep 0.05
    read_state
  done
  wait "$pid"
  status=$?
  pid=""
  echo "$1: status $status; traced: $(grep -v '^copy ' "$trace" | tr '\n' ',')"
}

traces() { grep -cx "$1" "$trace"; }

# What is on the disk after a run: no temporary anywhere on the drive, every file of the install
# directory one the install copies and equal to the medium's (or, given, the previous one's).
expect_whole() {  # expect_whole NAME [PREVIOUS-DIR]
  local name=$1 previous=${2:-} f
  [[ -z $(find "$work/$name.c" -name "$temporary") ]] || fail "$name: a temporary was left"
  while read -r f; do
    [[ $f == ./PATH.MV || $f == ./LANG.MV ]] && continue
    grep -qxF "$f" "$work/wanted" || { fail "$name: $f was not to be installed"; continue; }
    cmp -s "$work/medium/$f" "$dest/$f" && continue
    [[ -n $previous ]] && cmp -s "$previous/$f" "$dest/$f" && continue
    fail "$name: $f is not whole ($(stat -c %s "$dest/$f") bytes)"
  done < <(cd "$dest" 2>/dev/null && find . -type f)
}
expect_config() {  # expect_config NAME: the configuration files, written before the copy
  printf 'D:\\\0' | cmp -s - "$dest/PATH.MV" || fail "$1: PATH.MV is wrong or missing"
  printf '\0\0\0\0' | cmp -s - "$dest/LANG.MV" || fail "$1: LANG.MV is wrong or missing"
}
expect_missing() {  # expect_missing NAME RELATIVE...
  local name=$1 f
  shift
  for f in "$@"; do [[ ! -e $dest/$f ]] || fail "$name: $f was installed"; done
}
# Some file of the install was never copied: the run was ended in its copy.
expect_cut_short() {
  local f
  while read -r f; do [[ -f $dest/$f ]] || return 0; done <"$work/wanted"
  fail "$1: every file was copied: the end came after the copy"
}
# The error dialog was shown, then the directory screen again, where Abort ended the run with
# its message and status 1.
expect_error_dialog() {  # expect_error_dialog NAME
  local name=$1
  [[ $status -eq 1 ]] || fail "$name: status $status, wanted 1 ($(head -c 300 "$work/$name.err"))"
  [[ $(traces "screen error") -eq 1 ]] || fail "$name: the error dialog was not shown once"
  [[ $(traces "screen completion") -eq 0 ]] || fail "$name: the completion screen was shown"
  [[ $(sed -n '/screen error/,$p' "$trace" | grep -cx "screen directory") -eq 1 ]] ||
    fail "$name: the directory screen did not come back after the error dialog"
  "$png_diff" "$here/golden/error-english.png" "$work/$name.shots/after.png" >"$work/diff" ||
    fail "$name: the error dialog differs from its golden picture: $(cat "$work/diff")"
  printf 'Installation Aborted!\n\n' | cmp -s - "$work/$name.out" ||
    fail "$name: printed '$(cat "$work/$name.out")'"
}
# A platform-forced end: the ordered shutdown ran once, nothing was printed.
expect_forced_end() {  # expect_forced_end NAME STATUS
  [[ $status -eq $2 ]] || fail "$1: status $status, wanted $2 ($(head -c 300 "$work/$1.err"))"
  [[ $(traces shutdown) -eq 1 ]] || fail "$1: the shutdown ran $(traces shutdown) times"
  [[ $(traces "screen completion") -eq 0 ]] || fail "$1: the completion screen was shown"
  [[ ! -s $work/$1.out ]] || fail "$1: printed '$(cat "$work/$1.out")'"
}

# a1. A speech file of 4 GiB: DOS cannot measure it, so it cannot be copied whole.
medium=$(own_medium huge)
second=$(cd "$medium/SPEECH/ENGLISH" && ls | sort | sed -n 2p)
rm "$medium/SPEECH/ENGLISH/$second"
truncate -s 4G "$medium/SPEECH/ENGLISH/$second"
start huge "$medium" headless "${after_install[@]}"
finish huge
check expect_error_dialog huge
check expect_whole huge
check expect_config huge
check expect_missing huge "SPEECH/ENGLISH/$second" "SPEECH/ENGLISH/$last_speech"
rm -rf "$medium"

# a2. The last speech file becomes a directory after the listing found it as a file.
medium=$(own_medium directory)
hold=$speech_temporary start directory "$medium" headless "${after_install[@]}"
if check held; then
  rm "$medium/SPEECH/ENGLISH/$last_speech"
  mkdir "$medium/SPEECH/ENGLISH/$last_speech"
  release
  finish directory
  check expect_error_dialog directory
  check expect_whole directory
  check expect_config directory
  check expect_missing directory "SPEECH/ENGLISH/$last_speech"
else
  fail "directory: the run never held in its copy"; kill -KILL "$pid"; finish directory
fi

# b1. A medium without MV.EXE and without English speech: an edition without them, skipped.
medium=$(own_medium edition)
rm -r "$medium/MV.EXE" "$medium/SPEECH/ENGLISH"
start edition "$medium" headless "${after_install[@]}"
finish edition
check [ "$status" -eq 0 ] || fail "edition: status $status, wanted 0 ($(head -c 300 "$work/edition.err"))"
check [ "$(traces 'screen completion')" -eq 1 ] || fail "edition: no completion screen"
check [ "$(traces 'screen error')" -eq 0 ] || fail "edition: the error dialog was shown"
check expect_whole edition
check expect_config edition
grep -v -e '^./MV.EXE$' -e '^./SPEECH/' "$work/wanted" >"$work/edition.wanted"
(cd "$dest" && find . -type f ! -name '*.MV' | sort) | diff -q "$work/edition.wanted" - >/dev/null ||
  fail "edition: the installed files are not the medium's"
[[ -d $dest/SPEECH/ENGLISH ]] || fail "edition: SPEECH\\ENGLISH was not created"

# b2. The last speech file is gone from the medium after the listing found it.
medium=$(own_medium vanished)
hold=$speech_temporary start vanished "$medium" headless "${after_install[@]}"
if check held; then
  rm "$medium/SPEECH/ENGLISH/$last_speech"
  release
  finish vanished
  check expect_error_dialog vanished
  check expect_whole vanished
  check expect_config vanished
  check expect_missing vanished "SPEECH/ENGLISH/$last_speech"
else
  fail "vanished: the run never held in its copy"; kill -KILL "$pid"; finish vanished
fi

# c1. SIGTERM in the middle of a file's copy.
hold=$speech_temporary start sigterm "$work/medium" headless "${forever[@]}"
if check held; then
  kill -TERM "$pid"
  release
  finish sigterm
  check expect_forced_end sigterm 143
  check [ "$(traces 'minimal restore')" -eq 0 ] || fail "sigterm: the minimal restore ran"
  check expect_whole sigterm
  check expect_cut_short sigterm
else
  fail "sigterm: the run never held in its copy"; kill -KILL "$pid"; finish sigterm
fi

# c2. The same over a previous installation whose every file differs from the medium's: each
# file is afterwards the new one whole or the previous one, none lost.
start previous "$work/medium" headless 'wait 80' 'click 160 170' 'wait 100'
finish previous
[[ $status -eq 0 ]] || fail "previous: the first installation ended with $status"
mkdir -p "$work/previous.old"
while read -r f; do
  mkdir -p "$(dirname "$work/previous.old/$f")"
  echo "previous $f" | tee "$work/previous.old/$f" >"$dest/$f"
done <"$work/wanted"
hold=$speech_temporary start previous "$work/medium" headless 'wait 80' 'click 106 170' "${forever[@]}"
if check held; then
  kill -TERM "$pid"
  release
  finish previous
  check expect_forced_end previous 143
  check [ "$(traces 'screen overwrite')" -eq 1 ] || fail "previous: the overwrite question was not asked"
  check expect_whole previous "$work/previous.old"
  while read -r f; do [[ -f $dest/$f ]] || fail "previous: $f was lost"; done <"$work/wanted"
else
  fail "previous: the run never held in its copy"; kill -KILL "$pid"; finish previous
fi

# d. SIGTERM twice: the second comes while the first is handled, or is one with it; either way
# the shutdown runs once and the minimal restore at most once, after it.
hold=$speech_temporary start twice "$work/medium" headless "${forever[@]}"
if check held; then
  kill -TERM "$pid"
  release
  kill -TERM "$pid" 2>/dev/null
  finish twice
  check expect_forced_end twice 143
  check [ "$(traces 'minimal restore')" -le 1 ] || fail "twice: the minimal restore ran more than once"
  check [ "$(sed -n '/^shutdown$/,$p' "$trace" | grep -cx 'minimal restore')" -eq "$(traces 'minimal restore')" ] ||
    fail "twice: the minimal restore ran before the shutdown"
  check expect_whole twice
  check expect_cut_short twice
else
  fail "twice: the run never held in its copy"; kill -KILL "$pid"; finish twice
fi

# e. The window closed during the copy. The script drives the wizard (real-time ticks in a
# window); the close is a real X client message to the window.
hold=$speech_temporary start window "$work/medium" window "${forever[@]}"
if check held; then
  window=$(xdotool search --name '^Morvante Install Utility$' 2>/dev/null | head -1)
  if [[ -n $window ]] && "$window_close" "$window"; then
    release
    finish window
    check expect_forced_end window 1
    check expect_whole window
    check expect_cut_short window
  else
    fail "window: the window could not be found or closed"; kill "$pid"; release
    finish window
  fi
else
  fail "window: the run never held in its copy"; kill -KILL "$pid"; finish window
fi

# f. The host taken away during the copy: xdotool's windowclose destroys the window, its
# windowkill cuts the program's connection to the X server. Xlib reports the error and ends the
# process with status 1 by itself.
for how in windowclose windowkill; do
  hold=$speech_temporary start "$how" "$work/medium" window "${forever[@]}"
  if check held; then
    window=$(xdotool search --name '^Morvante Install Utility$' 2>/dev/null | head -1)
    [[ -n $window ]] && xdotool "$how" "$window" || fail "$how: no window to take away"
    release
    finish "$how"
    check expect_forced_end "$how" 1
    ! grep -q -e Sanitizer -e 'runtime error' -e 'terminate called' "$work/$how.err" ||
      fail "$how: $(grep -m1 -e Sanitizer -e 'runtime error' -e 'terminate called' "$work/$how.err")"
    check expect_whole "$how"
    check expect_cut_short "$how"
  else
    fail "$how: the run never held in its copy"; kill -KILL "$pid"; finish "$how"
  fi
done

echo "$((checks - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]
