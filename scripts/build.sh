#!/usr/bin/env bash
# Configures and builds into build/ (or $1 with extra CMake arguments after it).
# Every target, or only those named in TARGETS (space-separated).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
targets=()
for t in ${TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" "${targets[@]}" -- -k 0
