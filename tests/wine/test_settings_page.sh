#!/usr/bin/env bash
# The settings page: the name field following the directory list, the page
# filled from the settings file when picked, OK, and the failures the user
# sees (a stored folder that is missing, a settings file that is read-only).
source "$(dirname "$0")/lib.sh"

edit_text() { driver ui-find Edit '*' | sjis_to_utf8 | tr -d '\r' | cut -d' ' -f7-; }
exit_ticked() { driver ui-find Button 圧縮後は、このプログラムを終了する。 | tr -d '\r' | cut -d' ' -f6; }
label_text() { driver ui-find Static "$1" | sjis_to_utf8 | tr -d '\r' | cut -d' ' -f7-; }
# wait_edit EXPECTED: polls until the name field shows it (the list moves on
# a posted key), then returns what it shows.
wait_edit() {
  local n=0 text
  while [ $n -lt 50 ]; do
    text=$(edit_text); [ "$text" = "$1" ] && break
    sleep 0.1; n=$((n + 1))
  done
  printf '%s' "$text"
}

# The name field follows the directory list: a plain folder (Enter), a
# folder whose last character's second byte is a backslash (double click),
# the drive's root, and back down.
D=$(case_dir settings_follow)
W=$(winpath "$D")
mkdir -p "$D/Work/Out" "$D/資料表" "$D/ソ"
start_program "$D"
driver window || fail "no window"
check_eq "name from the starting folder" "$W\\ArcFile.lzh" "$(edit_text)"
driver ui-dirlist Work
check_eq "a plain folder" "$W\\Work\\ArcFile.lzh" "$(wait_edit "$W\\Work\\ArcFile.lzh")"
check_eq "the list's label follows" "$W\\Work" "$(label_text "$W\\Work")"
driver ui-dirlist Out dblclick
check_eq "a subfolder by double click" "$W\\Work\\Out\\ArcFile.lzh" "$(wait_edit "$W\\Work\\Out\\ArcFile.lzh")"
sleep 0.3
screenshot settings_page_after_folder_change
driver ui-dirlist settings_follow
check_eq "an ancestor" "$W\\ArcFile.lzh" "$(wait_edit "$W\\ArcFile.lzh")"
driver ui-dirlist 資料表 dblclick
check_eq "a folder ending in 表 keeps it" "$W\\資料表\\ArcFile.lzh" "$(wait_edit "$W\\資料表\\ArcFile.lzh")"
driver ui-dirlist settings_follow
wait_edit "$W\\ArcFile.lzh" >/dev/null
driver ui-dirlist ソ
check_eq "a folder named ソ keeps it" "$W\\ソ\\ArcFile.lzh" "$(wait_edit "$W\\ソ\\ArcFile.lzh")"
driver ui-dirlist 'C:\'
check_eq "the drive's root" "C:\\ArcFile.lzh" "$(wait_edit "C:\\ArcFile.lzh")"
driver close
wait_program; check_eq "exit status after close" 0 $?
[ -f "$D/Sorvani.ini" ] && fail "closing wrote settings"

# Picking the page fills it from the settings file: a stored archive moves
# the list to its folder and proposes that folder's ArcFile.lzh; an archive
# in the root of a drive whose root the list already shows keeps its name.
D=$(case_dir settings_fill)
W=$(winpath "$D")
mkdir -p "$D/Data"
write_settings "$D" "$W\\Data\\Mine.lzh" ON
start_program "$D"
driver window || fail "no window"
driver ui-tab 1
check_eq "folder of the stored archive" "$W\\Data\\ArcFile.lzh" "$(edit_text)"
check_eq "ON ticks the exit box" "1" "$(exit_ticked)"
write_settings "$D" 'C:\Mine.lzh' on
driver ui-tab 0; driver ui-tab 1
check_eq "root archive, list not yet at the root" 'C:\ArcFile.lzh' "$(edit_text)"
check_eq "any value but OFF ticks the exit box" "1" "$(exit_ticked)"
write_settings "$D" 'C:\Mine.lzh'
driver ui-tab 0; driver ui-tab 1
check_eq "root archive, list at the root: the stored name stays" 'C:\Mine.lzh' "$(edit_text)"
check_eq "AUTO_EXIT absent leaves the exit box unticked" "0" "$(exit_ticked)"
driver close
wait_program

