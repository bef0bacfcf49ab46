#!/usr/bin/env bash
# A kill at any moment of writing leaves the archive path with nothing or
# with an archive that tests clean and holds only whole members, and the next
# call and the next run succeed. Killed: command-line runs of Sorvani.exe
# (several batches of large and small members into the job's own archive
# beside ARC_FILE: the first batch writes it through the library's temporary
# file, the later ones append in place) at seven moments spread over a run,
# after each of which ARC_FILE is byte for byte what it was (or, killed after
# the job put its archive in place, the new archive whole) and nothing but
# the job's leftovers lies beside it, which the next run removes; and single
# Unlha calls through the driver at three chosen moments (halfway through an
# append, after a whole large member of one, halfway through a rewrite).
source "$(dirname "$0")/lib.sh"

D=$(case_dir kill_safety)
W=$(winpath "$D")
ARC="$D/arc.lzh"
mkdir -p "$D/in" "$D/extra"
for i in 1 2 3 4; do
  head -c 5000000 /dev/urandom | base64 -w 76 >"$D/in/big_$i.txt"
done
many_files "$D/in" "$W\\in" 24
printf 'one more\r\n' >"$D/extra/extra.txt"
# Each batch of about seven members opens with a large one.
ARGS=()
for i in 1 2 3 4; do
  ARGS+=("$W\\in\\big_$i.txt" "${MANY_ARGS[@]:$(((i - 1) * 6)):6}")
done
write_settings "$D" "$W\\arc.lzh"

# end_state FILE: the end marker's offset and the file's size (our archives
# hold level-2 headers only).
end_state() {
  python3 - "$1" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb').read()
p = 0
while p < len(d) and d[p] != 0:
    p += struct.unpack_from('<H', d, p)[0] + struct.unpack_from('<I', d, p + 7)[0]
print(p, len(d))
PY
}

# The member names lhasa lists, sorted, on one line.
names() { lhasa l "$1" | awk 'f && /^-+/ {exit} f {print $NF} /^-+/ {f=1}' | sort | tr '\n' ' '; }

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# kill_wine PID: kill -9 of the Wine process, then wait until the wine
# server has closed its handles (the next call could not open the archive).
kill_wine() {
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
  sleep 0.5
}

