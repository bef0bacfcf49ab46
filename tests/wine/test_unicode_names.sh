#!/usr/bin/env bash
# Names that code page 932 cannot hold (café, 10〜20 with U+301C, 1−2 with
# U+2212, emoji, Hangul, simplified Chinese, a folder 폴더é), beside names it
# holds (cafe, 表 and ソ with their 0x5C trail bytes), from a drop, the command
# line and a wildcard to the archive: every file once under its exact name
# (bsdtar reads 0x44/0x45), every file's bytes under its stand-in for lhasa,
# 7-Zip and jlha; archives of 932 names made by the same ANSI calls as before;
# a held file and a name UTF-16 cannot carry named exactly in the error box.
#
# The regressions of the ANSI program: the command line's best fit took
# cafe.txt for café.txt, a '?' from the conversion matched cafe1.txt or a
# sibling folder adir, a wildcard dropped café.txt, and a folder 폴더é was
# "not found".
source "$(dirname "$0")/lib.sh"

# The fixture: the names of the issue (😀.txt, 😀😀.txt and 한글.txt share
# stand-ins), and a folder 폴더é of more (a subfolder among them).
TOP_FILES=(café.txt cafe.txt 10〜20.txt 1−2.txt 😀.txt 😀😀.txt 한글.txt 简体.txt 表.txt ソ.txt)
FOLDER_FILES=(폴더é/é.txt 폴더é/表.txt 폴더é/ソ.txt 폴더é/😀.txt 폴더é/sub한/〜.txt 폴더é/sub한/plain.txt)

# fixture DIR: the fixture in DIR, each file with contents of its own.
fixture() {
  local d=$1 path
  mkdir -p "$d/폴더é/sub한"
  for path in "${TOP_FILES[@]}" "${FOLDER_FILES[@]}"; do
    printf 'contents of %s\r\n' "$path" >"$d/$path"
  done
}

# previous_archive DIR: DIR/arc.lzh with one member old.txt, which a job
# replaces whole; its md5sum goes to PREVIOUS.
previous_archive() {
  local out
  printf 'old\r\n' >"$1/old.txt"
  out=$(driver unlha "a $(winpath "$1/arc.lzh") $(winpath "$1/old.txt")")
  # On a loaded machine wine has returned without running the driver at all
  # (it printed nothing and made nothing): asked again then, saying so.
  if [ ! -f "$1/arc.lzh" ] && [ -z "$out" ]; then
    echo "note: the driver printed nothing and made no archive; asking again" >&2
    out=$(driver unlha "a $(winpath "$1/arc.lzh") $(winpath "$1/old.txt")")
  fi
  [ -f "$1/arc.lzh" ] || fail "no previous archive made: $out"
  PREVIOUS=$(md5sum <"$1/arc.lzh")
}

# job_ended WHAT DIR: after a drop with AUTO_EXIT OFF, waits until the job
# has put its archive in the previous one's place (its last step) or an error
# box shows; fails with the box's text then.
job_ended() {
  local n
  for n in $(seq 200); do
    [ "$(md5sum <"$2/arc.lzh")" != "$PREVIOUS" ] && return 0
    if ! driver nomsgbox エラー 100 2>/dev/null; then
      fail "$1: an error box: $(driver msgboxw エラー 1000 | tr -d '\r')"
      return 1
    fi
    sleep 0.2
  done
  fail "$1: the archive was not replaced within a minute"
  return 1
}

# only_wide_calls WHAT DIR: the job made its calls through UnlhaW, all of them.
only_wide_calls() {
  local calls
  calls=$(recorded_commands_raw "$2")
  if [ -z "$calls" ]; then
    fail "$1: no archiver call"
  elif grep -qv '^UnlhaW ' <<<"$calls"; then
    fail "$1: calls through Unlha in a job of names outside 932: $(grep -v '^UnlhaW ' <<<"$calls" | head -2)"
  else
    echo "ok: $1: every call through UnlhaW"
  fi
}

# The whole check of an archive made from the fixture (or a part of it):
# exact names once each, exact bytes, tested clean, every file under its
# stand-in, and the exact names stored after the 932 ones.
check_archive() {
  local what=$1 expected=$2 archive=$3
  check_eq "$what: exact names, each once" "$(tree_names "$expected")" "$(exact_names "$archive")"
  exact_tree "$what" "$expected" "$archive"
  tested_clean "$what" "$archive"
  standin_tree "$what" "$expected" "$archive"
  check_eq "$what: 0x44/0x45 exactly where 932 lacks a name, each after its 0x01/0x02" "" \
    "$(lzh_misplaced "$archive")"
}

# report_is WHAT DIR: the report box of a command-line job that archived
# everything it was given (a path it did not find would be listed).
report_is() {
  check_eq "$1: report box" "情報
圧縮ファイル $(winpath "$2/arc.lzh")を作成しました。" "$(driver anybox | sjis_to_utf8 | tr -d '\r')"
}

