#!/usr/bin/env bash
# Files whose names differ only in case (a folder made by WSL, a Samba share,
# a tree copied from Linux: Wine keeps both on the Linux side) are all
# archived, each under its exact name, from a folder named on the command
# line and from a drop of it; lhasa, 7-Zip and bsdtar give every one back.
source "$(dirname "$0")/lib.sh"

# twins DIR: a folder with the twins of the issue, and twin folders.
twins() {
  mkdir -p "$1/Docs/sub" "$1/Docs/SUB"
  printf 'lower a\r\n' >"$1/Docs/a.txt"
  printf 'UPPER A, another length\r\n' >"$1/Docs/A.txt"
  printf 'xt_CONNMARK\r\n' >"$1/Docs/xt_CONNMARK.h"
  printf 'xt_connmark\r\n' >"$1/Docs/xt_connmark.h"
  printf 'in sub\r\n' >"$1/Docs/sub/Index.html"
  printf 'in SUB\r\n' >"$1/Docs/SUB/index.html"
}

# check_twins WHAT ARCHIVE EXPECTED_DIR: every name exactly once, every file's
# bytes through lhasa, 7-Zip and bsdtar.
check_twins() {
  check_eq "$1: every name, exactly" "$(tree_names "$3")" "$(exact_names "$2")"
  same_tree "$1" "$3" "$2"
  exact_tree "$1" "$3" "$2"
}

D=$(case_dir case_twins_cli)
W=$(winpath "$D")
twins "$D/in"
write_settings "$D" "$W\\arc.lzh"
start_program "$D" "$W\\in\\Docs"
check_eq "command line: report box" "情報
圧縮ファイル $W\\arc.lzhを作成しました。" "$(driver anybox | sjis_to_utf8 | tr -d '\r')"
wait_program; check_eq "command line: exit status" 0 $?
check_twins "command line" "$D/arc.lzh" "$D/in"

D=$(case_dir case_twins_drop)
W=$(winpath "$D")
twins "$D/in"
write_settings "$D" "$W\\arc.lzh" ON
start_program "$D"
driver window || fail "no window"
driver drop "$W\\in\\Docs"
wait_program; check_eq "drop: exit status" 0 $?
check_twins "drop" "$D/arc.lzh" "$D/in"

finish
