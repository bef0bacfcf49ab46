#!/usr/bin/env bash
# How command-line paths become members: short names, relative paths, blanks
# in the archive path and the base folder, many files in several batches, and
# wildcards.
source "$(dirname "$0")/lib.sh"

# A short (8.3) path yields the member under its long name; a relative path
# is taken from the current directory.
D=$(case_dir cli_short_relative)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/Long Folder Name"
printf 'report\r\n' >"$D/Long Folder Name/Report 1998.txt"
printf 'notes\r\n' >"$D/Long Folder Name/notes.txt"
short=$(driver shortpath "$W\\Long Folder Name\\Report 1998.txt" | tr -d '\r')
case "$short" in *"~"*) ;; *) fail "Wine gave no short name: $short" ;; esac
write_settings "$D" "$W\\arc.lzh"
(cd "$D/Long Folder Name" && exec wine "$D/Sorvani.exe" "$short" notes.txt) &
PROGRAM_PID=$!
driver msgbox 情報 >/dev/null
wait_program; check_eq "exit status" 0 $?
check_eq "long member names, quoted base" \
  "a -rxa1 $W\\arc.lzh  \"$W\\Long Folder Name\\\"  \"Report 1998.txt\" notes.txt" "$(recorded_commands "$D")"
check_eq "archive members" "Report 1998.txt
notes.txt" "$(archive_names "$D/arc.lzh")"

# Blanks in the archive's path.
D=$(case_dir cli_blank_archive)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/My Archives" "$D/in"
printf 'x' >"$D/in/x.txt"
write_settings "$D" "$W\\My Archives\\my arc.lzh"
start_program "$D" "$W\\in\\x.txt"
driver msgbox 情報 >/dev/null
wait_program; check_eq "exit status" 0 $?
check_eq "quoted archive path" "a -rxa1 \"$W\\My Archives\\my arc.lzh\"  $W\\in\\  x.txt" "$(recorded_commands "$D")"
check_eq "archive members" "x.txt" "$(archive_names "$D/My Archives/my arc.lzh")"

# Many files: several batches, each within 260 bytes with its terminator, and
# every file archived exactly once.
D=$(case_dir cli_batches)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/in"
many_files "$D/in" "$W\\in" 60
write_settings "$D" "$W\\arc.lzh"
start_program "$D" "${MANY_ARGS[@]}"
driver msgbox 情報 >/dev/null
wait_program; check_eq "exit status" 0 $?
calls=$(recorded_commands "$D" | wc -l)
[ "$calls" -ge 3 ] || fail "expected several batches, got $calls"
# Cut as the commands read naming ARC_FILE: the job's own archive, named in
# the real commands, makes each longer by the same few bytes.
too_long=$(recorded_commands "$D" | utf8_to_sjis | LC_ALL=C awk 'length($0) > 259' | wc -l)
check_eq "batches within 260 bytes" 0 "$too_long"
check_eq "every member once" "$(ls "$D/in" | sort)" \
  "$(recorded_commands "$D" | sed "s|^a -rxa1 .*\\\\in\\\\  ||" | tr ' ' '\n' | grep . | sort)"
same_tree "sixty files in batches" "$D/in" "$D/arc.lzh"

# A wildcard argument stands for what it matches in the folder it names, each
# match as if it had been named (a folder with everything in it), and nothing
# from the folders below: sent on as a pattern, the library would match it in
# every subfolder too, as every command recurses.
D=$(case_dir cli_wildcard)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/in/Sub" "$D/in/Notes.txt"
printf 'a' >"$D/in/a.txt"
printf 'b' >"$D/in/b.txt"
printf 'c' >"$D/in/c.bin"
printf 'deep' >"$D/in/Sub/deep.txt"
printf 'inner' >"$D/in/Notes.txt/inner.bin"
write_settings "$D" "$W\\arc.lzh"
start_program "$D" "$W\\in\\*.txt"
driver msgbox 情報 >/dev/null
wait_program; check_eq "exit status" 0 $?
check_eq "each match a member" "a -rxa1 $W\\arc.lzh  $W\\in\\  Notes.txt\\*.* a.txt b.txt" "$(recorded_commands "$D")"
check_eq "archive members" "Notes.txt/
Notes.txt/inner.bin
a.txt
b.txt" "$(archive_names "$D/arc.lzh")"

finish
