#!/usr/bin/env bash
# Cross-builds a self-contained tamberlo-cli.exe for 64-bit Windows with
# MinGW-w64 (the C++ runtime linked in statically: the .exe needs only
# DLLs that come with Windows) into ${1:-build-win-release}, and prints
# where it is and which DLLs it imports.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-win-release}
scripts/setup.sh --windows
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DTAMBERLO_TESTS=OFF >/dev/null
cmake --build "$dir" --target tamberlo-cli -j "${JOBS:-$(nproc)}"
exe=$dir/cli/tamberlo-cli.exe
x86_64-w64-mingw32-strip "$exe"
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | sort -u | tr '\n' ' ')
# Anything but the system's own DLLs would have to travel with the .exe.
for dll in $dlls; do
  case ${dll,,} in
    kernel32.dll | msvcrt.dll | advapi32.dll | shell32.dll | ole32.dll | user32.dll | api-ms-win-*) ;;
    *) echo "build-windows: $exe needs $dll" >&2; exit 1 ;;
  esac
done
echo "build-windows: $exe ($(stat -c %s "$exe") bytes; imports $dlls)"
