#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for
# SECONDS (default 15) on a copy of its seed corpus in fuzz/corpus.
# usage: scripts/fuzz.sh [SECONDS] [TARGET ...]   (targets: ini history names dates)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-15}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(ini history names dates)
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DTAMBERLO_FUZZ=ON -DTAMBERLO_TESTS=OFF -DTAMBERLO_SANITIZE=ON -DTAMBERLO_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-fuzz >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  cp fuzz/corpus/"$t"/* "$work/$t/"
  if build-fuzz/fuzz/fuzz_"$t" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/$t-" \
       "$work/$t" >"$work/$t.log" 2>&1; then
    echo "fuzz_$t: $(grep -E '^Done' "$work/$t.log"), no failure"
  else
    echo "fuzz_$t: FAILED"; tail -40 "$work/$t.log"; ls "$work"/"$t"-* 2>/dev/null || true
    status=1
  fi
done
exit $status
