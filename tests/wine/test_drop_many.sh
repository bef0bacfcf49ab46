#!/usr/bin/env bash
# A drop of thousands of paths (more than a command line holds, so the driver
# reads them from a file): the list shows every path once in the system's
# string order (lstrcmpA, which tells case, hyphens and kana apart otherwise
# than byte order does), and the archive holds every file once, byte for byte.
source "$(dirname "$0")/lib.sh"

COUNT=2500

D=$(case_dir drop_many)
W=$(winpath "$D")
mkdir -p "$D/in"
# Names whose lstrcmpA order differs from their byte order: upper and lower
# case, a hyphen and an apostrophe (ignored at first by the word sort), digits,
# full- and half-width kana, and kanji whose second byte is a backslash.
python3 - "$D/in" "$COUNT" <<'PY'
import os, sys
folder, count = sys.argv[1], int(sys.argv[2])
stems = ["alpha", "Alpha", "al-pha", "ALPHA_", "beta", "Beta", "b'eta", "ベータ", "ｶﾞﾝﾏ", "ガンマ",
         "10_", "9_", "_x", "x_", "表示", "ソフト"]
for i in range(count):
    name = "%s%04d.txt" % (stems[i % len(stems)], (i * 7919) % count)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(b"content %d\r\n" % i)
PY
check_eq "fixture files" "$COUNT" "$(find "$D/in" -type f | wc -l)"
# The paths in a shuffled order, as a shell might hand them over.
(cd "$D/in" && find . -type f -printf '%f\n') | shuf |
  while IFS= read -r name; do printf '%s\\in\\%s\r\n' "$W" "$name"; done | utf8_to_sjis >"$D/paths.txt"

write_settings "$D" "$W\\arc.lzh" OFF
start_program "$D"
driver window || fail "no window"
driver drop-file "$W\\paths.txt" >/dev/null || fail "drop not delivered"
# The job ends when its window goes (it appears: thousands of files take
# longer than half a second).
driver job-watch "$W\\UNLHA32.log" 60000 >"$D/watch.txt" 2>&1 &
watcher=$!

listed() { driver ui-send SysListView32 '*' 0x1004 0 0 | tr -d '\r'; }  # LVM_GETITEMCOUNT
n=0
until [ "$(listed)" = "$COUNT" ]; do
  n=$((n + 1)); [ "$n" -ge 300 ] && break
  sleep 0.1
done
# The list is read while the job runs: the program answers meanwhile.
order=$(driver ui-list-order "$W\\paths.txt" | tr -d '\r')
check_eq "every path listed" "count=$COUNT" "$(grep '^count=' <<<"$order")"
check_eq "the list holds exactly the dropped paths" "same-paths=1" "$(grep '^same-paths=' <<<"$order")"
check_eq "listed in lstrcmpA order" "in-order=1" "$(grep '^in-order=' <<<"$order")"
grep '^first-disorder=' <<<"$order" | sjis_to_utf8 >&2
check_eq "the fixture's lstrcmpA order is not its byte order" "byte-order-differs=1" \
  "$(grep '^byte-order-differs=' <<<"$order")"

wait "$watcher" || fail "no job window"
check_eq "one job window for the whole job" "windows=1" "$(tr -d '\r' <"$D/watch.txt" | grep '^windows=')"
driver nomsgbox エラー 500 || fail "the drop showed an error"

names=$(archive_names "$D/arc.lzh" | sjis_to_utf8)
check_eq "every file archived" "$COUNT" "$(wc -l <<<"$names")"
check_eq "no file archived twice" "" "$(uniq -d <<<"$names")"
SKIP_7Z=1 same_tree "the archive holds the files byte for byte" "$D/in" "$D/arc.lzh"

driver close
wait_program; check_eq "exit status after close" 0 $?

finish
