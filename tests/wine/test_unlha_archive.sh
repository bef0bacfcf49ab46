#!/usr/bin/env bash
# UNLHA32.DLL called through Unlha under Wine with real files: batches into
# one archive, replacement, wildcards and recursion, hidden files, Japanese
# names and an empty folder; every archive checked with lhasa and 7-Zip.
source "$(dirname "$0")/lib.sh"

dir=$(case_dir unlha_archive)
W=$(winpath "$dir")
mkdir -p "$dir/Work/Docs/Sub" "$dir/Work/Docs/Empty" "$dir/Work/資料/ソフト" "$dir/Out"
echo "first a" >"$dir/Work/a.txt"
echo "blanks" >"$dir/Work/My File.txt"
seq 1 50000 >"$dir/Work/Docs/Sub/numbers.txt"
echo "hidden" >"$dir/Work/Docs/.hidden.txt"   # Wine reports dot files as hidden
echo "表" >"$dir/Work/表.txt"
echo "ソフト" >"$dir/Work/資料/ソフト/表.txt"

sjis() { printf '%s' "$1" | utf8_to_sjis; }
unlha() { driver unlha "$1" | sjis_to_utf8 | tr -d '\r'; }
# What lhasa extracts from an archive: folders end in '/', names in UTF-8
# (lhasa's listing shows '?' for every non-ASCII byte; its files keep them).
names() {
  local t
  t=$(mktemp -d)
  (cd "$t" && lhasa x "$1" >/dev/null 2>&1 && find . -mindepth 1 \( -type d -printf '%P/\n' -o -printf '%P\n' \)) |
    iconv -f CP932 -t UTF-8 | LC_ALL=C sort | tr '\n' ' '
  rm -rf "$t"
}

out=$(unlha "a -rxa1 $W\\Out\\arc.lzh  $W\\Work\\ a.txt \"My File.txt\" Docs\\*.*")
check_eq "first batch" "rc=0" "$(echo "$out" | head -1)"
inode=$(stat -c %i "$dir/Out/arc.lzh")
keep=$(($(stat -c %s "$dir/Out/arc.lzh") - 1))  # all but the end marker
first=$(head -c "$keep" "$dir/Out/arc.lzh" | md5sum)
# Leftovers of killed calls for this archive go; a running call's temporary
# file (held open without delete sharing, here by the driver) stays.
printf 'killed' >"$dir/Out/arc.lzh.unlha-dead.tmp"
printf 'running' >"$dir/Out/arc.lzh.unlha-live.tmp"
out=$(driver unlha-locked "$W\\Out\\arc.lzh.unlha-live.tmp" "a -rxa1 $W\\Out\\arc.lzh  $W\\Work\\ 表.txt 資料\\*.*" |
  sjis_to_utf8 | tr -d '\r')
check_eq "second batch" "rc=0" "$(echo "$out" | head -1)"
check_eq "leftover removed, running call's kept" "arc.lzh.unlha-live.tmp" "$(ls "$dir/Out" | grep '\.tmp$')"
rm -f "$dir/Out/arc.lzh.unlha-live.tmp"
# Nothing was replaced: the new members went into the archive itself, after
# the old ones, which are untouched.
check_eq "appended in place" "$inode" "$(stat -c %i "$dir/Out/arc.lzh")"
check_eq "old members untouched" "$first" "$(head -c "$keep" "$dir/Out/arc.lzh" | md5sum)"
check_eq "batches make one archive" \
  "Docs/ Docs/.hidden.txt Docs/Empty/ Docs/Sub/ Docs/Sub/numbers.txt My File.txt a.txt 表.txt 資料/ 資料/ソフト/ 資料/ソフト/表.txt " \
  "$(names "$dir/Out/arc.lzh")"

echo "second a, longer than the first" >"$dir/Work/a.txt"
out=$(unlha "a -rxa1 $W\\Out\\arc.lzh  $W\\Work\\ a.txt")
check_eq "replacement" "rc=0" "$(echo "$out" | head -1)"
check_eq "a replacement rewrites the archive" "different" \
  "$([ "$(stat -c %i "$dir/Out/arc.lzh")" != "$inode" ] && echo different)"
check_eq "replacement keeps one member" "11" "$(lhasa l "$dir/Out/arc.lzh" | grep -c '^\[WinNT\]')"

x="$dir/x"
mkdir -p "$x" && (cd "$x" && lhasa x "$dir/Out/arc.lzh" >/dev/null)
check_eq "lhasa test" "0" "$(lhasa t "$dir/Out/arc.lzh" >/dev/null 2>&1; echo $?)"
check_eq "7-Zip test" "0" "$(7zz t "$dir/Out/arc.lzh" >/dev/null 2>&1; echo $?)"
check_eq "replaced contents" "second a, longer than the first" "$(cat "$x/a.txt")"
check_eq "blank name" "blanks" "$(cat "$x/My File.txt")"
check_eq "many lines" "$(seq 1 50000 | md5sum)" "$(md5sum <"$x/Docs/Sub/numbers.txt")"
check_eq "hidden file with -a1" "hidden" "$(cat "$x/Docs/.hidden.txt")"
check_eq "empty folder" "yes" "$([ -d "$x/Docs/Empty" ] && echo yes)"
check_eq "Japanese name" "表" "$(cat "$x/$(sjis 表).txt")"
check_eq "Japanese folders" "ソフト" "$(cat "$x/$(sjis 資料)/$(sjis ソフト)/$(sjis 表).txt")"

out=$(unlha "a -rx $W\\Out\\plain.lzh $W\\Work\\ Docs\\*.*")
check_eq "without -a1" "Docs/ Docs/Empty/ Docs/Sub/ Docs/Sub/numbers.txt " "$(names "$dir/Out/plain.lzh")"

out=$(unlha "a -rx $W\\Out\\txt.lzh $W\\Work\\ *.txt")
check_eq "wildcard below the base" "Docs/ Docs/Sub/ Docs/Sub/numbers.txt My File.txt a.txt 表.txt 資料/ 資料/ソフト/ 資料/ソフト/表.txt " "$(names "$dir/Out/txt.lzh")"

# The archive inside the folder being packed is not packed into itself.
out=$(unlha "a -rxa1 $W\\Work\\Docs\\self.lzh $W\\Work\\ Docs\\*.*")
out=$(unlha "a -rxa1 $W\\Work\\Docs\\self.lzh $W\\Work\\ Docs\\*.*")
check_eq "never itself" "0" "$(names "$dir/Work/Docs/self.lzh" | grep -c self)"
check_eq "no temporary left" "" "$(ls "$dir/Out" "$dir/Work/Docs" | grep '\.tmp$')"

finish
