#!/usr/bin/env bash
# Installs the Debian packages Tamberlo needs. Without arguments: what
# building and running it needs. With --test: also what the test command
# needs (GoogleTest, benchmark peers and the sshfs case's server and mount,
# fuzzing, packaging and checking tools).
# With --windows: what the Windows build and its tests under wine need
# (MinGW-w64, wine, the GoogleTest sources, the locale sources for a
# Japanese wine), the installer (NSIS), wrestool to read the programs'
# resources, and Xvfb for the window's tests.
# Does nothing when everything is present. Needs root (or sudo) to install.
set -euo pipefail

# qt6-charts-dev: the histogram's chart; its CMake files need
# libqt6opengl6-dev, which Debian 12's package does not pull in.
RUN_PACKAGES=(
  cmake g++ ninja-build pkg-config libicu-dev qt6-base-dev tzdata
  qt6-translations-l10n fonts-ipafont-gothic qt6-charts-dev libqt6opengl6-dev
)
TEST_PACKAGES=(
  libgtest-dev qt6-tools-dev qt6-l10n-tools xvfb xauth imagemagick
  e2fsprogs python3 hyperfine cpio rsync time clang libclang-rt-14-dev
  dpkg-dev lintian desktop-file-utils appstream groff-base
  exfat-fuse exfatprogs fusefat dosfstools fuse3 mount sshfs openssh-server
)

WINDOWS_PACKAGES=(
  cmake ninja-build g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine googletest python3 locales
  nsis icoutils xvfb xauth
)

PACKAGES=("${RUN_PACKAGES[@]}")
case ${1:-} in
  --test) PACKAGES+=("${TEST_PACKAGES[@]}") ;;
  --windows) PACKAGES=("${WINDOWS_PACKAGES[@]}") ;;
  "") ;;
  *) echo "usage: scripts/setup.sh [--test | --windows]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}" >&2
SUDO=
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "setup: run as root to install: ${missing[*]}" >&2; exit 1; }
  SUDO=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