# OK with an empty name stores an empty ARC_FILE; the next start opens the
# settings page again.
D=$(case_dir settings_empty_name)
W=$(winpath "$D")
write_settings "$D" "$W\\arc.lzh" ON
start_program "$D"
driver window || fail "no window"
driver ui-tab 1
driver ui-settext Edit '*' ""
driver ui-click Button 'OK(&S)'
wait_program; check_eq "exit status after OK" 0 $?
check_eq "empty name stored" "[SETTING]
ARC_FILE=
AUTO_EXIT=ON" "$(read_settings "$D")"
start_program "$D"
driver window || fail "no window on the next start"
check_eq "next start opens the settings page" "page=1" "$(driver ui-window | tr -d '\r' | grep '^page=')"
driver close
wait_program

# A stored archive whose folder is missing: the platform's input/output error
# in the application's exception display; the page stops filling there (the
# stored path stays in the field, the exit box is not updated, drops stay off)
# and the program goes on. The same whether the page is picked by its tab or
# by Ctrl+Tab: the key changes the page from the message loop, outside the
# window procedure that shows a click's exception, and once ended the program.
for how in tab ctrl+tab; do
  D=$(case_dir "settings_missing_folder_${how/+/_}")
  W=$(winpath "$D")
  write_settings "$D" "$W\\gone\\Mine.lzh" OFF
  start_program "$D"
  driver window || fail "$how: no window"
  if [ "$how" = tab ]; then driver ui-tab 1 & else driver ui-key ctrl+tab & fi
  picking=$!
  check_eq "$how, missing folder: exception display" "ﾌｧｲﾙが見つかりません." \
    "$(driver msgbox Sorvani | sjis_to_utf8 | tr -d '\r')"
  wait "$picking"
  check_eq "$how: the stored path stays in the field" "$W\\gone\\Mine.lzh" "$(edit_text)"
  check_eq "$how: exit box not updated" "1" "$(exit_ticked)"
  check_eq "$how: drops stay off" "acceptfiles=0" "$(driver ui-window | tr -d '\r' | grep '^acceptfiles=')"
  driver window 500 || fail "$how: the window went away after the error"
  # Still in use: the keys go on working, and the files page takes drops again.
  driver ui-key ctrl+tab
  check_eq "$how: back on the files page" "acceptfiles=1 page=0 " \
    "$(driver ui-window | tr -d '\r' | grep -E '^(page|acceptfiles)=' | tr '\n' ' ')"
  driver close
  wait_program; check_eq "$how: exit status after close" 0 $?
done

# A settings file that cannot be written: the error in the exception display,
# the window stays, and OK works once the file is writable again.
D=$(case_dir settings_read_only)
W=$(winpath "$D")
write_settings "$D" "$W\\arc.lzh" OFF
# Read-only for Windows (no write bits); as root Wine would still write it, so
# the file is also made immutable for the time of the test.
ini="$D/Sorvani.ini"
chmod a-w "$ini"
[ "$(id -u)" -eq 0 ] && chattr +i "$ini"
trap '[ -n "${ini:-}" ] && chattr -i "$ini" 2>/dev/null' EXIT
start_program "$D"
driver window || fail "no window"
driver ui-tab 1
driver ui-click Button 'OK(&S)'
check_eq "read-only settings: exception display" "$W\\Sorvani.ini に書き込めません." \
  "$(driver msgbox Sorvani | sjis_to_utf8 | tr -d '\r')"
driver window 1000 || fail "the program ended after a failed write"
[ "$(id -u)" -eq 0 ] && chattr -i "$ini"
chmod u+w "$ini"
driver ui-key return
wait_program; check_eq "second try: exit status" 0 $?
check_eq "second try stored the settings" "[SETTING]
ARC_FILE=$W\\ArcFile.lzh
AUTO_EXIT=OFF" "$(read_settings "$D")"

finish
