#!/usr/bin/env bash
# A form designed at 96 pixels per inch scales by DPI/96: at 192 every place,
# size and the client area double.
source "$(dirname "$0")/lib.sh"

# Every process reads the dpi once, at its start: the value must be in the
# registry, read back, before the program starts.
set_dpi() {
  local hex try
  hex=$(printf '0x%x' "$1")
  for try in 1 2 3; do
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wine reg query 'HKCU\Control Panel\Desktop' /v LogPixels 2>/dev/null | tr -d '\r' |
      grep -q "REG_DWORD *$hex\$" && return 0
  done
  return 1
}
trap 'set_dpi 96' EXIT
set_dpi 192 || fail "LogPixels did not read back as 192"

D=$(case_dir ui_dpi)
W=$(winpath "$D")
write_settings "$D" ""
start_program "$D"
driver window || fail "no window at 192 dpi"
check_eq "processes start at 192 dpi" "screen-dpi=192" "$(driver ui-window | tr -d '\r' | grep '^screen-dpi=')"
check_eq "client area doubled" "client=478x466" "$(driver ui-window | tr -d '\r' | grep client=)"
check_eq "OK button doubled" "144 358 150 50" \
  "$(driver ui-find Button 'OK(&S)' | tr -d '\r' | awk '{print $1, $2, $3, $4}')"
check_eq "name field doubled" "16 304 434 40" \
  "$(driver ui-find Edit '*' | tr -d '\r' | awk '{print $1, $2, $3, $4}')"
screenshot settings_page_192dpi
driver close
wait_program; check_eq "exit status" 0 $?

finish
