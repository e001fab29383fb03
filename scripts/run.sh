#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tamberlo's window. With
# arguments it runs the headless front end instead (tamberlo-cli ARGS).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build >/dev/null
if [[ $# -gt 0 ]]; then exec build/cli/tamberlo-cli "$@"; fi
exec build/shell/tamberlo
