#!/usr/bin/env bash
# Every failure Unlha can meet under Wine: its code, a message naming the
# culprit, the previous archive byte for byte, and no temporary file behind.
source "$(dirname "$0")/lib.sh"

dir=$(case_dir unlha_errors)
W=$(winpath "$dir")
mkdir -p "$dir/Work" "$dir/Out"
echo "a" >"$dir/Work/a.txt"
echo "b" >"$dir/Work/b.txt"
echo "Dear diary" >"$dir/Out/diary.lzh"

unlha() { driver unlha "$1" | sjis_to_utf8 | tr -d '\r'; }
same_archive() { check_eq "$1: archive unchanged" "$before" "$(md5sum <"$dir/Out/arc.lzh")"; }
no_temporary() { check_eq "$1: no temporary" "" "$(ls "$dir/Out" | grep '\.tmp$')"; }

out=$(unlha "a -x $W\\Out\\arc.lzh $W\\Work\\ a.txt")
check_eq "setup" "rc=0" "$(echo "$out" | head -1)"
before=$(md5sum <"$dir/Out/arc.lzh")

# A file held open without sharing by another program.
out=$(driver unlha-locked "$W\\Work\\b.txt" "a -x $W\\Out\\arc.lzh $W\\Work\\ b.txt" | sjis_to_utf8 | tr -d '\r')
check_eq "locked file code" "rc=3" "$(echo "$out" | head -1)"
check_eq "locked file named" "1" "$(echo "$out" | tail -1 | grep -c 'b\.txt')"
same_archive "locked file"
no_temporary "locked file"

check() { # check WHAT COMMAND CODE NAMED
  local out
  out=$(unlha "$2")
  check_eq "$1: code" "rc=$3" "$(echo "$out" | head -1)"
  check_eq "$1: message names $4" "1" "$(echo "$out" | sed -n 2p | grep -cF -- "$4")"
  same_archive "$1"
  no_temporary "$1"
}
check "missing member" "a -x $W\\Out\\arc.lzh $W\\Work\\ a.txt nothere.txt" 2 "nothere.txt"
check "unknown switch" "a -q $W\\Out\\arc.lzh $W\\Work\\ a.txt" 1 "-q"
check "no member" "a -x $W\\Out\\arc.lzh $W\\Work\\" 1 "ファイル"
check "missing folder" "a -x $W\\Nowhere\\arc.lzh $W\\Work\\ a.txt" 5 "Nowhere"

out=$(unlha "a -x $W\\Out\\diary.lzh $W\\Work\\ a.txt")
check_eq "not an archive: code" "rc=7" "$(echo "$out" | head -1)"
check_eq "not an archive: untouched" "Dear diary" "$(cat "$dir/Out/diary.lzh")"

# A read-only archive cannot be replaced.
wine cmd /c attrib +r "$W\\Out\\arc.lzh" >/dev/null 2>&1
out=$(unlha "a -x $W\\Out\\arc.lzh $W\\Work\\ b.txt")
check_eq "read-only archive: code" "rc=4" "$(echo "$out" | head -1)"
same_archive "read-only archive"
no_temporary "read-only archive"
wine cmd /c attrib -r "$W\\Out\\arc.lzh" >/dev/null 2>&1

# A folder nobody may write to. Wine runs as root here, which ignores write
# permissions; the immutable attribute stops even root from creating the
# temporary file. Replacing a.txt needs that file; adding alone would append
# to the archive in place.
if chattr +i "$dir/Out" 2>/dev/null; then
  out=$(unlha "a -x $W\\Out\\arc.lzh $W\\Work\\ a.txt b.txt")
  chattr -i "$dir/Out"
  check_eq "read-only folder: code" "rc=4" "$(echo "$out" | head -1)"
  check_eq "read-only folder: message names the archive" "1" "$(echo "$out" | sed -n 2p | grep -c 'arc\.lzh')"
  same_archive "read-only folder"
  no_temporary "read-only folder"
else
  echo "skipped: read-only folder (chattr +i is not available on this file system)"
fi

# An archive that cannot be written in place: the append falls back to the
# rewrite, whose rename is refused as well.
if chattr +i "$dir/Out/arc.lzh" 2>/dev/null; then
  out=$(unlha "a -x $W\\Out\\arc.lzh $W\\Work\\ b.txt")
  chattr -i "$dir/Out/arc.lzh"
  check_eq "immutable archive: code" "rc=4" "$(echo "$out" | head -1)"
  same_archive "immutable archive"
  no_temporary "immutable archive"
else
  echo "skipped: immutable archive (chattr +i is not available on this file system)"
fi

finish
