#!/usr/bin/env bash
# Command-line run with an archive path stored: the old archive is replaced,
# the members cross the DLL boundary as the expected commands, the report box
# names the archive, the exit status is 0, and the archive reads back whole.
source "$(dirname "$0")/lib.sh"

# One existing file: exactly one call, then the report.
D=$(case_dir cli_one_file)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/in" "$D/out"
printf 'hello\r\n' >"$D/in/a.txt"
write_settings "$D" "$W\\out\\arc.lzh"
start_program "$D" "$W\\in\\a.txt"
check_eq "report box" "圧縮ファイル $W\\out\\arc.lzhを作成しました。" "$(driver msgbox 情報 | sjis_to_utf8 | tr -d '\r')"
wait_program; check_eq "exit status" 0 $?
check_eq "one call" "a -rxa1 $W\\out\\arc.lzh  $W\\in\\  a.txt" "$(recorded_commands "$D")"
same_tree "one file" "$D/in" "$D/out/arc.lzh"

# Files with a blank, a folder with a trailing backslash, and an old archive
# whose member must not survive.
D=$(case_dir cli_mixed)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/in/Docs/Sub/Empty" "$D/out"
printf 'first\r\n' >"$D/in/a.txt"
head -c 100000 /dev/urandom >"$D/in/My File.bin"
seq 1 20000 >"$D/in/Docs/numbers.txt"
printf 'deep\n' >"$D/in/Docs/Sub/deep.txt"
printf 'old' >"$D/old.txt"
(cd "$D" && jlha a out/arc.lzh old.txt >/dev/null 2>&1)
rm "$D/old.txt"
write_settings "$D" "$W\\out\\arc.lzh"
start_program "$D" "$W\\in\\a.txt" "$W\\in\\My File.bin" "$W\\in\\Docs\\"
driver msgbox 情報 >/dev/null
wait_program; check_eq "exit status" 0 $?
check_eq "members, quoted where blank" "a -rxa1 $W\\out\\arc.lzh  $W\\in\\  a.txt \"My File.bin\" Docs\\*.*" \
  "$(recorded_commands "$D")"
same_tree "files and a folder tree, old member gone" "$D/in" "$D/out/arc.lzh"

# Japanese names, 表 and ソ among them (7-Zip on Linux splits their 0x5C bytes).
D=$(case_dir cli_japanese)
W=$(winpath "$D")
mkdir -p "$D/in/資料/ソフト" "$D/out"
printf '表\r\n' >"$D/in/資料/表.txt"
printf 'ソ\r\n' >"$D/in/資料/ソフト/表.txt"
printf 'x\r\n' >"$D/in/ソ.txt"
write_settings "$D" "$W\\out\\日本語.lzh"
start_program "$D" "$W\\in\\資料\\" "$W\\in\\ソ.txt"
check_eq "report box with a Japanese archive name" "圧縮ファイル $W\\out\\日本語.lzhを作成しました。" \
  "$(driver msgbox 情報 | sjis_to_utf8 | tr -d '\r')"
wait_program; check_eq "exit status" 0 $?
SKIP_7Z=1 same_tree "Japanese names" "$D/in" "$D/out/日本語.lzh"

finish
