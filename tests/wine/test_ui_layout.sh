#!/usr/bin/env bash
# The main window as it opens: frame, size, the page in front, and every
# control at its place and size with its text; closing it.
source "$(dirname "$0")/lib.sh"

# check_controls WHAT ROWS: each row "CLASS|TEXT|LEFT TOP WIDTH HEIGHT VISIBLE"
# (TEXT * for any); the place is relative to the control's parent. Labels
# grow when the substitute font needs more room than the designed one: a
# width or height written +182 means at least 182.
check_controls() {
  local what=$1 class text expected actual
  while IFS='|' read -r class text expected; do
    [ -z "$class" ] && continue
    actual=$(driver ui-find "$class" "$text" | sjis_to_utf8 | tr -d '\r' | awk '{print $1, $2, $3, $4, $5}')
    read -r el et ew eh ev <<<"$expected"
    read -r al at aw ah av <<<"$actual"
    if [ "${ew#+}" != "$ew" ] && [ -n "$aw" ] && [ "$aw" -ge "${ew#+}" ]; then aw=$ew; fi
    if [ "${eh#+}" != "$eh" ] && [ -n "$ah" ] && [ "$ah" -ge "${eh#+}" ]; then ah=$eh; fi
    check_eq "$what: $class \"$text\" at its place" "$el $et $ew $eh $ev" "$al $at $aw $ah $av"
  done <<<"$2"
}

# With an archive stored: the files page in front, drops accepted, the hint
# showing and the list hidden.
D=$(case_dir ui_layout_files)
W=$(winpath "$D")
write_settings "$D" "$W\\arc.lzh" OFF
before=$(cat "$D/Sorvani.ini")
start_program "$D"
driver window || fail "no window"
info=$(driver ui-window | tr -d '\r')
check_eq "client area" "client=239x233" "$(grep '^client=' <<<"$info")"
check_eq "no sizing border" "sizebox=0" "$(grep '^sizebox=' <<<"$info")"
check_eq "no maximise box" "maxbox=0" "$(grep '^maxbox=' <<<"$info")"
check_eq "no minimise box" "minbox=0" "$(grep '^minbox=' <<<"$info")"
check_eq "files page in front" "page=0" "$(grep '^page=' <<<"$info")"
check_eq "drops accepted" "acceptfiles=1" "$(grep '^acceptfiles=' <<<"$info")"
check_controls "files page" "
SysTabControl32|*|0 0 239 233 1
TWinControl||0 0 231 206 1
Static|ここにドロップしてください。|24 90 +182 +13 1
SysListView32|*|0 0 227 202 0
"
check_eq "tab captions" "圧縮ファイル|  設定  " \
  "$(driver ui-find TWinControl 圧縮ファイル | sjis_to_utf8 | tr -d '\r' | cut -d' ' -f7-)|$(driver ui-find TWinControl '  設定  ' | sjis_to_utf8 | tr -d '\r' | cut -d' ' -f7-)"
sleep 0.3
screenshot start_files_page
driver close
wait_program; check_eq "exit status after close" 0 $?
check_eq "settings untouched by closing" "$before" "$(cat "$D/Sorvani.ini")"

# Without settings: the settings page in front, drops refused, every control
# of that page at its place; the name field proposes the starting folder.
D=$(case_dir ui_layout_settings)
W=$(winpath "$D")
start_program "$D"
driver window || fail "no window"
info=$(driver ui-window | tr -d '\r')
check_eq "settings page in front" "page=1" "$(grep '^page=' <<<"$info")"
check_eq "drops refused" "acceptfiles=0" "$(grep '^acceptfiles=' <<<"$info")"
check_controls "settings page" "
Button|圧縮後は、このプログラムを終了する。|8 8 233 17 1
ComboBox|*|8 30 145 18 1
ListBox|*|8 50 217 73 1
Static|圧縮ファイル名を入力してください。|8 136 +177 +13 1
Edit|*|8 152 217 20 1
Button|OK(&S)|72 179 75 25 1
Button|中止(&X)|152 179 75 25 1
Static|$W|160 35 +120 +12 0
"
check_eq "exit box ticked at design time" "1" "$(driver ui-find Button 圧縮後は、このプログラムを終了する。 | tr -d '\r' | cut -d' ' -f6)"
check_eq "name proposed from the starting folder" "$W\\ArcFile.lzh" "$(driver ui-find Edit '*' | sjis_to_utf8 | tr -d '\r' | cut -d' ' -f7-)"
check_eq "drive selector shows the drive" "c:" "$(driver ui-find ComboBox '*' | sjis_to_utf8 | tr -d '\r' | cut -d' ' -f7- | cut -c1-2)"
sleep 0.3
screenshot start_settings_page
driver ui-click Button '中止(&X)'
wait_program; check_eq "exit status after the close button" 0 $?
[ -f "$D/Sorvani.ini" ] && fail "the close button wrote a settings file"

finish
