#!/usr/bin/env bash
# The Wine harness. Test scripts source it; ctest's fixtures run it as
#   bash lib.sh setup      # prefix, registry, X display, persistent wineserver
#   bash lib.sh teardown   # stops this prefix's wineserver and our Xvfb
#
# Everything lives under SORVANI_WINE_STATE (build/host/wine by default): the
# prefix (never the user's ~/.wine), the display number, logs. Windows drive
# C: is $WINEPREFIX/drive_c; every test works in its own folder C:\t\NAME
# holding its own copy of the program, since the settings file sits beside
# the executable.

SORVANI_SRC=${SORVANI_SRC:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
SORVANI_WIN_BUILD=${SORVANI_WIN_BUILD:-$SORVANI_SRC/build/win}
SORVANI_WINE_STATE=${SORVANI_WINE_STATE:-$SORVANI_SRC/build/host/wine}

export WINEPREFIX="$SORVANI_WINE_STATE/prefix"
export WINEDEBUG=-all
export WINEARCH=win64
# No Mono or Gecko download prompts: nothing here needs them.
export WINEDLLOVERRIDES="mscoree=;mshtml="
# Wine takes its ANSI code page (932) from the locale; it must exist in glibc.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP.utf8$'; then
  export LOCPATH="$SORVANI_SRC/build/locale"
fi
export LC_ALL=ja_JP.UTF-8
unset LANGUAGE

DRIVER="$SORVANI_WIN_BUILD/sorvani-driver.exe"

if [ -f "$SORVANI_WINE_STATE/display" ]; then
  DISPLAY=$(cat "$SORVANI_WINE_STATE/display")
  export DISPLAY
fi

wine_setup() {
  mkdir -p "$SORVANI_WINE_STATE"
  if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    local n
    for n in $(seq 91 120); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || break
    done
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -ac >"$SORVANI_WINE_STATE/xvfb.log" 2>&1 &
    echo $! >"$SORVANI_WINE_STATE/xvfb.pid"
    export DISPLAY=":$n"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  echo "$DISPLAY" >"$SORVANI_WINE_STATE/display"

  # Every daemon Wine starts (wineserver, services, the desktop's explorer)
  # inherits the output of the command that started it, and a reader of that
  # output (ctest, a $(...)) would then wait for it forever: start them all
  # here, detached from any output, and keep them for the whole run.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i >"$SORVANI_WINE_STATE/wineboot.log" 2>&1 </dev/null
    wineserver -w
  fi
  # A server left by an earlier run (or still shutting down) would refuse a
  # second one: end it and wait until it has gone, then start ours.
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  wineserver -p >/dev/null 2>&1 </dev/null
  wine wineboot >/dev/null 2>&1 </dev/null
  # regedit takes UTF-16LE with a byte order mark; anything else garbles the
  # Japanese font names.
  local reg="$SORVANI_WINE_STATE/settings.reg"
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\WineDbg]\r\n"ShowCrashDialog"=dword:00000000\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    printf '"ＭＳ Ｐゴシック"="IPAPGothic"\r\n"ＭＳ ゴシック"="IPAGothic"\r\n\r\n'
  } | { printf '\xff\xfe'; iconv -f UTF-8 -t UTF-16LE; } >"$reg"
  wine regedit /S "$(winpath "$reg")" >/dev/null 2>&1 </dev/null
  mkdir -p "$WINEPREFIX/drive_c/t"
  # The desktop stays for the whole run, as on Windows (the driver's
  # hold-desktop says why); the server's -k at teardown ends it.
  if [ -f "$DRIVER" ]; then
    setsid wine "$DRIVER" hold-desktop >/dev/null 2>&1 </dev/null &
  fi
}

wine_teardown() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  if [ -f "$SORVANI_WINE_STATE/xvfb.pid" ]; then
    kill "$(cat "$SORVANI_WINE_STATE/xvfb.pid")" 2>/dev/null || true
    rm -f "$SORVANI_WINE_STATE/xvfb.pid" "$SORVANI_WINE_STATE/display"
  fi
}

# The Windows path of a Linux path, without starting Wine: C:\... below the
# prefix's drive_c, Z:\... (Wine's drive for /) elsewhere.
winpath() {
  local p
  p=$(realpath -m "$1")
  case "$p" in
    "$(realpath -m "$WINEPREFIX/drive_c")"*) p=${p#"$(realpath -m "$WINEPREFIX/drive_c")"}; printf 'C:%s' "${p//\//\\}" ;;
    *) printf 'Z:%s' "${p//\//\\}" ;;
  esac
}

sjis_to_utf8() { iconv -f CP932 -t UTF-8; }
utf8_to_sjis() { iconv -f UTF-8 -t CP932; }

