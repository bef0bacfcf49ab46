#!/usr/bin/env bash
# The job's own archive is made, not only named: before the library's first
# call the job creates its file exclusively, and takes the next name while a
# name is taken. Anyone who may create files in ARC_FILE's folder could
# otherwise put an archive of theirs under the name the job will use, and the
# user's files would be added to it and put in ARC_FILE's place. Here such a
# file, an archive holding a member of its own, lies under the first job's
# name before the drop: it is neither used nor touched, and ARC_FILE holds
# exactly the dropped file.
source "$(dirname "$0")/lib.sh"

D=$(case_dir job_file)
W=$(winpath "$D")
mkdir -p "$D/in" "$D/out" "$D/planted"
printf 'the user'"'"'s own text\r\n' >"$D/in/a.txt"
printf 'planted by someone else\n' >"$D/planted/evil.txt"
(cd "$D/planted" && jlha a2 planted.lzh evil.txt >/dev/null 2>&1) || fail "jlha could not make the planted archive"
write_settings "$D" "$W\\out\\arc.lzh" ON

start_program "$D"
driver window || fail "no window"
first=$(driver jobfile 1 | tr -d '\r')
case "$first" in
  "~sorvani-"*-1.lzh) echo "ok: the first job's file is $first" ;;
  *) fail "no job file name: [$first]" ;;
esac
cp "$D/planted/planted.lzh" "$D/out/$first"
planted=$(md5sum <"$D/out/$first")
stamp=$(stat -c %Y "$D/out/$first")

driver drop "$W\\in\\a.txt"
wait_program 120
check_eq "the program ends after the drop with status 0" 0 $?
check_eq "the planted file byte for byte as it was" "$planted" "$(md5sum <"$D/out/$first" 2>/dev/null)"
check_eq "the planted file's time as it was" "$stamp" "$(stat -c %Y "$D/out/$first" 2>/dev/null)"
check_eq "the archive holds the dropped file alone" "a.txt" "$(archive_names "$D/out/arc.lzh")"
check_eq "lhasa tests the archive clean" 0 "$(lhasa t "$D/out/arc.lzh" >/dev/null 2>&1; echo $?)"
check_eq "beside the archive only the planted file" "arc.lzh $first" "$(ls -A "$D/out" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//')"

finish
