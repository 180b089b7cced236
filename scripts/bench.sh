#!/usr/bin/env bash
# Builds Kelvra and runs a benchmark, which prints its figures. Installs what is missing first.
# Usage: scripts/bench.sh engine [refreshes]
#        scripts/bench.sh steadiness [seconds] [period-ms...]   (the engine on a timer at each
#                                               sample period; see bench/steadiness.cpp)
#        scripts/bench.sh figures [seconds]   (what the program costs; see bench/figures.sh)
# The soak and the fuzzing have commands of their own: scripts/soak.sh and scripts/fuzz.sh.
# KELVRA_BUILD_DIR (default build) selects another build.
set -euo pipefail
cd "$(dirname "$0")/.."

which=${1:-engine}
shift || true
build=${KELVRA_BUILD_DIR:-build}
case "$which" in
  engine)
    bash scripts/deps.sh
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --parallel --target kelvra_enginebench
    "$build/bench/kelvra_enginebench" "$@"
    ;;
  steadiness)
    bash scripts/deps.sh
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --parallel --target kelvra_steadiness
    "$build/bench/kelvra_steadiness" "$@"
    ;;
  figures)
    bash scripts/deps.sh x11-utils
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$build" --parallel --target kelvra kelvra_barewindow kelvra_bareworkers \
      kelvra_enginebench kelvra_firstvalues
    KELVRA_BUILD_DIR=$build bash bench/figures.sh "$@"
    ;;
  *)
    echo "unknown benchmark '$which' (known: engine, steadiness, figures)" >&2
    exit 2
    ;;
esac
