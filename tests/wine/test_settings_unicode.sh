#!/usr/bin/env bash
# An archive folder in any name: the settings page stores a folder the ANSI
# code page lacks (폴더é) by writing the settings file in UTF-16 with its byte
# order mark, a drop then makes the archive there, and a name that fits the
# code page again brings the file back to ANSI. A settings file in ANSI,
# written by hand, stays byte for byte what it was through a run and through
# OK on the page with the values it already holds.
source "$(dirname "$0")/lib.sh"

# The settings file's first two bytes in hex.
head_bytes() { head -c 2 "$1/Sorvani.ini" | od -An -tx1 | tr -d ' \n'; }
# The settings file in UTF-8 with plain line ends, whichever form it has.
read_any_settings() {
  if [ "$(head_bytes "$1")" = fffe ]; then
    tail -c +3 "$1/Sorvani.ini" | iconv -f UTF-16LE -t UTF-8 | tr -d '\r'
  else
    read_settings "$1"
  fi
}
# wait_archive PATH: polls until the file is there (a drop's job runs on).
wait_archive() {
  local n
  for n in $(seq 150); do
    [ -f "$1" ] && return 0
    driver nomsgbox エラー 100 2>/dev/null || { fail "an error box: $(driver msgboxw エラー 1000 | tr -d '\r')"; return 1; }
    sleep 0.2
  done
  fail "no archive at $1"
  return 1
}

# The folder 폴더é picked in the directory list: the name field follows, OK
# stores it (the file turns UTF-16) and ends the program.
D=$(case_dir settings_unicode)
W=$(winpath "$D")
mkdir -p "$D/폴더é" "$D/in/sub"
printf 'one\r\n' >"$D/in/one.txt"
printf 'two\r\n' >"$D/in/sub/two.txt"
write_settings "$D" "$W\\arc.lzh" OFF
start_program "$D"
driver window || fail "no window"
driver ui-tab 1
driver ui-dirlistw 폴더é dblclick
sleep 1
driver ui-click Button 'OK(&S)'
wait_program; check_eq "폴더é: exit status after OK" 0 $?
check_eq "폴더é: the file is UTF-16 with its byte order mark" fffe "$(head_bytes "$D")"
check_eq "폴더é: the values, exact" "[SETTING]
ARC_FILE=$W\\폴더é\\ArcFile.lzh
AUTO_EXIT=OFF" "$(read_any_settings "$D")"

# The next start reads it: a drop makes the archive in 폴더é.
start_program "$D"
driver window || fail "no window after the UTF-16 settings"
check_eq "폴더é: the files page opens" "page=0" "$(driver ui-window | tr -d '\r' | grep '^page=')"
driver drop "$W\\in\\one.txt" "$W\\in\\sub"
wait_archive "$D/폴더é/ArcFile.lzh"
sleep 1
mkdir -p "$D/expected" && cp -r "$D/in/one.txt" "$D/in/sub" "$D/expected/"
same_tree "폴더é: the dropped files, read back" "$D/expected" "$D/폴더é/ArcFile.lzh"
# Back on the page, the stored folder fills it without an error; a folder
# the code page holds brings the file back to ANSI.
driver ui-tab 1
driver nomsgbox Sorvani 500 || fail "폴더é: an error box on the settings page"
driver ui-settext Edit '*' "$W\\in\\back.lzh"
driver ui-click Button 'OK(&S)'
wait_program; check_eq "back to ANSI: exit status after OK" 0 $?
check_eq "back to ANSI: no byte order mark" 1 "$([ "$(head_bytes "$D")" != fffe ] && echo 1)"
check_eq "back to ANSI: the values" "[SETTING]
ARC_FILE=$W\\in\\back.lzh
AUTO_EXIT=OFF" "$(read_settings "$D")"

# A settings file written by hand in ANSI (code page 932, 表 in the name)
# stays byte for byte through a command-line run and through OK with the
# values it holds.
D=$(case_dir settings_ansi_kept)
W=$(winpath "$D")
mkdir -p "$D/資料表"
printf 'x\r\n' >"$D/x.txt"
write_settings "$D" "$W\\資料表\\ArcFile.lzh" ON
before=$(md5sum <"$D/Sorvani.ini")
start_program "$D" "$W\\x.txt"
driver anybox >/dev/null
wait_program; check_eq "ANSI: exit status of the run" 0 $?
[ -f "$D/資料表/ArcFile.lzh" ] || fail "ANSI: no archive from the run"
check_eq "ANSI: unchanged by a run" "$before" "$(md5sum <"$D/Sorvani.ini")"
start_program "$D"
driver window || fail "ANSI: no window"
driver ui-tab 1
driver ui-click Button 'OK(&S)'
wait_program; check_eq "ANSI: exit status after OK" 0 $?
check_eq "ANSI: unchanged by OK with the same values" "$before" "$(md5sum <"$D/Sorvani.ini")"

finish
