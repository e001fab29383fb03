#!/usr/bin/env bash
# Installs the Debian packages Tamberlo builds, tests and runs with.
# Does nothing when everything is present. Needs root (or sudo) to install.
set -euo pipefail

PACKAGES=(
  cmake g++ ninja-build pkg-config libicu-dev libgtest-dev tzdata
  qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  fonts-ipafont-gothic xvfb xauth imagemagick hyperfine
  e2fsprogs cpio rsync python3 time clang libclang-rt-14-dev
  exfat-fuse exfatprogs fusefat dosfstools fuse3 mount
)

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
