#!/usr/bin/env bash
# The Windows stage of the tests: installs the toolchain when missing,
# cross-builds the programs and the test suites with MinGW-w64 into
# build-win, makes a private wine prefix (the tests never see the
# machine's own) and an X display of its own (Xvfb: wine needs one for the
# window's tests), runs the suites under wine, and copies a generated tree
# with Japanese names through tamberlo-cli.exe, checking names, contents and
# file and folder times. Then builds the installer, installs it silently,
# runs both installed programs, uninstalls silently and checks that nothing
# is left. Prints each step's time and the stage's.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
# step NAME: the time since the last step (or the start) goes to NAME.
times=() last=$SECONDS
step() {
  times+=("$1 $((SECONDS - last)) s")
  echo "windows: step \"$1\" took $((SECONDS - last)) s"
  last=$SECONDS
}
scripts/setup.sh --windows
step setup

jobs=${JOBS:-$(nproc)}
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTAMBERLO_WERROR=ON >/dev/null
cmake --build build-win -j "$jobs" -- -k 0
step build

work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A zone with daylight saving, so that the local-time round trips cross it
# (wine takes the zone from the host's TZ when a process starts; the date
# tables run once more per zone of their own, tests/CMakeLists.txt).
export TZ=Europe/Berlin
xvfb=
cleanup() {
  wineserver -k 2>/dev/null || true
  [[ -z $xvfb ]] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# An X display of our own: Xvfb picks a free number and writes it to the
# descriptor given.
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "windows: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
wineboot --init >/dev/null 2>&1
wineserver -w
step "wine prefix"

# (With TAMBERLO_RESULTS, the test command's results folder, the results
# and the end-to-end checks below are recorded there for its summary.)
results=${TAMBERLO_RESULTS:-}
junit=()
[[ -z $results ]] || junit=(--output-junit "$results/windows.xml")
(cd build-win && ctest --output-on-failure --no-tests=error -j "$jobs" "${junit[@]}")
step ctest
checked() { [[ -z $results ]] || echo "$1 $2" >>"$results/windows-checks"; }

# A Japanese Windows: the ANSI code page is 932 (wine takes it from LANG;
# the host's ja_JP.UTF-8 locale is compiled into the work folder), so the
# copy converts Shift-JIS-looking names without being told the code page;
# the paths are given with either separator.
mkdir "$work/locale"
localedef -i ja_JP -f UTF-8 "$work/locale/ja_JP.UTF-8"
day=2024-02-08
python3 bench/make_tree.py "$work/src" --folders 60 --files 1500 --depth 4 --seed 15 --max-size 16K \
  --japanese 0.3 >"$work/summary"
mkdir "$work/dst"
status=0
LOCPATH=$work/locale LANG=ja_JP.UTF-8 wine build-win/cli/tamberlo-cli.exe --lang en --keep-thumbs --modified-since "$day" --no-progress \
  "Z:${work//\//\\}\\src" "Z:$work/dst" >"$work/out" 2>&1 || status=$?
# Exit 1 is right where a converted name meets another; verify.py decides
# what the copy must hold (times in Windows' steps of 100 ns).
[[ $status -le 1 ]] || { cat "$work/out" >&2; exit 1; }
python3 bench/verify.py "$work/src" "$work/dst" "$day" --code-page 932 --time-step 100
japanese=$(find "$work/dst" -name '*[ぁ-んァ-ン一-龯]*' | wc -l)
[[ $japanese -gt 0 ]] || { echo "windows: no Japanese name in the copy" >&2; exit 1; }
checked pass "cli copy"
echo "windows: cli copy under wine: $(tail -n 1 "$work/out"); $japanese Japanese names; $(cat "$work/summary")"

# On a console (wine makes one of a terminal: script gives it a pty) the
# text goes out as characters and shows Japanese whatever the console's code
# page; a processed list on standard output keeps its backslashes.
mkdir "$work/dst3"
shown=$(script -qc "wine build-win/cli/tamberlo-cli.exe --lang ja --modified-since $day --no-progress --list - \
  'Z:$work/src' 'Z:$work/dst3'" /dev/null | tr -d '\r' | sed 's/\x1b\[[?0-9;]*[a-zA-Z]//g')
grep -q '^コピー処理が完了しました' <<<"$shown" || { echo "windows: console text: $shown" >&2; exit 1; }
grep -q '^Z:\\.*\\日本語' <<<"$shown" || { echo "windows: console list: $shown" >&2; exit 1; }
checked pass "console"
echo "windows: console under wine shows: $(grep -m 1 '日本語' <<<"$shown")"
step "cli copy and console"

# Ctrl-C (wine turns SIGINT into the console's CTRL_C_EVENT): the run stops
# after its current entry, ends with 130 and leaves no temporary file.
mkdir "$work/dst2"
wine build-win/cli/tamberlo-cli.exe --lang en --modified-since 2000-01-01 --no-progress "Z:$work/src" \
  "Z:$work/dst2" >"$work/out2" 2>&1 &
cli=$!
while [[ -z $(ls -A "$work/dst2") ]] && kill -0 "$cli" 2>/dev/null; do sleep 0.05; done
kill -INT "$cli" 2>/dev/null || true
status=0
wait "$cli" || status=$?
if [[ $status -eq 130 ]]; then
  grep -q '^Copy process aborted' "$work/out2" || { cat "$work/out2" >&2; exit 1; }
  temporary=$(find "$work/dst2" -name '.tmbrl~*' | wc -l)
  [[ $temporary -eq 0 ]] || { echo "windows: $temporary temporary files after Ctrl-C" >&2; exit 1; }
  checked pass "Ctrl-C"
  echo "windows: Ctrl-C under wine: $(tail -n 1 "$work/out2")"
elif [[ $status -eq 0 ]]; then
  checked skip "Ctrl-C: the run finished first"
  echo "windows: Ctrl-C under wine: the run finished before the signal arrived"
else
  cat "$work/out2" >&2
  exit 1
fi
step Ctrl-C

# The installer, from the programs the suites above ran against (stripped
# copies; scripts/build-windows.sh alone makes a Release build).
scripts/build-windows.sh build-win >"$work/installer.log" 2>&1 || { cat "$work/installer.log" >&2; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win/CMakeCache.txt)
setup=build-win/installer/tamberlo-$version-setup.exe
echo "windows: $(tail -n 1 "$work/installer.log")"
step installer

# Installed silently (the uninstaller hands over to a copy of itself and
# returns at once: wineserver -w waits for every process of the prefix).
programs=$WINEPREFIX/drive_c/Program\ Files/Tamberlo
menu=$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Tamberlo.lnk
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tamberlo'
wine "$setup" /S
wineserver -w
installed=$(cd "$programs" && ls | sort | tr '\n' ' ')
expected="LICENSE.txt tamberlo-cli.exe tamberlo.exe uninstall.exe "
[[ $installed == "$expected" ]] || { echo "windows: installed \"$installed\", not \"$expected\"" >&2; exit 1; }
[[ -f $menu ]] || { echo "windows: no Start-menu entry $menu" >&2; exit 1; }
entry=$(wine reg query "$key" /reg:64 | tr -d '\r')
value() { sed -n "s/^ *$1 *REG_[A-Z_]* *//p" <<<"$entry"; }
for name in DisplayName DisplayVersion Publisher UninstallString InstallLocation DisplayIcon EstimatedSize; do
  [[ -n $(value "$name") ]] || { echo "windows: the Uninstall entry has no $name: $entry" >&2; exit 1; }
done
[[ $(value DisplayVersion) == "$version" ]] || { echo "windows: the Uninstall entry says $(value DisplayVersion)" >&2; exit 1; }
[[ $(value InstallLocation) == 'C:\Program Files\Tamberlo' ]] || {
  echo "windows: installed into $(value InstallLocation)" >&2; exit 1; }
checked pass "installer: silent install"
echo "windows: installed $installed($(($(value EstimatedSize))) KiB) with a Start-menu entry and the Uninstall entry"
step install

# Both installed programs answer --version. The whole answer is read and
# its first line taken here: a reader that stops after one line can end
# the pipe's writers early, and the pipe then fails however they answered.
status=0
answer=$(timeout 60 wine "$programs/tamberlo-cli.exe" --version 2>&1 | tr -d '\r') || status=$?
answer=${answer%%$'\n'*}
[[ $status -eq 0 && $answer == *" $version" ]] ||
  { echo "windows: installed tamberlo-cli.exe --version: \"$answer\" (exit $status)" >&2; exit 1; }
checked pass "installed tamberlo-cli.exe --version"
status=0
answer=$(timeout 60 wine "$programs/tamberlo.exe" --version 2>&1 | tr -d '\r') || status=$?
answer=${answer%%$'\n'*}
[[ $status -eq 0 && $answer == *" $version" ]] ||
  { echo "windows: installed tamberlo.exe --version: \"$answer\" (exit $status)" >&2; exit 1; }
checked pass "installed tamberlo.exe --version"
echo "windows: installed tamberlo.exe --version: $answer"
# The window's self-check: made hidden, its controls there, nothing written.
status=0
answer=$(timeout 60 wine "$programs/tamberlo.exe" --selftest 2>&1 | tr -d '\r' | tail -n 1) || status=$?
[[ $status -eq 0 ]] || { echo "windows: installed tamberlo.exe --selftest: \"$answer\" (exit $status)" >&2; exit 1; }
checked pass "installed tamberlo.exe --selftest"
echo "windows: installed tamberlo.exe --selftest: $answer"
wineserver -w
# Settings never in Program Files: running the programs left nothing there.
after=$(cd "$programs" && ls | sort | tr '\n' ' ')
[[ $after == "$expected" ]] || { echo "windows: after the programs ran, Program Files holds \"$after\"" >&2; exit 1; }
step "installed programs"

wine "$programs/uninstall.exe" /S
wineserver -w
[[ ! -e $programs ]] || { echo "windows: after uninstalling: $(ls -A "$programs")" >&2; exit 1; }
[[ ! -e $menu ]] || { echo "windows: the Start-menu entry is left" >&2; exit 1; }
! wine reg query "$key" /reg:64 >/dev/null 2>&1 || { echo "windows: the Uninstall entry is left" >&2; exit 1; }
checked pass "installer: silent uninstall"
echo "windows: uninstalled: no file, Start-menu entry or Uninstall entry left"
step uninstall

echo "windows: steps: $(IFS=,; echo "${times[*]}" | sed 's/,/, /g')"
echo "windows: stage took $((SECONDS - started)) s"
