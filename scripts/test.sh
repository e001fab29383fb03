#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build, then the Debian package built, installed, tried and removed, once
# under AddressSanitizer and UndefinedBehaviorSanitizer, the Windows build
# under wine (scripts/windows-test.sh), and a short run of each fuzz target
# on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --test

jobs=$(nproc)
scripts/build.sh build
(cd build && ctest --output-on-failure --no-tests=error -j "$jobs")
scripts/package_test.sh

scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DTAMBERLO_SANITIZE=ON
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd build-asan && ctest --output-on-failure --no-tests=error -j "$jobs")

JOBS=$jobs scripts/windows-test.sh

# The summary counts what the fuzz runs themselves reported, one line each.
fuzz_log=$(mktemp)
trap 'rm -f "$fuzz_log"' EXIT
fuzz_status=0
scripts/fuzz.sh 15 | tee "$fuzz_log" || fuzz_status=$?
passed=$(grep -c '^fuzz_[a-z_]*: .*no failure$' "$fuzz_log" || true)
failed=$(grep -c '^fuzz_[a-z_]*: FAILED$' "$fuzz_log" || true)
echo "fuzz: $passed passed, $failed failed"
exit "$fuzz_status"
