#!/usr/bin/env bash
# Installs what building and testing need on a fresh Debian machine. Safe to run
# again: it only installs what is missing. Never installs wine32: this kernel runs
# no 32-bit programs, and with wine32 present the wine wrapper picks the 32-bit
# loader and fails.
set -euo pipefail

packages=(
  cmake make g++ googletest libgtest-dev libgmock-dev
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  wine wine64 xvfb xauth x11-utils imagemagick
  lhasa 7zip jlha-utils libarchive-tools unar hyperfine gzip time python3 zip unzip
  fonts-ipafont-gothic fonts-wine locales
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -q
  $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The mingw compiler comes in a win32-thread and a posix-thread flavour; we use
# std::thread, which needs the posix one.
if update-alternatives --list x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd update-alternatives --set x86_64-w64-mingw32-g++ /usr/bin/x86_64-w64-mingw32-g++-posix >/dev/null
  $sudo_cmd update-alternatives --set x86_64-w64-mingw32-gcc /usr/bin/x86_64-w64-mingw32-gcc-posix >/dev/null
fi

# Wine takes its ANSI code page from the locale, and garbles every non-ASCII
# string when the locale is missing from glibc: generate it system-wide when we
# may, and inside the build tree in any case (the harness points LOCPATH there).
if [ "$(id -u)" -eq 0 ] && ! locale -a 2>/dev/null | grep -qi '^ja_JP.utf8$'; then
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8 || true
fi
locdir="${LOCPATH_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build/locale}"
if [ ! -d "$locdir/ja_JP.UTF-8" ]; then
  mkdir -p "$locdir"
  localedef -i ja_JP -f UTF-8 "$locdir/ja_JP.UTF-8" 2>/dev/null || localedef -i ja_JP -f UTF-8 "$locdir/ja_JP.UTF-8" || true
fi
echo "setup: done"
