#!/usr/bin/env bash
# A user-scale tree of small files: Debian's C header tree (/usr/include,
# symbolic links followed: about 8,500 files averaging 15 KB) archived by
# Sorvani.exe under Wine, named on its command line and dropped as a folder,
# against `jlha a` natively on the same tree, side by side in one run; then
# every archive read back by lhasa, 7-Zip, jlha and bsdtar and compared with
# the tree byte for byte (diff -r).
#
#   bash bench/header_tree.sh           (build the Windows tree first)
#   ROUNDS=3 bash bench/header_tree.sh  rounds of all three runs (default 2)
#   TREE=/some/folder bash bench/header_tree.sh   another tree to copy
#   TRACE=calls   also one drop through the recording stand-in: how long the
#                 program takes before the library's first call
#   TRACE=strace  also one command-line run under strace -f -c (system calls
#                 by count)
#
# The tree is copied once to build/bench-header/data/include. Times: jlha
# from its start to its end; the command line from starting wine to the end
# of the process (the report box is pressed as soon as it shows); the drop
# from the drop to the end of the process (AUTO_EXIT "ON"), as the test
# driver measures it. Beside each wall time, the CPU time (user + system):
# for Sorvani its process's and the wine server's together (the server's
# share shown apart), which a shared machine disturbs much less than wall
# time. The machine is shared, so only ratios within a round mean much: each
# round runs all three, one after the other, and prints the load average
# before it. Target: both wall ratios <= 1.0. Nothing here fails on a missed
# target; a reader that disagrees with the tree fails the run.
set -euo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
WORK=$SRC/build/bench-header
DATA=$WORK/data
TREE=${TREE:-/usr/include}
export SORVANI_SRC=$SRC
export SORVANI_WIN_BUILD=${SORVANI_WIN_BUILD:-$SRC/build/win}
# A prefix and display of its own, so a test run elsewhere is not disturbed.
export SORVANI_WINE_STATE=$WORK/wine
source "$SRC/tests/wine/lib.sh"

for tool in lhasa jlha 7zz bsdtar; do
  command -v "$tool" >/dev/null || { echo "header-tree: $tool is missing (make setup)" >&2; exit 1; }
done
[ -f "$SORVANI_WIN_BUILD/Sorvani.exe" ] || { echo "header-tree: build the Windows tree first (make build-win)" >&2; exit 1; }

if [ ! -f "$DATA/.complete" ]; then
  echo "header-tree: copying $TREE to $DATA/include (links followed)" >&2
  rm -rf "$DATA"
  mkdir -p "$DATA"
  cp -rL "$TREE" "$DATA/include"
  touch "$DATA/.complete"
