#!/usr/bin/env bash
# Where the program takes UNLHA32.DLL from: its own folder, else the system
# folder, and nowhere else. A library of that name in the current folder or
# on PATH would run with the user's rights and see every file archived; the
# recording stand-in, put there, writes its path to a trace file when any
# process loads it, so the trace shows whether it was ever loaded.
source "$(dirname "$0")/lib.sh"

OBJDUMP=x86_64-w64-mingw32-objdump
STANDIN="$SORVANI_WIN_BUILD/recorder/UNLHA32.DLL"
SYSTEM_DLL="$WINEPREFIX/drive_c/windows/system32/UNLHA32.DLL"
SYSTEM_W='C:\windows\system32\UNLHA32.DLL'

imports=$($OBJDUMP -p "$SORVANI_WIN_BUILD/Sorvani.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
grep -qx unlha32.dll <<<"$imports" && fail "Sorvani.exe imports UNLHA32.DLL: Windows would search for it before the program runs"
echo "ok: Sorvani.exe does not import UNLHA32.DLL"

# A folder with the program alone in app\, and stand-ins in the folder the
# program is started from (cwd\) and in a folder on PATH (onpath\).
D=$(case_dir library_search)
W=$(winpath "$D")
mkdir -p "$D/app" "$D/cwd" "$D/onpath"
mv "$D/Sorvani.exe" "$D/app/"
rm "$D/UNLHA32.DLL"
cp "$STANDIN" "$D/cwd/UNLHA32.DLL"
cp "$STANDIN" "$D/onpath/UNLHA32.DLL"
rm -f "$SYSTEM_DLL"
trap 'rm -f "$SYSTEM_DLL"' EXIT

# start_from_cwd: the program in app\, started from cwd\ with onpath\ on PATH.
start_from_cwd() {
  rm -f "$D/loads.txt"
  (cd "$D/cwd" && UNLHA_RECORD_LOADS="$W\\loads.txt" WINEPATH="$W\\onpath" exec wine "$D/app/Sorvani.exe") &
  PROGRAM_PID=$!
}
loads() { [ -f "$D/loads.txt" ] && tr -d '\r' <"$D/loads.txt"; }

# The trace works: the stand-in in a folder the program loads from leaves it.
cp "$STANDIN" "$D/app/UNLHA32.DLL"
start_from_cwd
driver window || fail "no window with the stand-in beside the program"
driver close
wait_program; check_eq "exit status after close" 0 $?
check_eq "the stand-in beside the program is the one loaded" "$W\\app\\UNLHA32.DLL" "$(loads)"

# No library beside the program nor in the system folder: the ones in the
# current folder and on PATH stay untouched; a box names where the program
# looked, and it ends with status 1.
rm "$D/app/UNLHA32.DLL"
start_from_cwd
check_eq "the box names the paths looked for" "UNLHA32.DLL が見つかりません。次の場所を探しました:
$W\\app\\UNLHA32.DLL
$SYSTEM_W" "$(driver msgbox エラー | sjis_to_utf8 | tr -d '\r')"
wait_program; check_eq "exit status without a library" 1 $?
check_eq "neither the current folder's nor PATH's library loaded" "" "$(loads)"

# A file beside the program that is no library is reported by its path; the
# program does not go looking elsewhere.
printf 'not a library' >"$D/app/UNLHA32.DLL"
start_from_cwd
box=$(driver msgbox エラー | sjis_to_utf8 | tr -d '\r')
wait_program; check_eq "exit status with a broken library" 1 $?
check_eq "the box names the broken library" "$W\\app\\UNLHA32.DLL" "$(tail -1 <<<"$box")"
grep -q '^UNLHA32.DLL を読み込めません' <<<"$box" || fail "the box does not say the library cannot be loaded: $box"
check_eq "nothing else loaded instead" "" "$(loads)"
rm "$D/app/UNLHA32.DLL"

# Nothing beside the program: the system folder's library is taken, and
# still not the current folder's or PATH's.
cp "$STANDIN" "$SYSTEM_DLL"
start_from_cwd
driver window || fail "no window with the library in the system folder"
driver close
wait_program; check_eq "exit status after close" 0 $?
check_eq "the system folder's library is the one loaded" "$SYSTEM_W" "$(loads)"
rm -f "$SYSTEM_DLL"

finish
