#!/usr/bin/env bash
# Cross-builds the two Windows programs, tamberlo.exe (the window) and
# tamberlo-cli.exe, for 64-bit Windows with MinGW-w64 (the C++ runtime
# linked in statically: each .exe needs only DLLs that come with Windows),
# checks their imports and resources, and makes the installer
# tamberlo-<version>-setup.exe with NSIS.
#   scripts/build-windows.sh [BUILD_DIR]     (default build-win-release)
# A BUILD_DIR not configured yet gets a Release build without tests; one
# already configured (the test stage's build-win) is built as it is. The
# stripped programs and the installer go to BUILD_DIR/installer.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-win-release}
scripts/setup.sh --windows
if [[ ! -f $dir/CMakeCache.txt ]]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DTAMBERLO_TESTS=OFF >/dev/null
fi
cmake --build "$dir" --target tamberlo tamberlo-cli -j "${JOBS:-$(nproc)}"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")
[[ -n $version ]] || { echo "build-windows: no project version in $dir/CMakeCache.txt" >&2; exit 1; }

out=$dir/installer
rm -rf "$out"
mkdir -p "$out/stage"
for exe in "$dir/winwindow/tamberlo.exe" "$dir/cli/tamberlo-cli.exe"; do
  x86_64-w64-mingw32-strip -o "$out/stage/$(basename "$exe")" "$exe"
done
for exe in "$out"/stage/*.exe; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | sort -u | tr '\n' ' ')
  # Anything but the system's own DLLs would have to travel with the .exe.
  for dll in $dlls; do
    case ${dll,,} in
      kernel32.dll | msvcrt.dll | advapi32.dll | shell32.dll | ole32.dll | oleaut32.dll | user32.dll | gdi32.dll | \
        comctl32.dll | comdlg32.dll | uxtheme.dll | dwmapi.dll | shlwapi.dll | api-ms-win-*) ;;
      *) echo "build-windows: $exe needs $dll" >&2; exit 1 ;;
    esac
  done
  scripts/check-windows-resources.sh "$exe" "$version"
  echo "build-windows: $exe ($(stat -c %s "$exe") bytes; imports $dlls)"
done

# The icon the build made for the window, the installer's too.
setup=$out/tamberlo-$version-setup.exe
makensis -V2 -DVERSION="$version" -DSTAGE="$(realpath "$out/stage")" \
  -DICON="$(realpath "$dir/winwindow/resources/tamberlo/tamberlo.ico")" -DLICENSE="$(realpath LICENSE)" \
  -DOUTFILE="$(realpath -m "$setup")" data/windows/tamberlo.nsi
echo "build-windows: $setup ($(stat -c %s "$setup") bytes)"
