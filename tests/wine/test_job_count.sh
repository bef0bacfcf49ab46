#!/usr/bin/env bash
# The job window's count of folders dropped whole: the total it shows is every
# member below them (the folders themselves, subfolders, names that differ
# only in case, a file past 260 characters), the bar never goes back, and the
# archive holds them all. A job of several calls is counted by the program
# while the first call already runs; a job of one call by the library, whose
# first report carries the count. A drop whose call ends at once still ends
# cleanly while a big tree is being counted.
source "$(dirname "$0")/lib.sh"

# tree DIR: folders, case twins and a deep file.
tree() {
  local deep="$1" i
  mkdir -p "$1/sub/SUB2" "$1/Sub3"
  for i in $(seq 1 12); do printf 'file %d\r\n' "$i" >"$1/sub/f$i.txt"; done
  printf 'lower\r\n' >"$1/a.txt"
  printf 'UPPER, another length\r\n' >"$1/A.txt"
  printf 'deeper\r\n' >"$1/sub/SUB2/d.txt"
  for i in $(seq 1 6); do deep="$deep/folder_name_of_forty_characters_number_$i"; done
  mkdir -p "$deep"
  printf 'deep\r\n' >"$deep/deep.txt"
}

# check_watch DIR MEMBERS WATCH NAMES: what the window showed and what was
# archived.
check_watch() {
  local texts
  texts=$(sed -n "s/^texts=//p" <<<"$3")
  check_eq "the window's total is every member below the folders" "/ $2 個" \
    "$(grep -o "/ [0-9]* 個" <<<"$texts")"
  check_eq "the bar never goes back" "bar-back=0" "$(grep '^bar-back=' <<<"$3")"
  check_eq "every member archived" "$4" "$(exact_names "$1/arc.lzh")"
}

# Two folders whose names do not fit one command: a call each, counted by the
# program. The first call waits four seconds (reporting as it goes, without members)
# before the real library runs: the window shows by then, and the count (a
# few listings, made beside the call) is in, even on a busy machine.
D=$(case_dir job_count)
use_recorder "$D"
W=$(winpath "$D")
tree "$D/in/Tree"
second=$(printf 'Tree2_%0200d' 0)
tree "$D/in2/$second"
members=$(($(find "$D/in/Tree" | wc -l) + $(find "$D/in2/$second" | wc -l)))
write_settings "$D" "$W\\arc.lzh" ON
UNLHA_RECORD_DELAY_MS=4000 start_program "$D"
driver window >/dev/null || fail "no window"
driver drop "$W\\in\\Tree" "$W\\in2\\$second" || fail "drop not delivered"
watch=$(driver job-watch "$W\\UNLHA32.log" 30000 | sjis_to_utf8 | tr -d '\r')
wait_program; check_eq "exit status" 0 $?
check_eq "two calls" 2 "$(recorded_commands "$D" | wc -l)"
# Stored below the folder both come from.
check_watch "$D" "$members" "$watch" "$( (tree_names "$D/in" | sed 's|^|in/|'
  tree_names "$D/in2" | sed 's|^|in2/|') | LC_ALL=C sort)"

# One folder: one call, counted by the library before it packs. A large file
# keeps the call going long enough for the window to show the count.
D=$(case_dir job_count_one_call)
use_recorder "$D"
W=$(winpath "$D")
tree "$D/in/Tree"
for i in $(seq 1 200); do cat "$SORVANI_SRC"/unlha32/core/*.cpp; done | head -c 40000000 >"$D/in/Tree/sub/large.txt"
members=$(find "$D/in/Tree" | wc -l)
write_settings "$D" "$W\\arc.lzh" ON
start_program "$D"
driver window >/dev/null || fail "no window"
driver drop "$W\\in\\Tree" || fail "drop not delivered"
watch=$(driver job-watch "$W\\UNLHA32.log" 60000 | sjis_to_utf8 | tr -d '\r')
wait_program 60; check_eq "exit status" 0 $?
check_eq "one call" 1 "$(recorded_commands "$D" | wc -l)"
check_watch "$D" "$members" "$watch" "$(tree_names "$D/in")"

# The count of a big tree is left when the job ends first: the call fails at
# once, the error is reported, and the program ends without waiting for it.
D=$(case_dir job_count_failed)
use_recorder "$D"
rm "$D/UNLHA32-REAL.DLL"
W=$(winpath "$D")
mkdir -p "$D/in/Big"
(cd "$D/in/Big" && for d in $(seq 1 40); do mkdir "d$d" && (cd "d$d" && touch $(seq -f 'f%g.txt' 1 200)); done)
write_settings "$D" "$W\\arc.lzh"
UNLHA_RECORD_RESULTS=9 start_program "$D" "$W\\in\\Big"
driver msgbox エラー 30000 >/dev/null || fail "no error box for the failed call"
wait_program 30; check_eq "exit status after the failed call" 1 $?
[ -e "$D/arc.lzh" ] && fail "an archive was left behind"

finish
