#!/usr/bin/env bash
# The archive job's window, with the recording stand-in made slow: one window
# from the first batch to the last, its bar never going back; the program's
# window answering and repainting meanwhile but taking no drop and no click;
# and キャンセル ending the job inside a slow call (stand-in with the progress
# hook) or after it (stand-in without), with no further batch either way.
source "$(dirname "$0")/lib.sh"

until_true() { # until_true SECONDS CMD...
  local limit=$(($1 * 10)) n=0
  shift
  until "$@"; do
    n=$((n + 1)); [ "$n" -ge "$limit" ] && return 1
    sleep 0.1
  done
}
calls_at_least() { [ "$(recorded_commands_raw "$1" | wc -l)" -ge "$2" ]; }
field() { tr -d '\r' | grep "^$1=" | cut -d= -f2-; }

# --- A many-batch drop: the first call takes a second, so the window (after
# half a second) comes during it; the others 400 ms.
D=$(case_dir job_window)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/in"
many_files "$D/in" "$W\\in" 60
printf 'other\r\n' >"$D/other.txt"
write_settings "$D" "$W\\arc.lzh" OFF
UNLHA_RECORD_DELAY_MS="1000 400" start_program "$D"
driver window || fail "no window"
driver drop "${MANY_ARGS[@]}"
driver job-watch "$W\\UNLHA32.log" 30000 >"$D/watch.txt" 2>&1 &
watcher=$!
shown=$(driver job-wait 10000 | sjis_to_utf8 | tr -d '\r')
check_eq "caption" "書庫を作成しています" "$(field caption <<<"$shown")"
check_eq "owned by the program's window" "1" "$(field owned <<<"$shown")"
check_eq "the program's window disabled meanwhile" "0" "$(field owner-enabled <<<"$shown")"
check_eq "cancel button" "キャンセル" "$(field button <<<"$shown")"
until_true 10 calls_at_least "$D" 3 || fail "no third batch"
live=$(driver ping 1000)
check_eq "the program's window answers during the job" "1" "$(field answered <<<"$live")"
check_eq "the program's window repaints during the job" "1" "$(field painted <<<"$live")"
check_eq "no drops taken during the job" "0" "$(field acceptfiles <<<"$live")"
driver drop "$W\\other.txt"
driver click-tab 1
sleep 0.3
screenshot job_window_mid_job
wait "$watcher" || fail "the job window did not appear"
watch=$(cat "$D/watch.txt")
calls=$(recorded_commands "$D" | wc -l)
[ "$calls" -ge 8 ] || fail "expected many batches, got $calls"
check_eq "one window from first batch to last" "1" "$(field windows <<<"$watch")"
check_eq "never hidden while it stood" "0" "$(field hidden-samples <<<"$watch")"
check_eq "the bar never goes back" "0" "$(field bar-back <<<"$watch")"
check_eq "the bar moves" "1" "$(field bar-moved <<<"$watch")"
check_eq "the window there from the first batch" "1" "$(field calls-at-start <<<"$watch")"
check_eq "the window stays until the last batch" "$calls" "$(field calls-at-end <<<"$watch")"
after=$(driver ping 1000)
check_eq "enabled again after the job" "1" "$(field enabled <<<"$after")"
check_eq "drops taken again after the job" "1" "$(field acceptfiles <<<"$after")"
check_eq "the click during the job changed no page" "page=0" "$(driver ui-window | tr -d '\r' | grep '^page=')"
check_eq "the drop during the job left the list as it was" "60" "$(driver ui-list | wc -l | tr -d ' ')"
recorded_commands "$D" | grep -q other.txt && fail "the drop during the job was archived"
check_eq "every file archived" "60" "$(archive_names "$D/arc.lzh" | wc -l)"
driver nomsgbox エラー 300 || fail "the job showed an error"
driver close
wait_program; check_eq "exit status after close" 0 $?

# --- Cancel in the third of many slow calls: with the hook the stand-in hears
# it within its 20 s call; without the hook the call runs out (5 s, longer
# than a busy machine takes to start the driver that presses キャンセル) and
# the job stops after it. Either way the batches written before are thrown
# away with the job's own archive: there was no archive, and there is none.
for dll in recorder recorder-plain; do
  D=$(case_dir "job_cancel_$dll")
  use_recorder "$D"
  cp "$SORVANI_WIN_BUILD/$dll/UNLHA32.DLL" "$D/UNLHA32.DLL"
  W=$(winpath "$D")
  mkdir -p "$D/in"
  many_files "$D/in" "$W\\in" 60
  write_settings "$D" "$W\\arc.lzh" OFF
  # The first call is long enough for the window to come during it.
  if [ "$dll" = recorder ]; then delays="1000 300 20000"; else delays="1000 300 5000"; fi
  UNLHA_RECORD_DELAY_MS=$delays start_program "$D"
  driver window || fail "$dll: no window"
  driver drop "${MANY_ARGS[@]}"
  driver job-watch "$W\\UNLHA32.log" 30000 >"$D/watch.txt" 2>&1 &
  watcher=$!
  until_true 20 calls_at_least "$D" 3 || fail "$dll: no third batch"
  sleep 0.3
  driver job-cancel 10000 >/dev/null || fail "$dll: the job window stayed after キャンセル"
  check_eq "$dll: error box after cancel" "圧縮ファイル $W\\arc.lzhを作成できませんでした。
キャンセルされました。" "$(driver msgbox エラー 30000 | sjis_to_utf8 | tr -d '\r')"
  wait "$watcher"
  check_eq "$dll: one window" "1" "$(field windows <"$D/watch.txt")"
  check_eq "$dll: the bar advanced by batches" "1" "$(field bar-moved <"$D/watch.txt")"
  check_eq "$dll: no batch after the cancelled one" "3" "$(recorded_commands "$D" | wc -l)"
  [ -e "$D/arc.lzh" ] && fail "$dll: an archive was left after the cancel"
  check_eq "$dll: no file of the job left" "" "$(ls "$D" | grep -e '\.tmp$' -e '^~sorvani-')"
  driver window 500 || fail "$dll: the program ended after a cancel with OFF"
  driver close
  wait_program; check_eq "$dll: exit status after close" 0 $?
done

finish
