#!/usr/bin/env bash
# One command for a fresh Debian 12 machine: install, build and start Quorvel.
# Extra arguments are passed to the program (for example: verbose).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec "${BUILD_DIR:-build}/src/quorvel" "$@"
