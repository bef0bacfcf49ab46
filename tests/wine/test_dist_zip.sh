#!/usr/bin/env bash
# The release zip as a user gets it, made by the script make dist runs: what
# it holds and its checksum; binaries stripped, importing only system DLLs and
# carrying the version of the zip's name, hardened (ASLR, DEP, stack
# protection, _FORTIFY_SOURCE) and, for the program, with its manifest (run
# as invoker, Windows 7 to 11, long paths); a readme in Shift-JIS with CRLF that
# quotes the program's texts exactly; and, unpacked into a fresh folder of a
# fresh Wine prefix with nothing else installed, a command-line run and a drop
# that make archives lhasa tests clean.
source "$(dirname "$0")/lib.sh"

OBJDUMP=x86_64-w64-mingw32-objdump
# What every 64-bit Windows the readme names has in its system folder. The
# program's own UNLHA32.DLL ships beside it; a runtime DLL of the compiler
# (libstdc++-6, libgcc_s_seh-1, libwinpthread-1) would be missing on the
# user's machine.
SYSTEM_DLLS="advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll
shell32.dll shlwapi.dll user32.dll version.dll"

work="$SORVANI_WINE_STATE/dist"
rm -rf "$work"
mkdir -p "$work/out"

if ! bash "$SORVANI_SRC/scripts/dist.sh" "$SORVANI_WIN_BUILD" "$work/out" >"$work/dist.log" 2>&1; then
  cat "$work/dist.log" >&2
  fail "scripts/dist.sh failed"
  finish