# case_dir NAME: a fresh folder C:\t\NAME with Sorvani.exe and the real
# UNLHA32.DLL; prints its Linux path.
case_dir() {
  local dir="$WINEPREFIX/drive_c/t/$1"
  # A test that stopped halfway may have left a folder immutable.
  [ -d "$dir" ] && chattr -R -i "$dir" 2>/dev/null
  rm -rf "$dir"
  mkdir -p "$dir"
  [ -f "$SORVANI_WIN_BUILD/Sorvani.exe" ] && cp "$SORVANI_WIN_BUILD/Sorvani.exe" "$dir/"
  cp "$SORVANI_WIN_BUILD/UNLHA32.DLL" "$dir/"
  printf '%s' "$dir"
}

# use_recorder DIR: puts the recording stand-in in front of the real library;
# commands are logged to DIR/UNLHA32.log and still reach the real archiver.
use_recorder() {
  mv "$1/UNLHA32.DLL" "$1/UNLHA32-REAL.DLL"
  cp "$SORVANI_WIN_BUILD/recorder/UNLHA32.DLL" "$1/UNLHA32.DLL"
}

# The recorded commands, in UTF-8, one per line, as they were sent: a call of
# Unlha as its command (logged in Shift-JIS), a call of UnlhaW as "UnlhaW "
# and its command (logged in UTF-8 already). The Shift-JIS lines go through
# iconv together, as one stream, so a log of many calls costs one conversion.
recorded_commands_raw() {
  [ -f "$1/UNLHA32.log" ] || return 1
  python3 -c '
import subprocess, sys
lines = open(sys.argv[1], "rb").read().split(b"\n")
if lines and lines[-1] == b"":
    lines.pop()
wide = [line.startswith(b"UnlhaW ") for line in lines]
ansi = b"".join(line + b"\n" for line, w in zip(lines, wide) if not w)
done = subprocess.run(["iconv", "-f", "CP932", "-t", "UTF-8"], input=ansi, stdout=subprocess.PIPE)
converted = iter(done.stdout.split(b"\n"))
out = sys.stdout.buffer
for line, w in zip(lines, wide):
    out.write((line if w else next(converted, b"")) + b"\n")
sys.exit(done.returncode)
' "$1/UNLHA32.log"
}

# The recorded commands with the job's own archive (~sorvani-*.lzh beside
# ARC_FILE, which the job writes and then puts in ARC_FILE's place) written as
# ARC_FILE of DIR's settings, quoted as the job quotes it: what the commands
# do to the archive, comparable across runs.
recorded_commands() {
  local arc
  arc=$([ -f "$1/Sorvani.ini" ] && read_settings "$1" | sed -n 's/^ARC_FILE=//p')
  recorded_commands_raw "$1" | python3 -c '
import re, sys
arc = sys.argv[1]
if not arc:
    sys.stdout.write(sys.stdin.read()); sys.exit()
folder = arc[:arc.rfind("\\") + 1]
job = re.compile(r"\"?" + re.escape(folder) + r"~sorvani-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+\.lzh\"?")
shown = "\"" + arc + "\"" if " " in arc else arc
for line in sys.stdin:
    sys.stdout.write(job.sub(lambda m: shown, line, count=1))
' "$arc"
}