# A drop of the files and the folder: the list shows the exact paths, every
# call goes through UnlhaW, and the archive (replacing the previous one)
# holds every file once under its exact name.
D=$(case_dir unicode_drop)
use_recorder "$D"
W=$(winpath "$D")
fixture "$D/in"
previous_archive "$D"
write_settings "$D" "$W\\arc.lzh" OFF
start_program "$D"
driver window || fail "no window"
drops=()
for name in "${TOP_FILES[@]}" 폴더é; do
  drops+=("$W\\in\\$name")
done
driver dropw "${drops[@]}"
job_ended "drop" "$D"
check_eq "drop: the list shows the exact paths" "$(printf '%s\n' "${drops[@]}" | LC_ALL=C sort)" \
  "$(driver ui-listw | tr -d '\r' | LC_ALL=C sort)"
only_wide_calls "drop" "$D"
check_archive "drop" "$D/in" "$D/arc.lzh"
driver close
wait_program; check_eq "drop: exit status after close" 0 $?

# While a call runs, the job window names its member exactly (the library
# reports it in UTF-16 beside the ANSI stand-in; here the recording
# stand-in does, for a call it holds up for three seconds).
D=$(case_dir unicode_job_window)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/in"
printf 'slow\r\n' >"$D/in/한글😀.txt"
previous_archive "$D"
write_settings "$D" "$W\\arc.lzh" OFF
UNLHA_RECORD_DELAY_MS=3000 start_program "$D"
driver window || fail "no window"
driver dropw "$W\\in\\한글😀.txt"
if driver job-textw "한글😀.txt" 20000 >/dev/null; then
  echo "ok: job window: the member's exact name"
else
  fail "job window: the member's exact name not shown"
fi
job_ended "job window" "$D"
driver close
wait_program

# The same names on the command line: Wine hands a Windows program the exact
# wide command line (checked first, so a failure below is the program's).
D=$(case_dir unicode_command_line)
use_recorder "$D"
W=$(winpath "$D")
fixture "$D/in"
previous_archive "$D"
write_settings "$D" "$W\\arc.lzh"
args=()
for name in "${TOP_FILES[@]}" 폴더é; do
  args+=("$W\\in\\$name")
done
check_eq "the wide command line holds the exact names" "$(printf '%s\n' "${args[@]}")" \
  "$(driver argsw "${args[@]}" | tr -d '\r')"
start_program "$D" "${args[@]}"
report_is "command line" "$D"
wait_program; check_eq "command line: exit status" 0 $?
only_wide_calls "command line" "$D"
check_archive "command line" "$D/in" "$D/arc.lzh"

# A wildcard matches every name in its folder, exactly, each once.
D=$(case_dir unicode_wildcard)
use_recorder "$D"
W=$(winpath "$D")
fixture "$D/in"
previous_archive "$D"
write_settings "$D" "$W\\arc.lzh"
mkdir -p "$D/expect"
cp "$D"/in/*.txt "$D/expect/"
start_program "$D" "$W\\in\\*.txt"
report_is "wildcard" "$D"
wait_program; check_eq "wildcard: exit status" 0 $?
only_wide_calls "wildcard" "$D"
check_archive "wildcard" "$D/expect" "$D/arc.lzh"

# The faults of the ANSI program, one row each: the files made (a folder by
# a file in it), the arguments (relative to the folder in\), and what the
# archive must hold, by exact name; every file's bytes are checked through
# bsdtar, so cafe.txt's bytes under café.txt's name would fail too.
regressions=(
  "best_fit|plain.txt café.txt cafe.txt|plain.txt café.txt|café.txt plain.txt"
  "question_mark_file|café한.txt cafe1.txt|café한.txt|café한.txt"
  "question_mark_folder|简dir/x.txt adir/y.txt|简dir|简dir/ 简dir/x.txt"
  "wildcard_drops_none|café.txt cafe.txt plain.txt|*.txt|café.txt cafe.txt plain.txt"
  "folder_not_found|폴더é/a.txt 폴더é/한/b.txt|폴더é|폴더é/ 폴더é/a.txt 폴더é/한/ 폴더é/한/b.txt"
)
# The lists are split on blanks with globbing off: "*.txt" is the program's.
set -f
for row in "${regressions[@]}"; do
  IFS='|' read -r name files arguments members <<<"$row"
  D=$(case_dir "unicode_$name")
  W=$(winpath "$D")
  args=()
  for path in $files; do
    mkdir -p "$(dirname "$D/in/$path")"
    printf 'contents of %s\r\n' "$path" >"$D/in/$path"
  done
  for path in $arguments; do args+=("$W\\in\\$path"); done
  mkdir -p "$D/expect"
  for path in $members; do
    case "$path" in
      */) mkdir -p "$D/expect/$path" ;;
      *) cp "$D/in/$path" "$D/expect/$path" ;;
    esac
  done
  previous_archive "$D"
  write_settings "$D" "$W\\arc.lzh"
  start_program "$D" "${args[@]}"
  report_is "$name" "$D"
  wait_program; check_eq "$name: exit status" 0 $?
  check_eq "$name: exact names, each once" "$(printf '%s\n' $members | LC_ALL=C sort)" "$(exact_names "$D/arc.lzh")"
  exact_tree "$name" "$D/expect" "$D/arc.lzh"
