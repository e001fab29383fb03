#!/usr/bin/env bash
# Checks the resources of a built Windows program (wrestool, from icoutils:
# scripts/setup.sh --windows): the icon, the version resource holding
# VERSION, and a manifest that asks for the user's own rights and long
# paths, sets no active code page, and for the window (tamberlo.exe) also
# Common Controls 6 and per-monitor DPI awareness.
#   scripts/check-windows-resources.sh EXE VERSION
set -euo pipefail
exe=$1 version=$2
fail() { echo "check-windows-resources: $exe: $*" >&2; exit 1; }
list=$(wrestool -l "$exe")
grep -q -- '--type=14 ' <<<"$list" || fail "no icon"
grep -q -- '--type=16 ' <<<"$list" || fail "no version resource"
# The version's texts are UTF-16: drop the zero bytes to read them.
texts=$(wrestool -x --raw -t16 "$exe" | tr -d '\0')
grep -aq "ProductVersion$version" <<<"$texts" || fail "the version resource does not hold $version"
grep -aq "FileVersion$version" <<<"$texts" || fail "the version resource does not hold $version"
manifest=$(wrestool -x --raw -t24 -n1 "$exe")
[[ -n $manifest ]] || fail "no manifest"
must=('level="asInvoker"' '<longPathAware[^>]*>true<')
if [[ $(basename "$exe") == tamberlo.exe ]]; then
  must+=('name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' '>PerMonitorV2, PerMonitor<' '>true/pm<')
fi
for pattern in "${must[@]}"; do
  grep -Eq "$pattern" <<<"${manifest//$'\n'/ }" || fail "the manifest lacks $pattern"
done
# GetACP must stay the system's code page (932 on a Japanese Windows).
! grep -qi '<activeCodePage' <<<"$manifest" || fail "the manifest sets an active code page"
echo "check-windows-resources: $exe: icon, version $version, manifest"
