#!/usr/bin/env bash
# A tree whose deepest file lies past 400 characters, named on the command
# line as its folder: every file archived under its relative path and read
# back. Wine does not enforce MAX_PATH, so this shows that the long form the
# program and the library hand to Windows (\\?\C:\...) breaks nothing; on
# Windows it is what lets such a file open at all.
source "$(dirname "$0")/lib.sh"

D=$(case_dir deep_paths)
W=$(winpath "$D")
deep="$D/in/tree"
rel=""
for i in $(seq 1 12); do
  rel="$rel/folder-$i-with-a-long-name-of-thirty"
done
mkdir -p "$deep$rel"
printf 'top\r\n' >"$deep/top.txt"
printf 'deepest\r\n' >"$deep$rel/deepest-file-of-the-tree.txt"
printf 'middle\r\n' >"$deep/folder-1-with-a-long-name-of-thirty/folder-2-with-a-long-name-of-thirty/mid.txt"
full="$W\\in\\tree${rel//\//\\}\\deepest-file-of-the-tree.txt"
[ ${#full} -gt 400 ] || fail "the deepest path is only ${#full} characters"
echo "deepest path: ${#full} characters"
write_settings "$D" "$W\\arc.lzh"
start_program "$D" "$W\\in\\tree"
check_eq "report box" "情報
圧縮ファイル $W\\arc.lzhを作成しました。" "$(driver anybox | sjis_to_utf8 | tr -d '\r')"
wait_program; check_eq "exit status" 0 $?
mkdir -p "$D/expected" && cp -r "$deep" "$D/expected/"
check_eq "every name, relative" "$(tree_names "$D/expected")" "$(exact_names "$D/arc.lzh")"
same_tree "deep tree" "$D/expected" "$D/arc.lzh"
exact_tree "deep tree" "$D/expected" "$D/arc.lzh"

finish
