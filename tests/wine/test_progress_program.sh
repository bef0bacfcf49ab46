#!/usr/bin/env bash
# Cancel from the program's side, with the job window's button: once the user
# cancels, no further batch is sent and no success is reported; the
# command-line run ends with status 1, a drop with AUTO_EXIT "ON" still ends
# the program.
source "$(dirname "$0")/lib.sh"

big_file() { # a file that takes the archiver several seconds
  head -c 150000000 /dev/urandom | base64 -w 76 >"$1"
}

# Command-line run: the big file opens the first batch, sixty long names need
# more batches after it.
D=$(case_dir progress_cli)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/in"
big_file "$D/in/big.txt"
many_files "$D/in" "$W\\in" 60
write_settings "$D" "$W\\arc.lzh"
start_program "$D" "$W\\in\\big.txt" "${MANY_ARGS[@]}"
driver job-wait 30000 >/dev/null || fail "no progress window during the command-line run"
driver progress-absent 1000 >/dev/null || fail "the library's own window stacked on the job's"
sleep 1
screenshot progress_command_line
driver job-cancel 5000 >/dev/null || fail "cancel button not pressed"
check_eq "error box after cancel" "圧縮ファイル $W\\arc.lzhを作成できませんでした。
キャンセルされました。" "$(driver msgbox エラー 30000 | sjis_to_utf8 | tr -d '\r')"
wait_program; check_eq "exit status" 1 $?
check_eq "no batch after the cancelled one" 1 "$(recorded_commands "$D" | wc -l)"
[ -e "$D/arc.lzh" ] && fail "an archive was left behind"
ls "$D" | grep -q '\.tmp$' && fail "a temporary file was left behind"
rm -f "$D/in/big.txt"

# A drop with AUTO_EXIT "ON": the same error box, then the program ends.
D=$(case_dir progress_drop)
W=$(winpath "$D")
mkdir -p "$D/in"
big_file "$D/in/big.txt"
printf 'small\r\n' >"$D/in/small.txt"
write_settings "$D" "$W\\arc.lzh" ON
start_program "$D"
driver window || fail "no window"
driver drop "$W\\in\\big.txt" "$W\\in\\small.txt"
driver job-wait 30000 >/dev/null || fail "no progress window during the drop"
driver progress-absent 1000 >/dev/null || fail "the library's own window stacked on the job's"
sleep 1
screenshot progress_drop
driver job-cancel 5000 >/dev/null || fail "cancel button not pressed"
check_eq "error box after a cancelled drop" "圧縮ファイル $W\\arc.lzhを作成できませんでした。
キャンセルされました。" "$(driver msgbox エラー 30000 | sjis_to_utf8 | tr -d '\r')"
wait_program; check_eq "exit status after the drop" 0 $?
[ -e "$D/arc.lzh" ] && fail "an archive was left behind"
rm -f "$D/in/big.txt"

finish