fi
FILES=$(find "$DATA/include" -type f | wc -l)
BYTES=$(find "$DATA/include" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')

wine_setup >/dev/null 2>&1
trap 'stop_program; wine_teardown >/dev/null 2>&1' EXIT
mkdir -p "$WORK/out" "$WORK/lists"
printf '%s\r\n' "$(winpath "$DATA/include")" | utf8_to_sjis >"$WORK/lists/folder.txt"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# CPU time (user + system, ms) of this prefix's wine server so far: much of
# what Wine costs a program is spent there, outside the program's process.
server_cpu_ms() {
  local pid tick
  tick=$(getconf CLK_TCK)
  for pid in $(pgrep -x 'wineserver|wineserver64'); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      awk -v t="$tick" '{ sub(/^.*\) /, ""); print int(($12 + $13) * 1000 / t) }' "/proc/$pid/stat"
      return
    fi
  done
  echo 0
}
# cpu_of FILE: user + system ms that /usr/bin/time wrote as "U,S".
cpu_of() { awk -F, '{ printf "%d", ($1 + $2) * 1000 }' "$1"; }

# fresh_run NAME [recorder]: a folder with the program and its settings;
# prints it.
fresh_run() {
  local dir="$WORK/run/$1"
  rm -rf "$dir" "$WORK/out/$1.lzh"
  mkdir -p "$dir"
  cp "$SORVANI_WIN_BUILD/Sorvani.exe" "$SORVANI_WIN_BUILD/UNLHA32.DLL" "$dir/"
  [ "${2:-}" = recorder ] && use_recorder "$dir"
  write_settings "$dir" "$(winpath "$WORK/out/$1.lzh")" ON
  printf '%s' "$dir"
}

run_jlha() { # prints "MS CPU_MS"
  local archive="$WORK/out/jlha.lzh" start
  rm -f "$archive"
  start=$(now_ms)
  (cd "$DATA" && /usr/bin/time -o "$WORK/jlha.cpu" -f %U,%S jlha aq "$archive" include >/dev/null)
  echo $(($(now_ms) - start)) "$(cpu_of "$WORK/jlha.cpu")"
}

# Each Sorvani run prints "MS CPU_MS SERVER_MS": CPU of the program's
# process and the wine server together, then the server's share.
run_command_line() { # run_command_line NAME
  local dir start box status server
  dir=$(fresh_run "$1")
  server=$(server_cpu_ms)
  start=$(now_ms)
  SORVANI_PROGRAM_WRAP=${SORVANI_PROGRAM_WRAP:-"/usr/bin/time -o $dir/cpu -f %U,%S"} \
    start_program "$dir" "$(winpath "$DATA/include")"
  box=$(driver msgbox 情報 3600000 | sjis_to_utf8 | tr -d '\r')
  wait_program 3600 && status=0 || status=$?
  local ms=$(($(now_ms) - start))
  if [ "$status" -ne 0 ]; then
    echo "header-tree: the command-line run ended with $status: $box" >&2
    exit 1
  fi
  server=$(($(server_cpu_ms) - server))
  echo "$ms" "$(($(cpu_of "$dir/cpu" 2>/dev/null || echo 0) + server))" "$server"
}

run_drop() { # run_drop NAME [recorder]
  local dir ms server status
  dir=$(fresh_run "$1" "${2:-}")
  UNLHA_RECORD_TICKS=$(winpath "$dir/ticks.txt") SORVANI_PROGRAM_WRAP="/usr/bin/time -o $dir/cpu -f %U,%S" \
    start_program "$dir"
  driver window >/dev/null
  server=$(server_cpu_ms)
  driver drop-file "$(winpath "$WORK/lists/folder.txt")" wait 3600000 >"$dir/drop.txt"
  wait "$PROGRAM_PID" && status=0 || status=$?
  ms=$(tr -d '\r' <"$dir/drop.txt" | sed -n 's/^ms=//p')
  [ -n "$ms" ] || { echo "header-tree: the drop did not end: $(cat "$dir/drop.txt")" >&2; exit 1; }
  # Read back below compares what there is; this says why there is none.
  [ "$status" -eq 0 ] && [ -f "$WORK/out/$1.lzh" ] ||
    echo "header-tree: the drop ended with status $status, archive $([ -f "$WORK/out/$1.lzh" ] && echo present || echo missing)" >&2
  server=$(($(server_cpu_ms) - server))
  echo "$ms" "$(($(cpu_of "$dir/cpu") + server))" "$server"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# read_back WHAT ARCHIVE: each reader extracts the archive; the include
# folder it makes must equal the tree.
READ_FAILURES=0
read_back() {
  local what=$1 archive=$2 out reader
  out=$(mktemp -d -p "$WORK")
  mkdir "$out/lhasa" "$out/7zz" "$out/jlha" "$out/bsdtar"
  (cd "$out/lhasa" && lhasa xq "$archive") >/dev/null 2>&1 || true
  7zz x -y -o"$out/7zz" "$archive" >/dev/null 2>&1 || true
  (cd "$out/jlha" && LC_ALL=C.UTF-8 jlha xqy "$archive") >/dev/null 2>&1 || true
  bsdtar -xf "$archive" -C "$out/bsdtar" >/dev/null 2>&1 || true
  for reader in lhasa 7zz jlha bsdtar; do
    if diff -r "$DATA/include" "$out/$reader/include" >"$out/diff" 2>&1; then
      echo "  $what: $reader reads every file back exactly"
    else
      echo "  $what: $reader DIFFERS: $(head -3 "$out/diff" | tr '\n' ' ')"
      READ_FAILURES=$((READ_FAILURES + 1))
    fi
  done
  rm -rf "$out"
}

ROUNDS=${ROUNDS:-2}
echo "header tree: $FILES files, $BYTES bytes, copied from $TREE"
for ((round = 1; round <= ROUNDS; round++)); do
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  echo "header-tree: round $round of $ROUNDS (load $load)" >&2
  read -r jlha_ms jlha_cpu < <(run_jlha)
  read -r cli_ms cli_cpu cli_server < <(run_command_line cli)
  read -r drop_ms drop_cpu drop_server < <(run_drop drop)
  printf 'round %d (load average %s)          wall              CPU (user + system)\n' "$round" "$load"
  printf '  jlha a (native)          %7d ms            %7d ms\n' "$jlha_ms" "$jlha_cpu"
  printf '  Sorvani, command line    %7d ms  %s x jlha  %7d ms  %s x jlha  (wine server %d ms)\n' "$cli_ms" \
    "$(ratio "$cli_ms" "$jlha_ms")" "$cli_cpu" "$(ratio "$cli_cpu" "$jlha_cpu")" "$cli_server"
  printf '  Sorvani, folder dropped  %7d ms  %s x jlha  %7d ms  %s x jlha  (wine server %d ms)\n' "$drop_ms" \
    "$(ratio "$drop_ms" "$jlha_ms")" "$drop_cpu" "$(ratio "$drop_cpu" "$jlha_cpu")" "$drop_server"
done
if [ "$ROUNDS" -gt 0 ]; then
  printf 'sizes: jlha %d, command line %d, drop %d bytes\n' "$(stat -c %s "$WORK/out/jlha.lzh")" \
    "$(stat -c %s "$WORK/out/cli.lzh")" "$(stat -c %s "$WORK/out/drop.lzh")"

  echo "header-tree: reading the archives back" >&2
  echo "read back (diff -r against the tree)"
  read_back "command line" "$WORK/out/cli.lzh"
  read_back "drop" "$WORK/out/drop.lzh"
fi

if [ "${TRACE:-}" = calls ]; then
  # The drop once more through the recording stand-in, which notes the tick
  # at the start and end of each call: the wait before the first call is
  # the program's own (the plan and whatever else precedes the library).
  echo "header-tree: one drop through the recording stand-in" >&2
  read -r ms _ < <(run_drop traced recorder)
  drop_tick=$(tr -d '\r' <"$WORK/run/traced/drop.txt" | sed -n 's/^tick=//p')
  first_call=$(head -1 "$WORK/run/traced/ticks.txt" | cut -d' ' -f1)
  last_end=$(tail -1 "$WORK/run/traced/ticks.txt" | cut -d' ' -f2)
  echo "drop through the stand-in: $ms ms in all, $((first_call - drop_tick)) ms before the first of" \
    "$(wc -l <"$WORK/run/traced/ticks.txt") calls, $((last_end - first_call)) ms from its start to the end of the last"
fi
if [ "${TRACE:-}" = strace ]; then
  echo "header-tree: one command-line run under strace -f -c" >&2
  SORVANI_PROGRAM_WRAP="strace -f -c -o $WORK/strace.txt" run_command_line traced >/dev/null
  echo "system calls of a command-line run (strace -f -c, the busiest 15)"
  head -22 "$WORK/strace.txt" | tail -17
fi
[ "$READ_FAILURES" -eq 0 ] || exit 1
