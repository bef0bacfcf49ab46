#!/usr/bin/env bash
# METHOD in the settings file: the library's method switch on every call, no
# switch for lh5 (the calls the program has always made), and a value the
# program does not know refused before anything is archived. The stand-in
# answers every call with an error, so the command is all that is looked at
# (the library that writes -lh6- and -lh7- is tested on its own).
source "$(dirname "$0")/lib.sh"

# method_case NAME METHOD-LINE: a fresh folder with settings ending in
# METHOD-LINE (-: no METHOD key) and one file; the program run on it.
method_case() {
  D=$(case_dir "method_$1")
  use_recorder "$D"
  rm "$D/UNLHA32-REAL.DLL"
  W=$(winpath "$D")
  printf 'a' >"$D/a.txt"
  printf 'old archive' >"$D/arc.lzh"
  write_settings "$D" "$W\\arc.lzh"
  [ "$2" != - ] && printf '%s\r\n' "$2" >>"$D/Sorvani.ini"
  UNLHA_RECORD_RESULTS=4 start_program "$D" "$W\\a.txt"
}

# name, the settings' METHOD line (-: none), the switches every call carries
cases=("absent - -rxa1" "lh5 METHOD=lh5 -rxa1" "upper METHOD=LH6 -rxa1m6" "lh7 METHOD=Lh7 -rxa1m7")
for c in "${cases[@]}"; do
  read -r name line switches <<<"$c"
  method_case "$name" "$line"
  driver msgbox エラー >/dev/null
  wait_program; check_eq "$name: exit status" 1 $?
  check_eq "$name: the command" "a $switches $W\\arc.lzh  $W\\  a.txt" "$(recorded_commands "$D")"
done

# An unknown value: the box names it and the accepted ones, no call is
# made, the old archive stays, exit status 1. A drop is refused the same way.
method_case unknown "METHOD=lh9"
check_eq "unknown: the box" "圧縮ファイル $W\\arc.lzhを作成できませんでした。
設定ファイルの METHOD=lh9 は使えません。使える値は lh5, lh6, lh7 です。" "$(driver msgbox エラー | sjis_to_utf8 | tr -d '\r')"
wait_program; check_eq "unknown: exit status" 1 $?
check_eq "unknown: no call" "" "$(recorded_commands "$D")"
check_eq "unknown: the old archive kept" "old archive" "$(cat "$D/arc.lzh")"

D=$(case_dir method_unknown_drop)
use_recorder "$D"
W=$(winpath "$D")
printf 'a' >"$D/a.txt"
write_settings "$D" "$W\\arc.lzh" OFF
printf 'METHOD=zip\r\n' >>"$D/Sorvani.ini"
start_program "$D"
driver window || fail "no window"
driver drop "$W\\a.txt"
check_eq "unknown, dropped: the box" "圧縮ファイル $W\\arc.lzhを作成できませんでした。
設定ファイルの METHOD=zip は使えません。使える値は lh5, lh6, lh7 です。" "$(driver msgbox エラー | sjis_to_utf8 | tr -d '\r')"
check_eq "unknown, dropped: no call" "" "$(recorded_commands "$D")"
[ -f "$D/arc.lzh" ] && fail "unknown, dropped: an archive was made"
driver close
wait_program; check_eq "unknown, dropped: exit status after close" 0 $?

finish
