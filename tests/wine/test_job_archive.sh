#!/usr/bin/env bash
# A job is all or nothing: it writes its own archive beside ARC_FILE and puts
# it in ARC_FILE's place only when every call has succeeded. With a previous
# archive in place: a cancelled job, a file another program holds open, an
# archive another program holds open (the final replace fails), a full disk
# and a file cut short while it is read each leave ARC_FILE byte for byte as
# it was and nothing else beside it, the first failed call ends the job, and
# the box says what happened. A job that works gives the archive the same
# calls gave before jobs had a file of their own, and a folder of the job that
# holds ARC_FILE takes neither it nor the job's file in. (Kills: see
# test_kill_safety.sh.)
source "$(dirname "$0")/lib.sh"

HOLDER="$SORVANI_WIN_BUILD/sorvani-holder.exe"

D=$(case_dir job_archive)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/in" "$D/out"
many_files "$D/in" "$W\\in" 40
# The archive stores each file's last access. With it in the future no read
# moves it (relatime), so that the job and the replay of its calls below see
# the same time whenever Wine or the kernel happens to touch the files.
touch -a -d '2090-01-01 00:00:00' "$D/in"/*
write_settings "$D" "$W\\out\\arc.lzh"
OUT="$D/out"

until_true() { # until_true SECONDS CMD...
  local limit=$(($1 * 10)) n=0
  shift
  until "$@"; do
    n=$((n + 1)); [ "$n" -ge "$limit" ] && return 1
    sleep 0.1
  done
}
calls_at_least() { [ "$(recorded_commands_raw "$D" | wc -l)" -ge "$1" ]; }
beside() { ls -A "$OUT" | tr '\n' ' '; }

# run_job CAPTION ARGS...: a command-line run from a fresh call log; BOX is
# its box's text, STATUS its exit status.
run_job() {
  local caption=$1
  shift
  rm -f "$D/UNLHA32.log"
  start_program "$D" "$@"
  BOX=$(driver msgbox "$caption" 120000 | sjis_to_utf8 | tr -d '\r')
  wait_program 120
  STATUS=$?
}

# untouched WHAT: ARC_FILE is the previous archive byte for byte, alone.
untouched() {
  check_eq "$1: the archive byte for byte as before" "$OLD" "$(md5sum <"$OUT/arc.lzh")"
  check_eq "$1: nothing else beside it" "arc.lzh " "$(beside)"
}

# hold WINPATH: another program holds the file open without sharing.
hold() {
  rm -f "$D/holder.txt"
  (exec wine "$HOLDER" "$1" 120000 >"$D/holder.txt" 2>&1) &
  HOLDER_PID=$!
  until_true 20 grep -q held "$D/holder.txt" || fail "the holder did not get $1"
}
release() {
  kill "$HOLDER_PID" 2>/dev/null
  wait "$HOLDER_PID" 2>/dev/null
  sleep 0.5
}

# --- A job that works: the archive is what the same calls made before, sent
# straight to the archive, and nothing but it is left. (The archive stores
# each file's last access, which the first reading of a new file moves: the
# job runs twice, and the second one is compared.)
run_job 情報 "${MANY_ARGS[@]}"
check_eq "first job: exit status" 0 "$STATUS"
run_job 情報 "${MANY_ARGS[@]}"
check_eq "job: exit status" 0 "$STATUS"
check_eq "job: report box" "圧縮ファイル $W\\out\\arc.lzhを作成しました。" "$BOX"
check_eq "job: nothing but the archive beside it" "arc.lzh " "$(beside)"
calls=$(recorded_commands "$D" | wc -l)
[ "$calls" -ge 4 ] || fail "expected several batches, got $calls"
while IFS= read -r command; do
  [[ $command == "a -rxa1 $W\\out\\~sorvani-"*".lzh  $W\\in\\  "* ]] ||
    fail "a call did not name the job's own archive beside ARC_FILE: $command"
done < <(recorded_commands_raw "$D")
while IFS= read -r command; do
  driver unlha "${command/"$W\\out\\arc.lzh"/"$W\\replay.lzh"}" >/dev/null
done < <(recorded_commands "$D")
check_eq "job: the archive the same calls give" "$(md5sum <"$D/replay.lzh")" "$(md5sum <"$OUT/arc.lzh")"
rm -f "$D/replay.lzh"
same_tree "job" "$D/in" "$OUT/arc.lzh"
OLD=$(md5sum <"$OUT/arc.lzh")

# --- Cancelled in the third of many calls: the two batches before were
# written into the job's file, never into the archive.
rm -f "$D/UNLHA32.log"
UNLHA_RECORD_DELAY_MS="0 0 20000" start_program "$D" "${MANY_ARGS[@]}"
until_true 30 calls_at_least 3 || fail "cancel: no third batch"
check_eq "cancel: meanwhile the job writes its own file" "1" "$(ls "$OUT" | grep -c '^~sorvani-.*\.lzh$')"
check_eq "cancel: meanwhile the archive is as before" "$OLD" "$(md5sum <"$OUT/arc.lzh")"
driver job-cancel 10000 >/dev/null || fail "cancel: the job window stayed after キャンセル"
check_eq "cancel: error box" "圧縮ファイル $W\\out\\arc.lzhを作成できませんでした。
キャンセルされました。" "$(driver msgbox エラー 30000 | sjis_to_utf8 | tr -d '\r')"
wait_program; check_eq "cancel: exit status" 1 $?
check_eq "cancel: no batch after the cancelled one" 3 "$(recorded_commands "$D" | wc -l)"
untouched "cancel"

# --- The 30th of 40 files held open by another program: its call fails, no
# later batch is sent, and the box names the file in full and why.
hold "$W\\in\\file_number_030_of_many.txt"
run_job エラー "${MANY_ARGS[@]}"
release
check_eq "held file: exit status" 1 "$STATUS"
check_eq "held file: the box's first line" "圧縮ファイル $W\\out\\arc.lzhを作成できませんでした。" "$(head -1 <<<"$BOX")"
check_eq "held file: the box names it in full, and why" \
  "ファイルが使用中のため読み込めません: $W\\in\\file_number_030_of_many.txt" "$(sed -n 2p <<<"$BOX")"
check_eq "held file: its batch was the last one sent" \
  "$(recorded_commands "$D" | wc -l)" "$(recorded_commands "$D" | grep -n file_number_030 | cut -d: -f1)"
untouched "held file"

# --- The archive held open by another program: every call succeeds, the
# replace does not, and the job's file goes.
hold "$W\\out\\arc.lzh"
run_job エラー "$W\\in\\file_number_001_of_many.txt"
release
check_eq "held archive: exit status" 1 "$STATUS"
case "$(sed -n 2p <<<"$BOX")" in
  "圧縮ファイルを置き換えられません: $W\\out\\arc.lzh: "?*) echo "ok: held archive: the box says the replace failed" ;;
  *) fail "held archive: box [$BOX]" ;;
esac
untouched "held archive"

# --- A folder of the job that holds ARC_FILE: its old archive and the job's
# own file stay out of the new archive, kept out by the one command switch.
printf 'beside the archive\r\n' >"$OUT/note.txt"
run_job 情報 "$W\\out\\" "$W\\in\\file_number_001_of_many.txt"
check_eq "folder holding the archive: exit status" 0 "$STATUS"
check_eq "folder holding the archive: members" "in/file_number_001_of_many.txt
out/
out/note.txt" "$(archive_names "$OUT/arc.lzh")"
check_eq "folder holding the archive: kept out by -e" "1" \
  "$(recorded_commands "$D" | grep -cF "a -rxa1 -e $W\\out\\arc.lzh $W\\out\\arc.lzh  $W\\ ")"
rm -f "$OUT/note.txt"
run_job 情報 "${MANY_ARGS[@]}"
check_eq "the archive back as it was" "$OLD" "$(md5sum <"$OUT/arc.lzh")"

# --- A file cut short while the library reads it: the call fails naming it,
# rather than storing a part of it as if it were whole.
head -c 45000000 /dev/urandom | base64 -w 76 >"$D/in/cut.txt"
start_program "$D" "$W\\in\\cut.txt" "${MANY_ARGS[@]}"
driver job-wait 30000 >/dev/null || fail "cut file: no job window"
sleep 0.5
truncate -s 3000000 "$D/in/cut.txt"
BOX=$(driver msgbox エラー 120000 | sjis_to_utf8 | tr -d '\r')
wait_program 120; check_eq "cut file: exit status" 1 $?
grep -qF "$W\\in\\cut.txt" <<<"$BOX" && echo "ok: cut file: the box names it in full" ||
  fail "cut file: box [$BOX]"
untouched "cut file"
rm -f "$D/in/cut.txt"

# --- A full disk: a small file system mapped as drive S:, holding a previous
# archive; the new one needs more room than is left.
MNT="$SORVANI_WINE_STATE/small-disk"
mkdir -p "$MNT"
mountpoint -q "$MNT" && umount "$MNT"
if mount -t tmpfs -o size=3m tmpfs "$MNT"; then
  ln -sfn "$MNT" "$WINEPREFIX/dosdevices/s:"
  write_settings "$D" "S:\\arc.lzh"
  OUT=$MNT
  run_job 情報 "$W\\in\\file_number_001_of_many.txt"
  check_eq "full disk: the previous archive made" 0 "$STATUS"
  OLD=$(md5sum <"$OUT/arc.lzh")
  head -c 4000000 /dev/urandom >"$D/in/random.bin"
  run_job エラー "${MANY_ARGS[@]}" "$W\\in\\random.bin"
  check_eq "full disk: exit status" 1 "$STATUS"
  check_eq "full disk: the box says why" "圧縮ファイル S:\\arc.lzhを作成できませんでした。
ディスクの空き容量が足りません: S:\\arc.lzh" "$BOX"
  untouched "full disk"
  rm -f "$WINEPREFIX/dosdevices/s:" "$D/in/random.bin"
  umount "$MNT"
else
  fail "full disk: cannot mount a small file system (the test needs root)"
fi

finish