fi
zips=("$work"/out/*.zip)
check_eq "one zip" 1 "${#zips[@]}"
zip=${zips[0]}
version=$(basename "$zip" | sed -n 's/^Sorvani-\([0-9]\+\(\.[0-9]\+\)\{1,3\}\)-win64\.zip$/\1/p')
[ -n "$version" ] || { fail "zip name $(basename "$zip") is not Sorvani-<version>-win64.zip"; finish; }
echo "ok: zip $(basename "$zip"), version $version"
if (cd "$work/out" && sha256sum --check --quiet "$(basename "$zip").sha256"); then
  echo "ok: the SHA-256 file matches the zip"
else
  fail "the SHA-256 file does not match the zip"
fi
check_eq "zip contents" "LICENSE
Sorvani.exe
UNLHA32.DLL
readme.txt" "$(unzip -Z1 "$zip" | LC_ALL=C sort)"

# A prefix of its own, made for this test, so that nothing the other tests
# put in theirs can stand in for something the zip lacks.
export WINEPREFIX="$work/prefix"
remove_prefix() {
  wineserver -k 2>/dev/null
  wineserver -w 2>/dev/null
  rm -rf "$WINEPREFIX"
}
trap remove_prefix EXIT
wine_setup >"$work/prefix.log" 2>&1 || { fail "cannot make a fresh prefix (see $work/prefix.log)"; finish; }

# Unpacked as a user would, into a folder of a Japanese name.
inst="$WINEPREFIX/drive_c/ツール/Sorvani"
mkdir -p "$inst"
unzip -q "$zip" -d "$inst"
I=$(winpath "$inst")

# field NAME: a line NAME=value of the driver's version output in $info.
field() { sed -n "s/^$1=//p" <<<"$info"; }
four=$(printf '%s.0.0.0' "$version" | cut -d. -f1-4)
for binary in Sorvani.exe UNLHA32.DLL; do
  imports=$($OBJDUMP -p "$inst/$binary" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  foreign=$(for dll in $imports; do
    [ "$binary/$dll" = Sorvani.exe/unlha32.dll ] && continue
    grep -qw "$dll" <<<"$SYSTEM_DLLS" || echo "$dll"
  done)
  check_eq "$binary imports only system DLLs ($(echo $imports))" "" "$foreign"
  check_eq "$binary has no debug sections" "" "$($OBJDUMP -h "$inst/$binary" | grep -o '\.debug_[a-z]*' | sort -u)"
  check_eq "$binary has no symbol table" "no symbols" "$(LC_ALL=C x86_64-w64-mingw32-nm "$inst/$binary" 2>&1 | sed 's/.*: //')"

  # As the properties page reads it, in the fresh prefix.
  info=$(driver version "$I\\$binary" | sjis_to_utf8 | tr -d '\r')
  check_eq "$binary: file version" "$four" "$(field fixed)"
  check_eq "$binary: product version" "$four" "$(field product)"
  check_eq "$binary: FileVersion text" "$version" "$(field FileVersion)"
  check_eq "$binary: ProductVersion text" "$version" "$(field ProductVersion)"
  check_eq "$binary: product name" "Sorvani" "$(field ProductName)"
  check_eq "$binary: original file name" "$binary" "$(field OriginalFilename)"
  check_eq "$binary: Japanese" "0411 932" "$(field translation)"
  description=$(field FileDescription)
  if LC_ALL=C.UTF-8 grep -qP '[\x{3040}-\x{30ff}\x{4e00}-\x{9fff}]' <<<"$description"; then
    echo "ok: $binary: description in Japanese ($description)"
  else
    fail "$binary: description not in Japanese: [$description]"
  fi
  case "$(field LegalCopyright)" in
    *"the Sorvani developers"*) echo "ok: $binary: copyright" ;;
    *) fail "$binary: copyright [$(field LegalCopyright)]" ;;
  esac
done

# Hardening and the manifest, read from the binaries as they are in the zip.
while read -r line; do
  case "$line" in
    ok:*) echo "$line" ;;
    *) fail "${line#FAIL: }" ;;
  esac
done < <(python3 "$SORVANI_SRC/scripts/pe_checks.py" "$inst/Sorvani.exe" "$inst/UNLHA32.DLL" 2>&1)

if python3 "$SORVANI_SRC/tests/wine/dist_readme.py" "$inst/readme.txt" "$version" "$SORVANI_SRC"; then :; else
  fail "readme.txt (above)"
fi
check_eq "LICENSE is the MIT licence of the Sorvani developers" "MIT License
Copyright (c) 2026 the Sorvani developers" "$(tr -d '\r' <"$inst/LICENSE" | grep -E '^(MIT License|Copyright)')"

# The user's files, outside the program's folder. Their Japanese names
# leave 7-Zip out of the comparisons: it extracts them as raw Shift-JIS bytes.
data="$WINEPREFIX/drive_c/data"
D=$(winpath "$data")
mkdir -p "$data/in/資料/sub" "$data/out"
printf 'hello\r\n' >"$data/in/a.txt"
seq 1 30000 >"$data/in/資料/numbers.txt"
head -c 200000 /dev/urandom >"$data/in/資料/sub/random.bin"
mkdir -p "$data/in/資料/empty"

# A command-line run, the settings file beside the program as the readme says.
write_settings "$inst" "$D\\out\\cli.lzh"
start_program "$inst" "$D\\in\\a.txt" "$D\\in\\資料\\"
check_eq "command line: report box" "圧縮ファイル $D\\out\\cli.lzhを作成しました。" \
  "$(driver msgbox 情報 60000 | sjis_to_utf8 | tr -d '\r')"
wait_program 120; check_eq "command line: exit status" 0 $?
check_eq "command line: lhasa tests the archive clean" 0 "$(lhasa t "$data/out/cli.lzh" >/dev/null 2>&1; echo $?)"
SKIP_7Z=1 same_tree "command line: the archive holds the files" "$data/in" "$data/out/cli.lzh"

# A drop on the window, ending the program after it.
write_settings "$inst" "$D\\out\\drop.lzh" ON
start_program "$inst"
driver window 60000 >/dev/null || fail "drop: no window"
driver drop "$D\\in\\資料" "$D\\in\\a.txt"
wait_program 120
status=$?
[ "$status" -eq 124 ] && driver anybox 100 | sjis_to_utf8 >&2
check_eq "drop: the program ends after the drop with status 0" 0 "$status"
check_eq "drop: lhasa tests the archive clean" 0 "$(lhasa t "$data/out/drop.lzh" >/dev/null 2>&1; echo $?)"
SKIP_7Z=1 same_tree "drop: the archive holds the files" "$data/in" "$data/out/drop.lzh"

check_eq "the program's folder holds only the zip's files and the settings" "LICENSE
Sorvani.exe
Sorvani.ini
UNLHA32.DLL
readme.txt" "$(ls -A "$inst" | LC_ALL=C sort)"

finish
