#!/usr/bin/env bash
# The run mode chosen at start, and the outcome boxes of a command-line run.
source "$(dirname "$0")/lib.sh"

# No settings file, two arguments: the window opens (settings page), nothing
# is archived and nothing deleted; closing it ends the program with status 0.
D=$(case_dir cli_no_settings)
use_recorder "$D"
W=$(winpath "$D")
printf 'a' >"$D/a.txt"; printf 'b' >"$D/b.txt"
start_program "$D" "$W\\a.txt" "$W\\b.txt"
driver window || fail "no window without settings"
driver close
wait_program; check_eq "exit status after close" 0 $?
check_eq "no archiver call" "" "$(recorded_commands "$D")"
check_eq "arguments untouched" "ab" "$(cat "$D/a.txt" "$D/b.txt")"
[ -f "$D/Sorvani.ini" ] && fail "closing wrote a settings file"

# Settings stored, no arguments: the window opens (files page).
D=$(case_dir cli_no_arguments)
W=$(winpath "$D")
write_settings "$D" "$W\\arc.lzh"
start_program "$D"
driver window || fail "no window without arguments"
driver close
wait_program; check_eq "exit status after close" 0 $?

# Arguments none of which exists: the old archive is still deleted, the
# archiver still sees one call, but the box says the archive was NOT made and
# the exit status is 1.
D=$(case_dir cli_none_exist)
use_recorder "$D"
W=$(winpath "$D")
printf 'old archive' >"$D/arc.lzh"
write_settings "$D" "$W\\arc.lzh"
start_program "$D" "$W\\gone.txt" "$W\\also gone.txt"
check_eq "error box" "圧縮ファイル $W\\arc.lzhを作成できませんでした。
圧縮するファイルが見つかりません。" "$(driver msgbox エラー | sjis_to_utf8 | tr -d '\r')"
wait_program; check_eq "exit status" 1 $?
check_eq "one prefix-only call" "a -rxa1 $W\\arc.lzh  $W\\ " "$(recorded_commands "$D")"
[ -e "$D/arc.lzh" ] && fail "the old archive was not deleted"

# The archiver fails (the recorder returns an error): error box with its
# message, exit status 1, no success report.
D=$(case_dir cli_archiver_fails)
use_recorder "$D"
rm "$D/UNLHA32-REAL.DLL"
W=$(winpath "$D")
printf 'a' >"$D/a.txt"
write_settings "$D" "$W\\arc.lzh"
UNLHA_RECORD_RESULTS=4 start_program "$D" "$W\\a.txt"
check_eq "error box with the archiver's message" "圧縮ファイル $W\\arc.lzhを作成できませんでした。
記録用エラー 4" "$(driver msgbox エラー | sjis_to_utf8 | tr -d '\r')"
wait_program; check_eq "exit status" 1 $?

finish
