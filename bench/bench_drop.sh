#!/usr/bin/env bash
# Drop benchmark: Sorvani.exe under Wine archiving dropped files, against the
# same folder dropped whole and against jlha natively on the same files.
#
#   bash bench/bench_drop.sh          (make bench-drop builds first)
#   bash bench/bench_drop.sh large    a user-scale drop instead: 3,000 files of
#                                     100 KB (300 MB) as files and as their
#                                     folder, against jlha, gzip -6 and 7zz;
#                                     then the many-files series below
#   bash bench/bench_drop.sh many     the many-files series alone: 2,000,
#                                     25,000 and 100,000 small text files in
#                                     folders of 1,000, dropped as files
#   bash bench/bench_drop.sh names    10,000 text files whose names code page
#                                     932 lacks (stand-ins and exact names in
#                                     the archive) against the same files
#                                     under plain names (short, and as long
#                                     as the others), dropped as files and
#                                     as their folder
#
# Data, cut from the corpus (CORPUS, default ../shared/corpus), lands under
# build/bench-drop/data and is made once:
#   files50k/    2,000 files of 50 KB
#   small2k_2k/  2,000 files of 2 KB
#   small2k_10k/ 10,000 files of 2 KB
#   text_2k/, text_25k/, text_100k/  folders of 1,000 text files of 1 to 3 KB
#                (d000/t000.txt ...), cut from the corpus's text files
# ROUNDS (default 3) rounds each run every measure once; ratios are taken
# within a round and the medians reported, so that one slow moment of a
# shared machine decides nothing.
# Each Sorvani run starts the program with AUTO_EXIT "ON", drops the paths
# (as a file of paths through the test driver, which waits for the program to
# end) and times from the drop to the end of the process; the process's peak
# resident memory is read from /proc (VmHWM). Every archive is tested with
# lhasa. One run with the recording stand-in in front of the library splits
# the files drop into the time before the first call and the calls.
#
# Targets: files <= 1.25 x folder, files <= 1.0 x jlha, 10,000 files <= 6 x
# 2,000, peak < 64 MiB. Nothing here fails on a missed target: it reports.
set -euo pipefail

SRC=$(cd "$(dirname "$0")/.." && pwd)
CORPUS=${CORPUS:-$SRC/../shared/corpus}
WORK=$SRC/build/bench-drop
DATA=$WORK/data
export SORVANI_SRC=$SRC
export SORVANI_WIN_BUILD=${SORVANI_WIN_BUILD:-$SRC/build/win}
# A prefix and display of its own, so a test run elsewhere is not disturbed.
export SORVANI_WINE_STATE=$WORK/wine
source "$SRC/tests/wine/lib.sh"

for tool in lhasa jlha python3; do
  command -v "$tool" >/dev/null || { echo "bench-drop: $tool is missing (make setup)" >&2; exit 1; }
done
[ -f "$SORVANI_WIN_BUILD/Sorvani.exe" ] || { echo "bench-drop: build the Windows tree first (make build-win)" >&2; exit 1; }

make_files() { # make_files FOLDER COUNT SIZE SEED
  [ -f "$1/.complete" ] && return 0
  rm -rf "$1"
  mkdir -p "$1"
  python3 - "$CORPUS" "$@" <<'PY'
import os, sys
corpus, folder, count, size, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
blob = b"".join(open(os.path.join(corpus, n), "rb").read() for n in sorted(os.listdir(corpus))
                if os.path.isfile(os.path.join(corpus, n)))
span = len(blob) - size
for i in range(count):
    at = (i * 7919 + seed) * 104729 % span
    with open(os.path.join(folder, "f%05d.dat" % i), "wb") as f:
        f.write(blob[at:at + size])
PY
  touch "$1/.complete"
}

