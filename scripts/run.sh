#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tamberlo's window. With
# arguments it runs the headless front end instead (tamberlo-cli ARGS).
# It builds only the two programs (the test command builds the test suites
# and benchmarks). The build shows its progress on standard error (the first
# one takes a few minutes); standard output stays the program's own.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
[[ -f build/build.ninja ]] || echo "run: first build, a few minutes" >&2
TARGETS="tamberlo tamberlo-cli" scripts/build.sh build >&2
if [[ $# -gt 0 ]]; then exec build/cli/tamberlo-cli "$@"; fi
exec build/shell/tamberlo
