#!/usr/bin/env bash
# Builds Kelvra and runs a benchmark, which prints its figures. Installs what is missing first.
# Usage: scripts/bench.sh engine [refreshes]
set -euo pipefail
cd "$(dirname "$0")/.."

which=${1:-engine}
shift || true
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
case "$which" in
  engine)
    cmake --build build --parallel --target kelvra_enginebench
    ./build/bench/kelvra_enginebench "$@"
    ;;
  *)
    echo "unknown benchmark '$which' (known: engine)" >&2
    exit 2
    ;;
esac
