#!/usr/bin/env bash
# Drops on the files page: the list, the archiver's commands (recorded) and
# the archive itself (read back with lhasa), the auto-exit setting, and drop
# acceptance following the page in front.
source "$(dirname "$0")/lib.sh"

list() { driver ui-list | sjis_to_utf8 | tr -d '\r'; }
# until_true SECONDS CMD...: polls until CMD succeeds.
until_true() {
  local limit=$(($1 * 10)) n=0
  shift
  until "$@"; do
    n=$((n + 1)); [ "$n" -ge "$limit" ] && return 1
    sleep 0.1
  done
}
calls_are() { [ "$(recorded_commands_raw "$1" | wc -l)" -ge "$2" ]; }
listed_count() { [ "$(driver ui-list | wc -l)" -eq "$1" ]; }

# Three files dropped in an unsorted order: the list sorted by text, one call
# with the members relative to the folder of the first listed path, and an
# archive with exactly those members.
D=$(case_dir drop_three)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/in"
printf 'a' >"$D/in/a.txt"; printf 'bb' >"$D/in/b b.txt"; printf 'ccc' >"$D/in/c.txt"
write_settings "$D" "$W\\arc.lzh" OFF
start_program "$D"
driver window || fail "no window"
driver drop "$W\\in\\c.txt" "$W\\in\\a.txt" "$W\\in\\b b.txt"
until_true 30 calls_are "$D" 1 || fail "no archiver call after the drop"
until_true 10 listed_count 3 || fail "the list does not hold three paths"
check_eq "list sorted by text" "$W\\in\\a.txt
$W\\in\\b b.txt
$W\\in\\c.txt" "$(list)"
check_eq "list visible, hint covered" "1" "$(driver ui-find SysListView32 '*' | cut -d' ' -f5)"
check_eq "one call, members relative to the first listed path's folder" \
  "a -rxa1 $W\\arc.lzh  $W\\in\\  a.txt \"b b.txt\" c.txt" "$(recorded_commands "$D")"
driver nomsgbox エラー 300 || fail "a drop that worked showed an error"
check_eq "archive members" "a.txt
b b.txt
c.txt" "$(archive_names "$D/arc.lzh")"
sleep 0.3
screenshot files_page_after_drop

# A second drop replaces the list and the archive.
: >"$D/UNLHA32.log"
driver drop "$W\\in\\c.txt"
until_true 30 calls_are "$D" 1 || fail "no archiver call after the second drop"
until_true 10 listed_count 1 || fail "the list does not hold one path"
check_eq "second drop: only its path listed" "$W\\in\\c.txt" "$(list)"
check_eq "second drop: only its member archived" "c.txt" "$(archive_names "$D/arc.lzh")"
driver window 500 || fail "OFF ended the program"
driver close
wait_program; check_eq "exit status after close" 0 $?

# A folder: listed as dropped, archived as Folder\*.* with its whole tree.
D=$(case_dir drop_folder)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/in/Old.Files/sub"
printf 'x' >"$D/in/Old.Files/x.txt"; printf 'y' >"$D/in/Old.Files/sub/y.txt"
write_settings "$D" "$W\\arc.lzh" ON
start_program "$D"
driver window || fail "no window"
driver drop "$W\\in\\Old.Files"
wait_program; check_eq "ON: the program ends after the drop with status 0" 0 $?
check_eq "folder member" "a -rxa1 $W\\arc.lzh  $W\\in\\  Old.Files\\*.*" "$(recorded_commands "$D")"
mkdir -p "$D/expect/Old.Files/sub"
printf 'x' >"$D/expect/Old.Files/x.txt"; printf 'y' >"$D/expect/Old.Files/sub/y.txt"
same_tree "the folder's whole tree, archive complete when the program ended" "$D/expect" "$D/arc.lzh"

# Auto-exit other than exactly ON keeps the window: OFF and on.
for value in OFF on; do
  D=$(case_dir "drop_autoexit_$value")
  W=$(winpath "$D")
  printf 'a' >"$D/a.txt"
  write_settings "$D" "$W\\arc.lzh" "$value"
  start_program "$D"
  driver window || fail "no window"
  driver drop "$W\\a.txt"
  until_true 30 test -f "$D/arc.lzh" || fail "AUTO_EXIT=$value: no archive"
  driver window 1000 || fail "AUTO_EXIT=$value ended the program"
  check_eq "AUTO_EXIT=$value: archive" "a.txt" "$(archive_names "$D/arc.lzh")"
  driver close
  wait_program; check_eq "AUTO_EXIT=$value: exit status after close" 0 $?
