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

# No window can be made (under Wine: no display to draw on): the program
# ends, saying what it could, and does not fall over on the failure of its
# own report.
D=$(case_dir cli_no_display)
W=$(winpath "$D")
write_settings "$D" "$W\\arc.lzh"
out=$(cd "$D" && DISPLAY= timeout 30 wine "$D/Sorvani.exe" 2>&1)
status=$?
check_eq "no window: ends by itself, without a crash" "0 " "$status $(grep -o terminate <<<"$out")"

# Arguments none of which exists: the archiver still sees one call, but the
# box says the archive was NOT made, names the paths, and the exit status is
# 1; the old archive stays as it was.
D=$(case_dir cli_none_exist)
use_recorder "$D"
W=$(winpath "$D")
printf 'old archive' >"$D/arc.lzh"
write_settings "$D" "$W\\arc.lzh"
start_program "$D" "$W\\gone.txt" "$W\\also gone.txt"
check_eq "error box" "圧縮ファイル $W\\arc.lzhを作成できませんでした。
圧縮するファイルが見つかりません。
次のパスは見つからないため圧縮していません (2 件):
$W\\gone.txt
$W\\also gone.txt" "$(driver msgbox エラー | sjis_to_utf8 | tr -d '\r')"
wait_program; check_eq "exit status" 1 $?
check_eq "one prefix-only call" "a -rxa1 $W\\arc.lzh  $W\\ " "$(recorded_commands "$D")"
check_eq "the old archive kept" "old archive" "$(cat "$D/arc.lzh")"
check_eq "nothing left beside it" "arc.lzh" "$(ls "$D" | grep -v -e '^Sorvani' -e '^UNLHA32')"

# Some arguments missing (a typo, a device name, a pattern that matches
# nothing): the archive of the others is made, the report names every missing
# one (the first five, then how many more; a device by the name the system
# gives it), exit status 0.
D=$(case_dir cli_some_missing)
W=$(winpath "$D")
mkdir -p "$D/in"
printf 'plain' >"$D/in/plain.txt"
write_settings "$D" "$W\\arc.lzh"
missing=("$W\\in\\typo.txt" "$W\\in\\NUL" "$W\\in\\CON" "$W\\in\\*.doc" "$W\\gone\\x.txt" "$W\\in\\typo2.txt"
  "$W\\in\\typo3.txt")
start_program "$D" "$W\\in\\plain.txt" "${missing[@]}"
check_eq "report box names what is missing" "圧縮ファイル $W\\arc.lzhを作成しました。
次のパスは見つからないため圧縮していません (7 件):
${missing[0]}
\\\\.\\NUL
\\\\.\\CON
${missing[3]}
${missing[4]}
ほか 2 件" "$(driver msgbox 情報 | sjis_to_utf8 | tr -d '\r')"
wait_program; check_eq "exit status" 0 $?
check_eq "the others archived" "plain.txt" "$(archive_names "$D/arc.lzh")"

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
