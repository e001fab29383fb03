#!/usr/bin/env bash
# The package as a user gets it: builds tamberlo_<version>_<arch>.deb from
# build/, installs it with apt-get on this machine, runs the installed
# tamberlo-cli (--version and a tiny copy) and removes the package again,
# also when a step fails. Leaves an already installed tamberlo alone.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ $(id -u) -ne 0 ]]; then
  echo "package test: skipped, installing needs root"
  exit 0
fi
if [[ $(dpkg-query -W -f='${Status}' tamberlo 2>/dev/null || true) == "install ok installed" ]]; then
  echo "package test: skipped, a tamberlo package is installed already"
  exit 0
fi

deb=$(realpath "$(scripts/package.sh build)")
work=$(mktemp -d)
export DEBIAN_FRONTEND=noninteractive
# Lock::Timeout: wait for an apt-get that another program is running.
cleanup() {
  apt-get purge -y -qq -o DPkg::Lock::Timeout=300 tamberlo >/dev/null 2>&1 || dpkg --purge tamberlo >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
apt-get install -y -qq -o DPkg::Lock::Timeout=300 --no-install-recommends "$deb" >/dev/null

[[ $(/usr/bin/tamberlo-cli --version | head -n 1) == "tamberlo-cli (Tamberlo) $(dpkg-deb -f "$deb" Version)" ]] ||
  { echo "package test: the installed tamberlo-cli reports another version" >&2; exit 1; }
for f in /usr/bin/tamberlo /usr/share/applications/tamberlo.desktop /usr/share/man/man1/tamberlo-cli.1.gz \
         /usr/share/icons/hicolor/scalable/apps/tamberlo.svg /usr/share/doc/tamberlo/copyright; do
  [[ -e $f ]] || { echo "package test: $f is not installed" >&2; exit 1; }
done
mkdir -p "$work/src/sub"
printf 'tamberlo\n' >"$work/src/sub/a.txt"
(cd "$work" && HOME=$work /usr/bin/tamberlo-cli --lang en --modified-since 1601-01-01 --mkdir src dst/new >/dev/null 2>&1)
cmp -s "$work/src/sub/a.txt" "$work/dst/new/sub/a.txt" ||
  { echo "package test: the installed tamberlo-cli did not copy" >&2; exit 1; }
echo "package test: $(basename "$deb") ($(( $(stat -c %s "$deb") / 1024 )) KiB) installed, ran, removed"
