#!/usr/bin/env bash
# Builds Kelvra and runs a benchmark, which prints its figures. Installs what is missing first.
# Usage: scripts/bench.sh engine [refreshes]
#        scripts/bench.sh fuzz [runs]      (the settings reader, a million inputs by default)
#        scripts/bench.sh figures [seconds]   (what the program costs, each against its target)
#        scripts/bench.sh soak [refreshes]    (the program at 100 ms for 3000 refreshes by default)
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
  fuzz)
    exec bash scripts/fuzz.sh "$@"
    ;;
  figures)
    bash scripts/deps.sh x11-utils
    cmake --build build --parallel --target kelvra kelvra_barewindow kelvra_enginebench
    bash bench/figures.sh "$@"
    ;;
  soak)
    bash scripts/deps.sh x11-utils
    cmake --build build --parallel --target kelvra
    bash bench/soak.sh "$@"
    ;;
  *)
    echo "unknown benchmark '$which' (known: engine, fuzz, figures, soak)" >&2
    exit 2
    ;;
esac
