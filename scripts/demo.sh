#!/usr/bin/env bash
# The program's main job, end to end: with an archive path stored beside
# Sorvani.exe, a command-line run packs samples/demo into build/demo/demo.lzh,
# shows its report box, and an independent LHA reader lists the archive.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
export SORVANI_SRC=$src SORVANI_WIN_BUILD=$src/build/win SORVANI_WINE_STATE=$src/build/demo/wine
had_display=${DISPLAY:-}
# shellcheck source=../tests/wine/lib.sh
source "$src/tests/wine/lib.sh"
wine_setup >/dev/null
trap wine_teardown EXIT

demo_dir=$src/build/demo
archive=$demo_dir/demo.lzh
mkdir -p "$demo_dir"
write_settings "$SORVANI_WIN_BUILD" "$(winpath "$archive")" OFF
echo "settings: $SORVANI_WIN_BUILD/Sorvani.ini"
read_settings "$SORVANI_WIN_BUILD" | sed 's/^/  /'

args=()
for f in "$src"/samples/demo/*; do
  [ -d "$f" ] && args+=("$(winpath "$f")\\") || args+=("$(winpath "$f")")
done
echo "running: Sorvani.exe ${args[*]}"
(cd "$SORVANI_WIN_BUILD" && exec wine ./Sorvani.exe "${args[@]}") &
PROGRAM_PID=$!

# With a person at a real display the box waits for them; otherwise the
# driver reads it and presses OK.
if [ -n "$had_display" ] && [ -t 0 ]; then
  echo "report box:"; driver msgbox "情報" 60000 leave | sjis_to_utf8 | sed 's/^/  /'
  echo "(press OK in the box)"
else
  echo "report box (caption, then text):"
  driver anybox 120000 | sjis_to_utf8 | sed 's/^/  /'
fi
status=0
wait_program 120 || status=$?
echo "exit status: $status"
echo "archive listing (lhasa; it shows ? for each non-ASCII byte):"
lhasa l "$archive"
echo "archive listing (jlha, names decoded from Shift-JIS):"
LC_ALL=C.UTF-8 jlha ly "$archive"
exit "$status"
