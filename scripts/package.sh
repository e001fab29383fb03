#!/usr/bin/env bash
# Builds the Debian package tamberlo_<version>_<arch>.deb from the build in
# build/ (or $1), its Depends found by dpkg-shlibdeps, and prints its path.
# With lintian at hand (scripts/setup.sh --test installs it), also checks it.
# usage: scripts/package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
scripts/build.sh "$dir" >/dev/null
# Files made under a umask other than 022 would give the package odd modes.
umask 022
out=$(cd "$dir" && cpack -G DEB 2>&1) || { echo "$out" >&2; exit 1; }
deb=$(ls -t "$dir"/package/tamberlo_*.deb | head -1)
if command -v lintian >/dev/null; then
  # lintian's note about running as root is no finding.
  lintian --tag-display-limit 0 "$deb" 2> >(grep -v 'running with root privileges' >&2) >&2 ||
    { echo "package: lintian reports errors" >&2; exit 1; }
fi
echo "$deb"