make_text_files() { # make_text_files FOLDER COUNT SEED: folders of 1,000 text files
  [ -f "$1/.complete" ] && return 0
  rm -rf "$1"
  mkdir -p "$1"
  python3 - "$CORPUS" "$@" <<'PY'
import os, sys
corpus, folder, count, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
blob = b"".join(open(os.path.join(corpus, n), "rb").read() for n in sorted(os.listdir(corpus))
                if n.endswith(".txt"))
for i in range(count):
    sub = os.path.join(folder, "d%03d" % (i // 1000))
    if i % 1000 == 0:
        os.mkdir(sub)
    size = 1024 + (i * 7919 + seed) % 2048
    at = (i * 7919 + seed) * 104729 % (len(blob) - size)
    with open(os.path.join(sub, "t%03d.txt" % (i % 1000)), "wb") as f:
        f.write(blob[at:at + size])
PY
  touch "$1/.complete"
}

renamed_tree() { # renamed_tree FROM TO FOLDER_SUFFIX FILE_SUFFIX: a copy of a text tree
  [ -f "$2/.complete" ] && return 0
  rm -rf "$2"
  mkdir -p "$2"
  local d f
  for d in "$1"/d*/; do
    d=$(basename "$d")
    mkdir -p "$2/$d$3"
    for f in "$1/$d"/*.txt; do
      f=$(basename "$f" .txt)
      cp "$1/$d/$f.txt" "$2/$d$3/$f$4.txt"
    done
  done
  touch "$2/.complete"
}

echo "bench-drop: making the data under $DATA" >&2
if [ "${1:-}" = names ]; then
  make_text_files "$DATA/text_10k" 10000 8
  # The same tree under names 932 lacks (folders d000 폴더é, files t000
  # café〜.txt), and under plain names exactly as long in code page 932
  # (d000 folder, t000 cafe-ww.txt): the commands then hold as few members
  # as the names', so the second tells what the names cost from what their
  # length costs.
  renamed_tree "$DATA/text_10k" "$DATA/names_10k" " 폴더é" " café〜"
  renamed_tree "$DATA/text_10k" "$DATA/long_10k" " folder" " cafe-ww"
elif [ "${1:-}" = large ] || [ "${1:-}" = many ]; then
  if [ "${1:-}" = large ]; then make_files "$DATA/files100k" 3000 102400 7; fi
  make_text_files "$DATA/text_2k" 2000 5
  make_text_files "$DATA/text_25k" 25000 6
  make_text_files "$DATA/text_100k" 100000 7
else
  make_files "$DATA/files50k" 2000 51200 1
  make_files "$DATA/small2k_2k" 2000 2048 2
  make_files "$DATA/small2k_10k" 10000 2048 3
fi

wine_setup >/dev/null 2>&1
trap 'stop_program; wine_teardown >/dev/null 2>&1' EXIT

# A file of Windows paths (Shift-JIS, CRLF): every file of a folder, or the
# folder itself.
paths_of_files() {
  local folder
  folder=$(winpath "$1")
  find "$1" -maxdepth 1 -type f -name 'f*.dat' -printf '%f\n' | sort | while IFS= read -r f; do printf '%s\\%s\r\n' "$folder" "$f"; done
}
# Every file of a folder's subfolders, as a selection of files across folders.
paths_of_nested_files() {
  local folder
  folder=$(winpath "$1")
  (cd "$1" && find . -mindepth 2 -maxdepth 2 -type f -name '*.txt' | sed 's|^\./||' | sort) |
    while IFS= read -r f; do printf '%s\\%s\r\n' "$folder" "${f//\//\\}"; done
}
paths_of_folder() { printf '%s\r\n' "$(winpath "$1")"; }

# run_sorvani NAME PATHFILE [recorder]: prints "MS PEAK_KIB"; the archive is
# $WORK/out/NAME.lzh.
run_sorvani() {
  local name=$1 list=$2 dir="$WORK/run/$1" archive="$WORK/out/$1.lzh" peak=0 ms
  rm -rf "$dir"
  mkdir -p "$dir" "$WORK/out"
  rm -f "$archive"
  cp "$SORVANI_WIN_BUILD/Sorvani.exe" "$SORVANI_WIN_BUILD/UNLHA32.DLL" "$dir/"
  if [ "${3:-}" = recorder ]; then
    mv "$dir/UNLHA32.DLL" "$dir/UNLHA32-REAL.DLL"
    cp "$SORVANI_WIN_BUILD/recorder/UNLHA32.DLL" "$dir/"
  fi
  write_settings "$dir" "$(winpath "$archive")" ON
  UNLHA_RECORD_TICKS=$(winpath "$dir/ticks.txt") start_program "$dir"
  driver window >/dev/null
  driver drop-file "$(winpath "$list")" wait 3600000 >"$dir/drop.txt" &
  local dropper=$! key value pause
  # The peak is watched with the shell's own built-ins: a process started
  # every few milliseconds (awk, sleep) took a tenth of this 2-core machine
  # from the job being measured. A pipe nobody writes makes read -t a sleep.
  exec {pause}<> <(:)
  while kill -0 "$PROGRAM_PID" 2>/dev/null; do
    while read -r key value _; do
      [ "$key" = VmHWM: ] && [ "$value" -gt "$peak" ] && peak=$value
    done <"/proc/$PROGRAM_PID/status" 2>/dev/null || true
    read -r -t 0.1 -u "$pause" _ || true
  done
  exec {pause}<&-
  wait "$dropper"
  wait "$PROGRAM_PID" || true
  ms=$(tr -d '\r' <"$dir/drop.txt" | sed -n 's/^ms=//p')
  if ! lhasa t "$archive" >/dev/null 2>&1; then
    echo "bench-drop: $name: lhasa does not accept $archive" >&2
    exit 1
  fi
  echo "$ms $peak"
}

run_jlha() { # run_jlha NAME FOLDER: prints MS
  local archive="$WORK/out/$1.lzh" start end
  rm -f "$archive"
  start=$(date +%s%N)
  (cd "$2" && jlha aq "$archive" f*.dat >/dev/null)
  end=$(date +%s%N)
  lhasa t "$archive" >/dev/null 2>&1 || { echo "bench-drop: lhasa does not accept jlha's $archive" >&2; exit 1; }
  echo $(((end - start) / 1000000))
}

mkdir -p "$WORK/lists"

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ms_of() { local s; s=$(date +%s%N); "$@" >/dev/null; echo $((($(date +%s%N) - s) / 1000000)); }

# The many-files series: the time per file must not grow with the drop.
# MANY_SETS picks some of 2k 25k 100k (all three by default).
many_files() {
  local n ms peak count members
  local -A many_ms=()
  echo "bench-drop: text files in folders of 1,000, dropped as files: ${MANY_SETS:-2k 25k 100k}" >&2
  echo "many files dropped as files (text files of 1 to 3 KB, folders of 1,000; drop to end of process)"
  for n in ${MANY_SETS:-2k 25k 100k}; do
    paths_of_nested_files "$DATA/text_$n" | utf8_to_sjis >"$WORK/lists/text_$n.txt"
    count=$(wc -l <"$WORK/lists/text_$n.txt")
    read -r ms peak < <(run_sorvani "text_$n" "$WORK/lists/text_$n.txt")
    members=$(lhasa l "$WORK/out/text_$n.lzh" | grep -c 't[0-9]*\.txt' || true)
    many_ms[$n]=$ms
    printf '  %6d files  %7d ms  %.3f ms a file  peak %s MiB  (%d members)\n' "$count" "$ms" \
      "$(awk -v a="$ms" -v b="$count" 'BEGIN { print a / b }')" "$(mib "$peak")" "$members"
  done
  if [ -n "${many_ms[100k]:-}" ] && [ -n "${many_ms[25k]:-}" ]; then
    echo "  100,000 / 25,000  $(ratio "${many_ms[100k]}" "${many_ms[25k]}") (target <= 4.4)"
  fi
  if [ -n "${many_ms[100k]:-}" ] && [ -n "${many_ms[2k]:-}" ]; then
    echo "  per file, 100,000 / 2,000  $(ratio "$((many_ms[100k] / 50))" "${many_ms[2k]}") (target <= 1.0)"
  fi
  # MANY_TRACE=1: the last set once more through the recording stand-in,
  # timing each tenth of its calls inside the library and between calls (the
  # program's share): a cost growing with the archive shows as a rising row,
  # whatever the load of the machine does to the totals.
  if [ -n "${MANY_TRACE:-}" ]; then
    run_sorvani "text_${n}_traced" "$WORK/lists/text_$n.txt" recorder >/dev/null
    echo "  $n through the stand-in, by tenths of the calls: ms in calls / ms between calls"
    awk '{ s[NR] = $1; e[NR] = $2 } END {
      for (t = 0; t < 10; t++) {
        inside = 0; between = 0
        for (i = int(t * NR / 10) + 1; i <= int((t + 1) * NR / 10); i++) {
          inside += e[i] - s[i]
          if (i < NR) between += s[i + 1] - e[i]
        }
        printf "    calls to %5d: %6d / %5d\n", int((t + 1) * NR / 10), inside, between
      }
    }' "$WORK/run/text_${n}_traced/ticks.txt"
  fi
}

if [ "${1:-}" = many ]; then
  many_files
  exit 0
fi

# Names outside 932 go through the wide entry, get stand-ins unique in the
# archive and exact names beside them: this shows what that costs a drop of
# many files, against the same files under short plain names and under plain
# names of the same length in code page 932 (a command holds 260 bytes, so
# longer names mean more calls). The lists are UTF-8 (after a byte order
# mark), dropped as the shell drops, in UTF-16.
if [ "${1:-}" = names ]; then
  wide_list() { printf '\xEF\xBB\xBF'; cat; }
  paths_of_nested_files "$DATA/text_10k" | wide_list >"$WORK/lists/plain_10k.txt"
  paths_of_nested_files "$DATA/names_10k" | wide_list >"$WORK/lists/names_10k.txt"
  paths_of_nested_files "$DATA/long_10k" | wide_list >"$WORK/lists/long_10k.txt"
  paths_of_folder "$DATA/text_10k" | wide_list >"$WORK/lists/plain_10k_folder.txt"
  paths_of_folder "$DATA/names_10k" | wide_list >"$WORK/lists/names_10k_folder.txt"
  echo "10,000 text files in folders of 1,000 (drop to end of process)"
  for run in plain_10k long_10k names_10k plain_10k_folder names_10k_folder; do
    read -r ms peak < <(run_sorvani "$run" "$WORK/lists/$run.txt")
    members=$(bsdtar --options hdrcharset=CP932 -tf "$WORK/out/$run.lzh" | grep -c '\.txt$' || true)
    printf '  %-17s %7d ms  peak %s MiB  (%d files in the archive)\n' "$run" "$ms" "$(mib "$peak")" "$members"
  done
  exit 0
fi

if [ "${1:-}" = large ]; then
  paths_of_files "$DATA/files100k" | utf8_to_sjis >"$WORK/lists/files100k.txt"
  paths_of_folder "$DATA/files100k" | utf8_to_sjis >"$WORK/lists/folder100k.txt"
  echo "bench-drop: 3,000 files of 100 KB dropped as files, then as their folder" >&2
  read -r files_ms files_peak < <(run_sorvani files100k "$WORK/lists/files100k.txt")
  read -r folder_ms folder_peak < <(run_sorvani folder100k "$WORK/lists/folder100k.txt")
  echo "bench-drop: the peers natively" >&2
  jlha_ms=$(run_jlha jlha100k "$DATA/files100k")
  gzip_ms=$(cd "$DATA/files100k" && ms_of sh -c 'cat f*.dat | gzip -6')
  rm -f "$WORK/out/7z100k.7z"
  sz_ms=$(cd "$DATA/files100k" && ms_of 7zz a -bd -mx=5 "$WORK/out/7z100k.7z" f*.dat)
  echo "user-scale drop: 3,000 files of 100 KB (300 MB)"
  echo "  as files          $files_ms ms, peak $(mib "$files_peak") MiB, $(stat -c %s "$WORK/out/files100k.lzh") bytes"
  echo "  folder whole      $folder_ms ms, peak $(mib "$folder_peak") MiB"
  echo "  files / folder    $(ratio "$files_ms" "$folder_ms")"
  echo "  jlha a (native)   $jlha_ms ms, $(stat -c %s "$WORK/out/jlha100k.lzh") bytes; files / jlha $(ratio "$files_ms" "$jlha_ms")"
  echo "  gzip -6 (native, one stream)  $gzip_ms ms"
  echo "  7zz a -mx=5 (native)          $sz_ms ms"
  many_files
  exit 0
fi
paths_of_files "$DATA/files50k" | utf8_to_sjis >"$WORK/lists/files50k.txt"
paths_of_folder "$DATA/files50k" | utf8_to_sjis >"$WORK/lists/folder50k.txt"
paths_of_files "$DATA/small2k_2k" | utf8_to_sjis >"$WORK/lists/small2k_2k.txt"
paths_of_files "$DATA/small2k_10k" | utf8_to_sjis >"$WORK/lists/small2k_10k.txt"

# The machine is shared: a neighbour's load can slow one run by a sixth.
# Each round runs every measure once, side by side, and a ratio is taken
# within its round; the figures reported are the medians over the rounds.
ROUNDS=${ROUNDS:-3}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
highest() { printf '%s\n' "$@" | sort -n | tail -1; }
files_ms=() folder_ms=() jlha_ms=() small2k_ms=() small10k_ms=()
files_peak=() folder_peak=() small2k_peak=() small10k_peak=()
by_folder=() by_jlha=() small_ratio=()
for ((round = 1; round <= ROUNDS; round++)); do
  echo "bench-drop: round $round of $ROUNDS: 2,000 files of 50 KB as files, as their folder, by jlha; 2,000 and 10,000 files of 2 KB" >&2
  read -r ms peak < <(run_sorvani files50k "$WORK/lists/files50k.txt")
  files_ms+=("$ms") files_peak+=("$peak")
  read -r ms peak < <(run_sorvani folder50k "$WORK/lists/folder50k.txt")
  folder_ms+=("$ms") folder_peak+=("$peak")
  jlha_ms+=("$(run_jlha jlha50k "$DATA/files50k")")
  read -r ms peak < <(run_sorvani small2k_2k "$WORK/lists/small2k_2k.txt")
  small2k_ms+=("$ms") small2k_peak+=("$peak")
  read -r ms peak < <(run_sorvani small2k_10k "$WORK/lists/small2k_10k.txt")
  small10k_ms+=("$ms") small10k_peak+=("$peak")
  i=$((round - 1))
  by_folder+=("$(ratio "${files_ms[i]}" "${folder_ms[i]}")")
  by_jlha+=("$(ratio "${files_ms[i]}" "${jlha_ms[i]}")")
  small_ratio+=("$(ratio "${small10k_ms[i]}" "${small2k_ms[i]}")")
done
echo "bench-drop: 2,000 files of 50 KB through the recording stand-in" >&2
read -r traced_ms _ < <(run_sorvani traced50k "$WORK/lists/files50k.txt" recorder)

# Before the first call: from the drop to the start of call 1, on the same
# clock (GetTickCount64) in the driver and the stand-in.
drop_tick=$(tr -d '\r' <"$WORK/run/traced50k/drop.txt" | sed -n 's/^tick=//p')
first_call=$(head -1 "$WORK/run/traced50k/ticks.txt" | cut -d' ' -f1)
last_end=$(tail -1 "$WORK/run/traced50k/ticks.txt" | cut -d' ' -f2)
calls=$(wc -l <"$WORK/run/traced50k/ticks.txt")

cat <<EOF
drop of 2,000 files of 50 KB (Sorvani under Wine, drop to end of process; medians of $ROUNDS rounds)
  as files          $(median "${files_ms[@]}") ms   (rounds: ${files_ms[*]})
  folder whole      $(median "${folder_ms[@]}") ms   (rounds: ${folder_ms[*]})
  jlha a (native)   $(median "${jlha_ms[@]}") ms   (rounds: ${jlha_ms[*]})
  files / folder    $(median "${by_folder[@]}") (target <= 1.25; rounds: ${by_folder[*]})
  files / jlha      $(median "${by_jlha[@]}") (target <= 1.0; rounds: ${by_jlha[*]})
  through the stand-in: $((first_call - drop_tick)) ms before the first of $calls calls,
                        $((last_end - first_call)) ms from the first call to the end of the last, $traced_ms ms in all
drop of files of 2 KB
  2,000 files       $(median "${small2k_ms[@]}") ms   (rounds: ${small2k_ms[*]})
  10,000 files      $(median "${small10k_ms[@]}") ms   (rounds: ${small10k_ms[*]})
  10,000 / 2,000    $(median "${small_ratio[@]}") (target <= 6; rounds: ${small_ratio[*]})
peak memory of Sorvani.exe (VmHWM, Wine's own share included; highest of the rounds)
  files 50 KB $(mib "$(highest "${files_peak[@]}")") MiB, folder $(mib "$(highest "${folder_peak[@]}")") MiB, 2,000 x 2 KB $(mib "$(highest "${small2k_peak[@]}")") MiB, 10,000 x 2 KB $(mib "$(highest "${small10k_peak[@]}")") MiB
  highest           $(mib "$(highest "${files_peak[@]}" "${folder_peak[@]}" "${small2k_peak[@]}" "${small10k_peak[@]}")") MiB (target < 64)
EOF
