#!/bin/bash
# Time of large drops under Wine: a command-line run of Sorvani.exe with many
# files, which the program sends to the library as many calls of Unlha (about
# twenty short names fit one call's 260 characters), all adding to one archive.
# Each call used to copy the whole archive so far; now a call that replaces
# nothing appends in place, and the archive cache spares it the scan. Then
# ten calls adding 100 small files each to an archive that starts empty, and
# one that starts with a large member.
#
#   bench/large_drop.sh [UNLHA32.DLL]
#
# Measures the DLL given (default: build/win's) beside build/win's Sorvani.exe;
# starts and ends its own Wine server and X display (tests/wine/lib.sh), so
# run it while no Wine test runs. Every archive is tested with lhasa first.
# lib.sh is written for plain bash: no pipefail.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
export SORVANI_SRC=$root
bash "$root/tests/wine/lib.sh" setup
trap 'bash "$root/tests/wine/lib.sh" teardown' EXIT
# shellcheck source=../tests/wine/lib.sh
source "$root/tests/wine/lib.sh"
dll=$(realpath "${1:-$SORVANI_WIN_BUILD/UNLHA32.DLL}")

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# drop NAME BIG_MB SMALL: a run (in C:\t\bench_NAME) with a BIG_MB MiB file of random bytes (0 for
# none) followed by SMALL files of about 1 KiB.
drop() {
  local name=$1 big=$2 small=$3 d w i start ms args=()
  d=$(case_dir "bench_$name")
  w=$(winpath "$d")
  cp "$dll" "$d/UNLHA32.DLL"
  use_recorder "$d"
  mkdir -p "$d/in"
  if [ "$big" -gt 0 ]; then
    head -c $((big * 1048576)) /dev/urandom >"$d/in/big.bin"
    args+=("$w\\in\\big.bin")
  fi
  for i in $(seq -w 1 "$small"); do
    seq "$((10#$i))" $((10#$i + 200)) >"$d/in/f$i.txt"
    args+=("$w\\in\\f$i.txt")
  done
  write_settings "$d" "$w\\arc.lzh"
  start=$(now_ms)
  start_program "$d" "${args[@]}"
  driver msgbox 情報 600000 >/dev/null
  ms=$(($(now_ms) - start))
  wait_program 60
  lhasa t "$d/arc.lzh" >/dev/null
  printf '%5d MiB + %4d small files  %4d calls  %7d ms  archive %d bytes\n' "$big" "$small" \
    "$(recorded_commands "$d" | wc -l)" "$ms" "$(stat -c %s "$d/arc.lzh")"
  rm -rf "$d"
}

# calls BIG_MB: one call puts a BIG_MB MiB file of random bytes (stored) in
# an archive, untimed; then ten calls through the test driver add 100 small
# files each, timed together. Each driver call is a process of its own; the
# start of Wine costs the same for every DLL.
calls() {
  local big=$1 d w i c start ms names
  d=$(case_dir bench_calls)
  w=$(winpath "$d")
  cp "$dll" "$d/UNLHA32.DLL"
  mkdir -p "$d/in"
  head -c $((big * 1048576)) /dev/urandom >"$d/in/big.bin"
  for i in $(seq 1000 1999); do seq "$i" $((i + 200)) >"$d/in/f$i.txt"; done
  UNLHA_DLL="$w\\UNLHA32.DLL" driver unlha "a -rxa1 $w\\arc.lzh $w\\in\\ big.bin" >/dev/null
  start=$(now_ms)
  for c in $(seq 10 19); do
    names=$(printf ' f%d.txt' $(seq "${c}00" "${c}99"))
    UNLHA_DLL="$w\\UNLHA32.DLL" driver unlha "a -rxa1 $w\\arc.lzh $w\\in\\$names" >/dev/null
  done
  ms=$(($(now_ms) - start))
  lhasa t "$d/arc.lzh" >/dev/null
  printf '10 calls x 100 small files after %4d MiB  %7d ms  archive %d bytes\n' "$big" "$ms" \
    "$(stat -c %s "$d/arc.lzh")"
  rm -rf "$d"
}

echo "DLL: $dll"
# The program's command line (32,767 characters) takes about 900 such paths.
drop small 0 800
calls 0
calls 100
