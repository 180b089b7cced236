#!/usr/bin/env bash
# Builds Kelvra and runs the soak: the program under Xvfb at the 100 ms period for a number of
# refreshes (3000 by default), checking memory, threads and descriptors at the start and the end.
# Installs what is missing first. Exits non-zero when a target is missed.
# Usage: scripts/soak.sh [refreshes]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh x11-utils
build=${KELVRA_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KELVRA_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" --parallel --target kelvra
KELVRA_BUILD_DIR=$build bash bench/soak.sh "$@"
