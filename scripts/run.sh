#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tamberlo. Until the window
# lands this is the headless front end: with no arguments it shows its help.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build >/dev/null
if [[ $# -eq 0 ]]; then set -- --help; fi
exec build/cli/tamberlo-cli "$@"
