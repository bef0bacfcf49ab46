#!/usr/bin/env bash
# Packs a release for Windows users (make dist):
#   OUT/Sorvani-<version>-win64.zip         Sorvani.exe and UNLHA32.DLL (stripped
#                                           copies of a Release build), readme.txt
#                                           (Shift-JIS, CRLF) and LICENSE (CRLF)
#   OUT/Sorvani-<version>-win64.zip.sha256  its SHA-256, as sha256sum writes it
# The version is the build's (project() in CMakeLists.txt, written by CMake
# into WIN_BUILD/generated/VersionInfo.rc), so the zip's name and the binaries'
# version resources cannot disagree.
#   bash scripts/dist.sh [WIN_BUILD [OUT]]     defaults: build/win, dist
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
win=$(realpath -m "${1:-$src/build/win}")
out=$(realpath -m "${2:-$src/dist}")

die() { echo "dist: $*" >&2; exit 1; }

[ -f "$win/CMakeCache.txt" ] || die "no build in $win: run make build-win first"
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$win/CMakeCache.txt")
[ "$build_type" = Release ] || die "$win is a '$build_type' build; a release is made from a Release build"
version=$(sed -n 's/^#define SORVANI_VERSION_TEXT "\(.*\)"\r*$/\1/p' "$win/generated/VersionInfo.rc" 2>/dev/null)
[ -n "$version" ] || die "no version in $win/generated/VersionInfo.rc: run make build-win first"
for f in Sorvani.exe UNLHA32.DLL; do
  [ -f "$win/$f" ] || die "$win/$f is missing: run make build-win first"
done

# Never a release without the hardening the readme promises: ASLR, DEP,
# stack protection, _FORTIFY_SOURCE and the program's manifest.
checks=$(python3 "$src/scripts/pe_checks.py" "$win/Sorvani.exe" "$win/UNLHA32.DLL") ||
  { grep FAIL <<<"$checks" >&2; die "the binaries in $win lack what a release promises (above)"; }

name=Sorvani-$version-win64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/files"
x86_64-w64-mingw32-strip -o "$stage/files/Sorvani.exe" "$win/Sorvani.exe"
x86_64-w64-mingw32-strip -o "$stage/files/UNLHA32.DLL" "$win/UNLHA32.DLL"
# Users open these in Notepad or an older editor that expects the system's
# code page and CRLF. iconv stops at a character Shift-JIS cannot hold, so a
# readme that would come out garbled fails here.
to_crlf() { sed 's/\r*$/\r/'; }
sed "s/@VERSION@/$version/g" "$src/resources/dist/readme.txt" | iconv -f UTF-8 -t CP932 | to_crlf >"$stage/files/readme.txt"
to_crlf <"$src/LICENSE" >"$stage/files/LICENSE"

# Written beside, then moved: an interrupted run leaves no half zip under the
# release's name, and zip never adds to an old zip of that name.
(cd "$stage/files" && zip -q -X -9 "$stage/$name.zip" Sorvani.exe UNLHA32.DLL readme.txt LICENSE)
(cd "$stage" && sha256sum "$name.zip" >"$name.zip.sha256")
mkdir -p "$out"
mv -f "$stage/$name.zip" "$stage/$name.zip.sha256" "$out/"
echo "$out/$name.zip"
echo "$out/$name.zip.sha256: $(cut -d' ' -f1 "$out/$name.zip.sha256")"
