#!/usr/bin/env bash
# Builds Kelvra and runs every test. Installs what is missing first.
# KELVRA_BUILD_DIR (default build) and KELVRA_CMAKE_ARGS select another build, e.g. with
# sanitizers; under CI (CI=true) compiler warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."

# Cantarell, besides the DejaVu Sans all builds get: the widget tests draw in a font whose digits
# differ in width.
bash scripts/deps.sh fonts-cantarell
build=${KELVRA_BUILD_DIR:-build}
args=(-G Ninja -DCMAKE_BUILD_TYPE=${KELVRA_BUILD_TYPE:-RelWithDebInfo})
[ "${CI:-}" = true ] && args+=(-DKELVRA_WERROR=ON)
# shellcheck disable=SC2206
args+=(${KELVRA_CMAKE_ARGS:-})

cmake -S . -B "$build" "${args[@]}"
cmake --build "$build" --parallel
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" ${KELVRA_CTEST_ARGS:-}
