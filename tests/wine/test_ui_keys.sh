#!/usr/bin/env bash
# Keys of the main window: the Tab order, Ctrl+Tab between the pages, and on
# the settings page Enter and Alt+S (OK), Alt+X (close) and Esc (nothing).
source "$(dirname "$0")/lib.sh"

focused() { driver ui-focused | sjis_to_utf8 | tr -d '\r'; }
page_info() { driver ui-window | tr -d '\r' | grep -E '^(page|acceptfiles)=' | tr '\n' ' '; }
edit_text() { driver ui-find Edit '*' | sjis_to_utf8 | tr -d '\r' | cut -d' ' -f7-; }

# Tab order on the settings page, round the whole form and back.
D=$(case_dir keys_tab_order)
start_program "$D"
driver window || fail "no window"
driver ui-focus ComboBox '*'
check_eq "focus on the drive selector" "ComboBox c:" "$(focused | cut -c1-11)"
order=""
for _ in 1 2 3 4 5 6 7; do
  driver ui-key tab
  order+="$(focused);"
done
check_eq "tab order" "ListBox ;Edit C:\\t\\keys_tab_order\\ArcFile.lzh;Button OK(&S);Button 中止(&X);Button 圧縮後は、このプログラムを終了する。;SysTabControl32 ;ComboBox c:;" "$order"
driver ui-key shift+tab
check_eq "Shift+Tab goes back" "SysTabControl32 " "$(focused)"

# Esc does nothing; Alt+X closes without writing settings.
driver ui-focus Edit '*'
driver ui-key escape
driver window 500 || fail "Esc closed the window"
[ -f "$D/Sorvani.ini" ] && fail "Esc wrote settings"
driver ui-key alt+x
wait_program; check_eq "exit status after Alt+X" 0 $?
[ -f "$D/Sorvani.ini" ] && fail "Alt+X wrote settings"

# Ctrl+Tab switches pages and raises the change event: drops go off and the
# settings page is filled from the settings file, then drops come back on.
D=$(case_dir keys_ctrl_tab)
W=$(winpath "$D")
mkdir -p "$D/sub"
write_settings "$D" "$W\\sub\\x.lzh" OFF
start_program "$D"
driver window || fail "no window"
check_eq "start" "acceptfiles=1 page=0 " "$(page_info)"
driver ui-key ctrl+tab
check_eq "Ctrl+Tab to the settings page" "acceptfiles=0 page=1 " "$(page_info)"
check_eq "settings page filled on the change" "$W\\sub\\ArcFile.lzh" "$(edit_text)"
check_eq "exit box follows OFF" "0" "$(driver ui-find Button 圧縮後は、このプログラムを終了する。 | cut -d' ' -f6)"
driver ui-key ctrl+tab
check_eq "Ctrl+Tab back to the files page" "acceptfiles=1 page=0 " "$(page_info)"
driver ui-key ctrl+shift+tab
check_eq "Ctrl+Shift+Tab to the settings page" "acceptfiles=0 page=1 " "$(page_info)"
driver close
wait_program; check_eq "exit status after close" 0 $?

# Enter in the name field acts as OK: both settings written, status 0.
D=$(case_dir keys_enter)
W=$(winpath "$D")
start_program "$D"
driver window || fail "no window"
driver ui-settext Edit '*' "$W\\typed name.lzh"
driver ui-click Button 圧縮後は、このプログラムを終了する。
driver ui-focus Edit '*'
driver ui-key return
wait_program; check_eq "exit status after Enter" 0 $?
check_eq "Enter stored the settings" "[SETTING]
ARC_FILE=$W\\typed name.lzh
AUTO_EXIT=OFF" "$(read_settings "$D")"

# Alt+S acts as OK from anywhere on the page.
D=$(case_dir keys_alt_s)
W=$(winpath "$D")
start_program "$D"
driver window || fail "no window"
driver ui-focus ListBox '*'
driver ui-key alt+s
wait_program; check_eq "exit status after Alt+S" 0 $?
check_eq "Alt+S stored the settings" "[SETTING]
ARC_FILE=$W\\ArcFile.lzh
AUTO_EXIT=ON" "$(read_settings "$D")"

finish
