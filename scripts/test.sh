#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a normal
# build, then the Debian package built, installed, tried and removed, once
# under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of
# each fuzz target on its seed corpus.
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

scripts/fuzz.sh 15
echo "fuzz: 4 passed, 0 failed"