done
set +f

# Names 932 holds, 表 and ソ among them, a folder of them and ～ (U+FF5E, the
# wave dash of 932, where 〜 U+301C is not): the same ANSI call as before
# (Shift-JIS in the log, no UnlhaW) and no exact-name headers in the archive.
D=$(case_dir unicode_only_932)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/in/資料/ソフト"
printf 'a\r\n' >"$D/in/表.txt"; printf 'b\r\n' >"$D/in/ソ.txt"
printf 'c\r\n' >"$D/in/資料/ソフト/表.txt"; printf 'd\r\n' >"$D/in/ｶﾅ～.txt"
write_settings "$D" "$W\\arc.lzh"
start_program "$D" "$W\\in\\表.txt" "$W\\in\\ソ.txt" "$W\\in\\資料" "$W\\in\\ｶﾅ～.txt"
report_is "932 names" "$D"
wait_program; check_eq "932 names: exit status" 0 $?
check_eq "932 names: one ANSI call, as before" "a -rxa1 $W\\arc.lzh  $W\\in\\  表.txt ソ.txt 資料\\*.* ｶﾅ～.txt" \
  "$(recorded_commands "$D")"
check_eq "932 names: no exact-name headers" "" "$(lzh_headers "$D/arc.lzh" | cut -f1 | grep -E '\b4[45]\b')"
SKIP_7Z=1 same_tree "932 names" "$D/in" "$D/arc.lzh"

# A file whose name 932 lacks, held open by another program: the box names it
# exactly (the library's message comes back through UnlhaW in UTF-16, not as
# its stand-in caf_.txt), the job fails and the previous archive stays.
D=$(case_dir unicode_held_file)
W=$(winpath "$D")
mkdir -p "$D/in"
printf 'held\r\n' >"$D/in/café.txt"; printf 'free\r\n' >"$D/in/plain.txt"
previous_archive "$D"
write_settings "$D" "$W\\arc.lzh"
(exec wine "$SORVANI_WIN_BUILD/sorvani-holder.exe" "$W\\in\\café.txt" 120000 >"$D/holder.txt" 2>&1) &
holder=$!
for _ in $(seq 200); do grep -q held "$D/holder.txt" && break; sleep 0.1; done
grep -q held "$D/holder.txt" || fail "held file: the holder did not get café.txt: $(cat "$D/holder.txt")"
start_program "$D" "$W\\in\\plain.txt" "$W\\in\\café.txt"
check_eq "held file: the box names it exactly, and why" "圧縮ファイル $W\\arc.lzhを作成できませんでした。
ファイルが使用中のため読み込めません: $W\\in\\café.txt" "$(driver msgboxw エラー 30000 | tr -d '\r')"
wait_program; check_eq "held file: exit status" 1 $?
kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null
check_eq "held file: previous archive byte for byte" "$PREVIOUS" "$(md5sum <"$D/arc.lzh")"
check_eq "held file: no leftover of the job" "" "$(ls "$D" | grep '^~sorvani')"

# A path with a surrogate without its pair. Windows allows such a name, but
# Wine's file system cannot hold one (CreateFileW fails: its Unix names are
# UTF-8), so under Wine the dropped path names no file: the job ends with
# the error box naming it, U+FFFD for the bad unit (not '?', which would be
# a wildcard, and not dropped from the report), no member sent to the
# archiver, and the previous archive byte for byte.
D=$(case_dir unicode_lone_surrogate)
use_recorder "$D"
W=$(winpath "$D")
mkdir -p "$D/in"
previous_archive "$D"
write_settings "$D" "$W\\arc.lzh" OFF
start_program "$D"
driver window || fail "no window"
driver dropw "$W\\in\\bad<U+D800>.txt"
box=$(driver msgboxw エラー 15000 | tr -d '\r')
case "$box" in
  *"$W\\in\\bad"$'\uFFFD'".txt"*) echo "ok: lone surrogate: the error box names the path" ;;
  *) fail "lone surrogate: the error box does not name $W\\in\\bad"$'\uFFFD'".txt: [$box]" ;;
esac
# No call, or only the one of a job that found nothing.
check_eq "lone surrogate: no member sent" "" \
  "$(recorded_commands "$D" | grep -vFx "a -rxa1 $W\\arc.lzh  $W\\in\\ ")"
check_eq "lone surrogate: previous archive byte for byte" "$PREVIOUS" "$(md5sum <"$D/arc.lzh")"
check_eq "lone surrogate: no leftover of the job" "" "$(ls "$D" | grep '^~sorvani')"
driver close
wait_program

finish