# write_settings DIR ARC_FILE [AUTO_EXIT]: Sorvani.ini in Shift-JIS with CRLF.
write_settings() {
  {
    printf '[SETTING]\r\n'
    printf 'ARC_FILE=%s\r\n' "$2"
    [ $# -ge 3 ] && printf 'AUTO_EXIT=%s\r\n' "$3"
  } | utf8_to_sjis >"$1/Sorvani.ini"
}

# The settings file in UTF-8 with plain line ends.
read_settings() { sjis_to_utf8 <"$1/Sorvani.ini" | tr -d '\r'; }

# driver COMMAND ARGS...: the test driver inside the prefix. The driver's own
# failures return 1 with a message. Once, on a loaded machine, `window`
# returned at once with neither a message nor the window missing: wine had
# not run the driver; another time `ui-listw` printed nothing, once the list
# was known to be full. A command that only looks (DRIVER_QUESTIONS) is asked
# again once then, saying so; the others are not, since they act and a
# second time could act twice.
#
# Once, on a loaded machine, the program started by start_program ended with
# status 1 and no window and no message, before it could have acted: the
# first wait for the window after a start without arguments that finds the
# program gone says so with its status and starts it once more.
DRIVER_QUESTIONS=" window nowindow nomsgbox progress-absent ui-find ui-window ui-focused ui-list ui-listw lsw version "
driver() {
  local status ended
  wine "$DRIVER" "$@"
  status=$?
  if [ "$status" -gt 1 ] && [[ $DRIVER_QUESTIONS == *" $1 "* ]]; then
    echo "note: wine returned $status starting the driver; asking again" >&2
    wine "$DRIVER" "$@"
    status=$?
  fi
  if [ "$status" -ne 0 ] && [ "$1" = window ] && [ "${PROGRAM_FRESH:-0}" = 1 ] &&
     [ "${#PROGRAM_ARGS[@]}" -eq 0 ] && ! kill -0 "$PROGRAM_PID" 2>/dev/null; then
    wait "$PROGRAM_PID"
    ended=$?
    echo "note: the program ended with status $ended before its window appeared; starting it again" >&2
    launch_program
    wine "$DRIVER" "$@"
    status=$?
  fi
  [ "$1" = window ] && PROGRAM_FRESH=0
  return "$status"
}

# start_program DIR ARGS...: runs DIR\Sorvani.exe in the background from DIR;
# PROGRAM_PID is the wine process to wait for. SORVANI_PROGRAM_WRAP, when set,
# runs before wine (strace -f -o FILE, perf record -o FILE --) to look inside.
# The start is kept (folder, arguments, the UNLHA_* variables given with it)
# for the one start again that driver allows.
start_program() {
  PROGRAM_DIR=$1
  shift
  PROGRAM_ARGS=("$@")
  mapfile -t PROGRAM_ENV < <(env | grep '^UNLHA_')
  launch_program
}

launch_program() {
  PROGRAM_FRESH=1
  (cd "$PROGRAM_DIR" && exec env "${PROGRAM_ENV[@]}" ${SORVANI_PROGRAM_WRAP:-} wine "$PROGRAM_DIR/Sorvani.exe" \
    "${PROGRAM_ARGS[@]}") &
  PROGRAM_PID=$!
}

# wait_program [TIMEOUT_S]: the program's exit status, or 124 after a timeout
# (the program is then killed).
wait_program() {
  local timeout=${1:-60} waited=0
  while kill -0 "$PROGRAM_PID" 2>/dev/null; do
    if [ "$waited" -ge $((timeout * 10)) ]; then
      kill "$PROGRAM_PID" 2>/dev/null
      wine taskkill /f /im Sorvani.exe >/dev/null 2>&1
      wait "$PROGRAM_PID" 2>/dev/null
      return 124
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  wait "$PROGRAM_PID"
}

# Ends whatever Sorvani.exe is still running in the prefix.
stop_program() {
  wine taskkill /f /im Sorvani.exe >/dev/null 2>&1 || true
  [ -n "${PROGRAM_PID:-}" ] && wait "$PROGRAM_PID" 2>/dev/null
  return 0
}

screenshot() {
  mkdir -p "$SORVANI_SRC/build/screens"
  import -window root "$SORVANI_SRC/build/screens/$1.png"
}

# lhasa writes the stored Shift-JIS bytes as file names; rename them to UTF-8.
sjis_names_to_utf8() {
  python3 - "$1" <<'PY'
import os, sys
root = os.fsencode(sys.argv[1])
for folder, dirs, files in os.walk(root, topdown=False):
    for name in dirs + files:
        new = name.decode("cp932").encode("utf-8")
        if new != name:
            os.rename(os.path.join(folder, name), os.path.join(folder, new))
PY
}

# same_tree WHAT EXPECTED_DIR ARCHIVE: the archive extracted by lhasa (and by
# 7-Zip unless SKIP_7Z is set: it splits names at every 0x5C byte, so Shift-JIS
# names with 表 or ソ cannot be compared through it) equals the folder, byte for byte.
same_tree() {
  local what=$1 expected=$2 archive=$3 out
  out=$(mktemp -d)
  if ! (cd "$out" && mkdir l && cd l && lhasa xq "$archive" >/dev/null 2>&1); then
    fail "$what: lhasa cannot extract $archive"
  elif ! sjis_names_to_utf8 "$out/l"; then
    fail "$what: lhasa extracted names that are not Shift-JIS"
  elif ! diff -r "$expected" "$out/l" >/dev/null; then
    fail "$what: lhasa's extraction differs"; diff -r "$expected" "$out/l" | head -5 >&2
  else
    echo "ok: $what (lhasa)"
  fi
  if [ -z "${SKIP_7Z:-}" ]; then
    if ! 7zz x -y -o"$out/7" "$archive" >/dev/null 2>&1; then
      fail "$what: 7-Zip cannot extract $archive"
    elif ! diff -r "$expected" "$out/7" >/dev/null; then
      fail "$what: 7-Zip's extraction differs"; diff -r "$expected" "$out/7" | head -5 >&2
    else
      echo "ok: $what (7-Zip)"
    fi
  fi
  rm -rf "$out"
}

# The member names lhasa lists, one per line, sorted (folders end in /).
archive_names() { lhasa l "$1" | awk 'f && /^-+/ {exit} f {print substr($0, 52)} /^-+/ {f=1}' | sort; }

# Names outside code page 932 (0x44/0x45 beside stand-ins in 0x01/0x02) are
# read exactly only by libarchive; lhasa, 7-Zip and jlha read the stand-ins.

# The member paths bsdtar lists, exact, one per line, sorted (folders end in /).
exact_names() { bsdtar --options hdrcharset=CP932 -tf "$1" | LC_ALL=C sort; }

# The paths below DIR, in the form of exact_names.
tree_names() { (cd "$1" && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \)) | LC_ALL=C sort; }