done

# Drop acceptance follows the page in front: off on the settings page, on
# again with the files page.
D=$(case_dir drop_acceptance)
W=$(winpath "$D")
write_settings "$D" "$W\\arc.lzh" OFF
start_program "$D"
driver window || fail "no window"
accepts() { driver ui-window | tr -d '\r' | grep '^acceptfiles='; }
check_eq "files page accepts drops" "acceptfiles=1" "$(accepts)"
driver ui-tab 1
check_eq "settings page refuses drops" "acceptfiles=0" "$(accepts)"
driver ui-tab 0
check_eq "files page accepts drops again" "acceptfiles=1" "$(accepts)"
driver close
wait_program

# The archiver fails: the error box with its message; with ON the program
# still ends, after the box.
D=$(case_dir drop_archiver_fails)
use_recorder "$D"
rm "$D/UNLHA32-REAL.DLL"
W=$(winpath "$D")
printf 'a' >"$D/a.txt"
write_settings "$D" "$W\\arc.lzh" ON
UNLHA_RECORD_RESULTS=4 start_program "$D"
driver window || fail "no window"
driver drop "$W\\a.txt"
check_eq "error box after a failed drop" "圧縮ファイル $W\\arc.lzhを作成できませんでした。
記録用エラー 4" "$(driver msgbox エラー | sjis_to_utf8 | tr -d '\r')"
wait_program; check_eq "ON after a failure: status 0" 0 $?

# No archive configured: the files page picked by hand, then a drop: the
# error box, and no archiver call.
D=$(case_dir drop_no_archive)
use_recorder "$D"
W=$(winpath "$D")
printf 'a' >"$D/a.txt"
start_program "$D"
driver window || fail "no window"
driver ui-tab 0
driver drop "$W\\a.txt"
box=$(driver msgbox エラー | sjis_to_utf8 | tr -d '\r')
check_eq "error box without an archive" "圧縮ファイル を作成できませんでした。" "$(head -1 <<<"$box")"
check_eq "no archiver call without an archive" "" "$(recorded_commands "$D")"
driver close
wait_program

# An ANSI drop block (from an older program) carries '?' for each character
# its code page lacked (caf€é.txt as caf??.txt), which would act as a
# wildcard: reported, nothing archived, the old archive left as it was. (A
# Unicode drop carries every name exactly: test_unicode_names.sh.)
D=$(case_dir drop_unrepresentable)
use_recorder "$D"
W=$(winpath "$D")
printf 'a' >"$D/a.txt"; printf 'b' >"$D/ab.txt"; printf 'x' >"$D/caf€é.txt"
printf 'old' >"$D/arc.lzh"
write_settings "$D" "$W\\arc.lzh" OFF
start_program "$D"
driver window || fail "no window"
driver drop "$W\\a.txt" "$W\\caf??.txt"
box=$(driver msgbox エラー | sjis_to_utf8 | tr -d '\r')
check_eq "unrepresentable path reported" "$W\\caf??.txt" "$(tail -1 <<<"$box")"
check_eq "nothing archived" "" "$(recorded_commands "$D")"
check_eq "old archive kept" "old" "$(cat "$D/arc.lzh")"
driver close
wait_program

# A path longer than 260 bytes arrives whole in the list, and is reported
# rather than cut.
D=$(case_dir drop_long_path)
use_recorder "$D"
W=$(winpath "$D")
deep="$D"; wdeep="$W"
for i in 1 2 3 4 5 6; do
  part="folder_number_${i}_with_a_rather_long_name_xxxxxxxxxx"
  deep="$deep/$part"; wdeep="$wdeep\\$part"
done
mkdir -p "$deep"; printf 'l' >"$deep/long.txt"
write_settings "$D" "$W\\arc.lzh" OFF
start_program "$D"
driver window || fail "no window"
driver drop "$wdeep\\long.txt"
box=$(driver msgbox エラー | sjis_to_utf8 | tr -d '\r')
[ -n "$box" ] || fail "no error box for a path too long to archive"
check_eq "long path listed whole (${#wdeep} + 9 bytes)" "$wdeep\\long.txt" "$(list)"
driver close
wait_program

finish
