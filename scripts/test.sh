#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build, then the Debian package built, installed, tried and removed, once
# under AddressSanitizer and UndefinedBehaviorSanitizer, the Windows build
# under wine (scripts/windows-test.sh), and a short run of each fuzz target
# on its seed corpus.
# Ends with one line that sums every stage: what each stage's own results
# say (CTest's JUnit files, the package test's and the fuzz runs' lines),
# also when a stage fails and ends the command early.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test

jobs=$(nproc)
results=$(mktemp -d)
export TAMBERLO_RESULTS=$results
trap 'status=$?; scripts/test_summary.py "$results" "$status"; rm -rf "$results"; exit "$status"' EXIT

stage() { echo "$1" >>"$results/stages"; }

stage normal
scripts/build.sh build -DTAMBERLO_WERROR=ON
(cd build && ctest --output-on-failure --no-tests=error -j "$jobs" --output-junit "$results/normal.xml")
stage package
package_status=0
scripts/package_test.sh | tee "$results/package.log" || package_status=$?
[[ $package_status -eq 0 ]] || exit "$package_status"

stage asan
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTAMBERLO_SANITIZE=ON -DTAMBERLO_WERROR=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure --no-tests=error -j "$jobs" --output-junit "$results/asan.xml")

stage windows
JOBS=$jobs scripts/windows-test.sh

stage fuzz
fuzz_status=0
scripts/fuzz.sh 15 | tee "$results/fuzz.log" || fuzz_status=$?
exit "$fuzz_status"