# exact_tree WHAT EXPECTED_DIR ARCHIVE: bsdtar extracts exactly the folder:
# every name exact, every file's bytes.
exact_tree() {
  local what=$1 expected=$2 archive=$3 out
  out=$(mktemp -d)
  if ! bsdtar --options hdrcharset=CP932 -xf "$archive" -C "$out" 2>"$out.err"; then
    fail "$what: bsdtar cannot extract $archive: $(head -3 "$out.err")"
  elif ! diff -r "$expected" "$out" >/dev/null; then
    fail "$what: bsdtar's extraction differs"; diff -r "$expected" "$out" | head -8 >&2
  else
    echo "ok: $what (bsdtar, exact names)"
  fi
  rm -rf "$out" "$out.err"
}

# tested_clean WHAT ARCHIVE: lhasa, 7-Zip and jlha test every member clean.
# (jlha passed a stored member with a wrong CRC; standin_tree compares the
# bytes it extracts.)
tested_clean() {
  local what=$1 archive=$2 tool log
  log=$(mktemp)
  for tool in "lhasa t" "7zz t" "jlha t"; do
    if ! LC_ALL=C.UTF-8 $tool "$archive" >"$log" 2>&1 || grep -qiE 'error|fail|crc|broken' "$log"; then
      fail "$what: $tool reports a fault"; head -5 "$log" >&2
    else
      echo "ok: $what ($tool)"
    fi
  done
  rm -f "$log"
}

# standin_tree WHAT EXPECTED_DIR ARCHIVE: lhasa, 7-Zip and jlha each extract
# every file of the folder, byte for byte, under its stand-in (the rules are
# in lzh_names.py); the files' contents must differ.
standin_tree() {
  local what=$1 expected=$2 archive out
  archive=$(realpath "$3")
  out=$(mktemp -d)
  (cd "$out" && mkdir l && cd l && lhasa xq "$archive" >/dev/null 2>&1) || fail "$what: lhasa cannot extract"
  7zz x -y -o"$out/7" "$archive" >/dev/null 2>&1 || fail "$what: 7-Zip cannot extract"
  (mkdir -p "$out/j" && cd "$out/j" && LC_ALL=C.UTF-8 jlha xy "$archive" >/dev/null 2>&1) || fail "$what: jlha cannot extract"
  python3 "$SORVANI_SRC/tests/wine/lzh_names.py" standins "$what" "$expected" "$out" || FAILURES=$((FAILURES + 1))
  rm -rf "$out"
}

# lzh_headers ARCHIVE: per member, its extended header types, a tab and its
# stored path ("00 01 44 02 45 40 41<TAB>폴더é/表.txt"); lzh_misplaced ARCHIVE:
# the members whose 0x44/0x45 are missing, superfluous or before their
# 0x01/0x02 (nothing when all are right). See lzh_names.py.
lzh_headers() { python3 "$SORVANI_SRC/tests/wine/lzh_names.py" headers "$1"; }
lzh_misplaced() { python3 "$SORVANI_SRC/tests/wine/lzh_names.py" misplaced "$1"; }

# many_files DIR WINDIR COUNT: COUNT small files with long names in DIR;
# MANY_ARGS holds their Windows paths, in order.
many_files() {
  local i name
  MANY_ARGS=()
  for i in $(seq 1 "$3"); do
    name="file_number_$(printf '%03d' "$i")_of_many.txt"
    printf 'content %d\r\n' "$i" >"$1/$name"
    MANY_ARGS+=("$2\\$name")
  done
}

FAILURES=0
fail() { echo "FAIL: $*" >&2; FAILURES=$((FAILURES + 1)); }
check_eq() { # check_eq WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    fail "$1: expected [$2], got [$3]"
  else
    echo "ok: $1"
  fi
}
# Ends a test script: non-zero when any check failed.
finish() {
  stop_program
  if [ "$FAILURES" -ne 0 ]; then
    echo "$FAILURES check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -e
  case "${1:-}" in
    setup) wine_setup ;;
    teardown) wine_teardown ;;
    *) echo "usage: lib.sh setup|teardown" >&2; exit 2 ;;
  esac
fi
