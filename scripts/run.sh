#!/usr/bin/env bash
# Runs Sorvani under Wine on the current desktop (or a fresh Xvfb), with the
# program's settings beside build/win/Sorvani.exe. Arguments are passed on.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
export SORVANI_SRC=$src SORVANI_WIN_BUILD=$src/build/win SORVANI_WINE_STATE=$src/build/run/wine
# shellcheck source=../tests/wine/lib.sh
source "$src/tests/wine/lib.sh"
wine_setup >/dev/null
trap wine_teardown EXIT
echo "DISPLAY=$DISPLAY"
cd "$SORVANI_WIN_BUILD"
wine ./Sorvani.exe "$@"
