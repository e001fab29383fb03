#!/usr/bin/env bash
# The Windows stage of the tests: installs the toolchain when missing,
# cross-builds the programs and the test suites with MinGW-w64 into
# build-win, makes a private wine prefix (the tests never see the
# machine's own), runs the suites under wine, and copies a generated tree
# with Japanese names through tamberlo-cli.exe, checking names, contents and
# file and folder times. Prints the stage's time.
set -euo pipefail
cd "$(dirname "$0")/.."
started=$SECONDS
scripts/setup.sh --windows

jobs=${JOBS:-$(nproc)}
cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTAMBERLO_WERROR=ON >/dev/null
cmake --build build-win -j "$jobs" -- -k 0

work=$(mktemp -d)
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A zone with daylight saving, so that the local-time round trips cross it
# (wine takes the zone from the host's TZ when its server starts).
export TZ=Europe/Berlin
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
wineboot --init >/dev/null 2>&1
wineserver -w

# (With TAMBERLO_RESULTS, the test command's results folder, the results
# and the end-to-end checks below are recorded there for its summary.)
results=${TAMBERLO_RESULTS:-}
junit=()
[[ -z $results ]] || junit=(--output-junit "$results/windows.xml")
(cd build-win && ctest --output-on-failure --no-tests=error -j "$jobs" "${junit[@]}")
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
echo "windows: stage took $((SECONDS - started)) s"
