#!/usr/bin/env bash
# Files of one name from different folders: the command-line run names them
# below the folder that holds them all, and the archive keeps every one. From
# two drives, where no folder holds both, the later file is refused by name.
source "$(dirname "$0")/lib.sh"

# A\same.txt and B\same.txt with different contents, and a folder beside
# them: one call with their common folder as base, and each file read back
# with its own contents.
D=$(case_dir same_names)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/in/A/Sub/Empty" "$D/in/B"
printf 'first same\r\n' >"$D/in/A/same.txt"
printf 'second same, longer\r\n' >"$D/in/B/same.txt"
printf 'deep\r\n' >"$D/in/A/Sub/deep.txt"
write_settings "$D" "$W\\arc.lzh"
start_program "$D" "$W\\in\\A\\same.txt" "$W\\in\\B\\same.txt" "$W\\in\\A\\Sub"
box=$(driver anybox | sjis_to_utf8 | tr -d '\r' | head -1)
wait_program; check_eq "exit status" 0 $?
check_eq "report" "情報" "$box"
check_eq "members below the common folder" \
  "a -rxa1 $W\\arc.lzh  $W\\in\\  A\\same.txt B\\same.txt A\\Sub\\*.*" "$(recorded_commands "$D")"
check_eq "archive members" "$(printf '%s\n' A/Sub/ A/Sub/Empty/ A/Sub/deep.txt A/same.txt B/same.txt | sort)" \
  "$(archive_names "$D/arc.lzh")"
same_tree "two files of one name" "$D/in" "$D/arc.lzh"

# One file on C:, one of the same name on Z: (Wine's drive for /): two bases,
# and the second would replace the first. The run fails and names both, and
# sends nothing: there was no archive, and there is none.
D=$(case_dir same_names_drives)
W=$(winpath "$D")
Z="$SORVANI_WINE_STATE/same_names_z"
rm -rf "$Z"
mkdir -p "$D/in" "$Z"
printf 'on drive C\r\n' >"$D/in/same.txt"
printf 'on drive Z\r\n' >"$Z/same.txt"
ZW=$(winpath "$Z")
case "$ZW" in Z:*) ;; *) fail "the second folder is not on drive Z: $ZW" ;; esac
write_settings "$D" "$W\\arc.lzh"
start_program "$D" "$W\\in\\same.txt" "$ZW\\same.txt"
box=$(driver anybox | sjis_to_utf8 | tr -d '\r')
wait_program; check_eq "exit status" 1 $?
check_eq "error box" "エラー" "$(head -1 <<<"$box")"
case "$box" in
  *"同じ名前で格納されるため圧縮していません: $ZW\\same.txt ($W\\in\\same.txt と同じ名前)"*) echo "ok: both files named" ;;
  *) fail "both files named: $box" ;;
esac
[ -e "$D/arc.lzh" ] && fail "an archive was left"
check_eq "no file of the job left" "" "$(ls "$D" | grep '^~sorvani-')"
rm -rf "$Z"

finish