TRAILING=0
NOTHING=0
# check_killed WHAT: nothing at all, or an archive lhasa and 7-Zip test clean
# whose every member extracts to its source file.
check_killed() {
  local what=$1 x bad=0 n=0 f
  if [ ! -e "$ARC" ]; then
    NOTHING=$((NOTHING + 1))
    echo "ok: $what: no archive"
    return
  fi
  read -r end size < <(end_state "$ARC")
  [ "$size" -gt $((end + 1)) ] && TRAILING=$((TRAILING + 1))
  check_eq "$what: lhasa tests it clean" 0 "$(lhasa t "$ARC" >/dev/null 2>&1; echo $?)"
  check_eq "$what: 7-Zip tests it clean" 0 "$(7zz t "$ARC" >/dev/null 2>&1; echo $?)"
  x=$(mktemp -d)
  (cd "$x" && lhasa xq "$ARC" >/dev/null 2>&1)
  for f in "$x"/*; do
    [ -e "$f" ] || continue
    n=$((n + 1))
    # extra.txt comes from the calls after earlier kills.
    cmp -s "$f" "$D/in/$(basename "$f")" || cmp -s "$f" "$D/extra/$(basename "$f")" || bad=$((bad + 1))
  done
  check_eq "$what: all $n members whole" 0 "$bad"
  rm -rf "$x"
}

# next_call WHAT: one more call adds a member to whatever the kill left; the
# members there before stay, nothing follows the end marker, no leftover.
next_call() {
  local what=$1 before=""
  [ -e "$ARC" ] && before=$(names "$ARC")
  local out
  out=$(driver unlha "a -rxa1 $W\\arc.lzh  $W\\extra\\ extra.txt" | sjis_to_utf8 | tr -d '\r')
  check_eq "$what: next call" "rc=0" "$(echo "$out" | head -1)"
  check_eq "$what: next call's archive tests clean" 0 "$(lhasa t "$ARC" >/dev/null 2>&1; echo $?)"
  check_eq "$what: next call keeps the members" "$(printf '%s\n' $before extra.txt | sort -u | tr '\n' ' ')" \
    "$(names "$ARC")"
  read -r end size < <(end_state "$ARC")
  check_eq "$what: nothing after the end marker" "$((end + 1))" "$size"
  check_eq "$what: no temporary file left" "" "$(ls "$D" | grep -v '^~sorvani-' | grep '\.tmp$')"
}

# A whole run first: how long one takes, and that it succeeds.
start=$(now_ms)
start_program "$D" "${ARGS[@]}"
check_eq "whole run: report box" "圧縮ファイル $W\\arc.lzhを作成しました。" \
  "$(driver msgbox 情報 120000 | sjis_to_utf8 | tr -d '\r')"
RUN_MS=$(($(now_ms) - start))
wait_program 60; check_eq "whole run: exit status" 0 $?
same_tree "whole run" "$D/in" "$ARC"
echo "one run takes $RUN_MS ms"

# A run killed after its replace leaves its new archive: the whole run's
# members, tested clean (its bytes differ by the files' last access times).
WHOLE=$(names "$ARC")
LEFTOVERS=0
for i in 1 2 3 4 5 6 7; do
  at=$((RUN_MS * i / 8))
  before=$(md5sum <"$ARC")
  start_program "$D" "${ARGS[@]}"
  sleep "$(printf '%d.%03d' $((at / 1000)) $((at % 1000)))"
  kill_wine "$PROGRAM_PID"
  now=$(md5sum <"$ARC")
  if [ "$now" = "$before" ]; then
    echo "ok: run killed after $at ms: the archive byte for byte as before"
  elif [ "$(names "$ARC")" = "$WHOLE" ] && lhasa t "$ARC" >/dev/null 2>&1; then
    echo "ok: run killed after $at ms, after the job's replace: the new archive whole"
  else
    fail "run killed after $at ms: the archive is neither the previous one nor the new one"
  fi
  check_eq "run killed after $at ms: nothing but the job's own files beside it" "" \
    "$(ls "$D" | grep -v -x -e arc.lzh -e in -e extra -e Sorvani.exe -e Sorvani.ini -e UNLHA32.DLL -e '~sorvani-.*')"
  ls "$D" | grep -q '^~sorvani-' && LEFTOVERS=$((LEFTOVERS + 1))
  next_call "run killed after $at ms"
done
[ "$LEFTOVERS" -ge 1 ] || fail "no killed run left a file of its job: the moments need retuning"

# unlha_in_background COMMAND: one call through the driver; CALL_PID is the
# Wine process.
unlha_in_background() {
  (exec wine "$DRIVER" unlha "$1" >/dev/null 2>&1) &
  CALL_PID=$!
}

# paced_in_background COMMAND: the same, with a progress procedure that
# sleeps 40 ms a call, so that the call writes at most about 6 MB/s and a
# kill finds it writing however fast the machine packs.
paced_in_background() {
  (UNLHA_PROC_PACE_MS=40 exec wine "$DRIVER" unlha-proc "$1" 0 >/dev/null 2>&1) &
  CALL_PID=$!
}

# wait_until CONDITION: polls for up to 60 s.
wait_until() {
  local n
  for n in $(seq 600); do
    eval "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Halfway through an append, then after a whole large member of it: the old
# members only, with the remains of the append after the end marker.
SMALL=("${MANY_ARGS[@]##*\\}")
for past in 1000000 7000000; do
  rm -f "$ARC"
  driver unlha "a -rxa1 $W\\arc.lzh  $W\\in\\ ${SMALL[*]:0:3}" >/dev/null
  old=$(names "$ARC")
  read -r end size < <(end_state "$ARC")
  unlha_in_background "a -rxa1 $W\\arc.lzh  $W\\in\\ big_1.txt big_2.txt"
  wait_until '[ "$(stat -c %s "$ARC")" -gt $((end + 1 + past)) ]' || fail "the append did not get $past bytes far"
  kill_wine "$CALL_PID"
  check_killed "append killed $past bytes in"
  # With several cores the second member may be packed ahead and written at
  # once, so the kill can land after the commit byte: then the archive holds
  # every member whole (check_killed tested them). Before it, only the old
  # members, with the uncommitted bytes behind the end marker.
  now=$(names "$ARC")
  if [ "$now" != "$old" ]; then
    check_eq "append killed $past bytes in, after its commit: old and new members" \
      "$(printf '%s\n' $old big_1.txt big_2.txt | sort | tr '\n' ' ')" "$now"
  else
    check_eq "append killed $past bytes in: bytes after the end marker" yes \
      "$(read -r e s < <(end_state "$ARC"); [ "$s" -gt $((e + 1)) ] && echo yes)"
  fi
  next_call "append killed $past bytes in"
done

# Halfway through a rewrite (a member is replaced): the archive byte for byte.
before=$(md5sum <"$ARC")
paced_in_background "a -rxa1 $W\\arc.lzh  $W\\in\\ big_3.txt extra.txt"
cp "$D/extra/extra.txt" "$D/in/extra.txt"
wait_until '[ "$(cat "$D"/arc.lzh.unlha-*.tmp 2>/dev/null | wc -c)" -gt 2000000 ]' || fail "no temporary file grew"
kill_wine "$CALL_PID"
rm -f "$D/in/extra.txt"
check_eq "rewrite killed: archive byte for byte" "$before" "$(md5sum <"$ARC")"
check_eq "rewrite killed: its temporary file is left" 1 "$(ls "$D" | grep -c '\.tmp$')"
next_call "rewrite killed"

echo "killed runs: $LEFTOVERS of 7 left files of their job; killed calls: $TRAILING had bytes after the end marker"

# And a run after all of that.
start_program "$D" "${ARGS[@]}"
check_eq "last run: report box" "圧縮ファイル $W\\arc.lzhを作成しました。" \
  "$(driver msgbox 情報 120000 | sjis_to_utf8 | tr -d '\r')"
wait_program 60; check_eq "last run: exit status" 0 $?
same_tree "last run" "$D/in" "$ARC"
check_eq "last run: no temporary file left" "" "$(ls "$D" | grep '\.tmp$')"
check_eq "last run: the killed jobs' files removed" "" "$(ls "$D" | grep '^~sorvani-')"

rm -f "$D"/in/big_*.txt
finish
