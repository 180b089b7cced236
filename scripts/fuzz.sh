#!/usr/bin/env bash
# Builds the settings reader's fuzz target with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (build dir build-fuzz) and runs it from the seed corpus in
# fuzz/corpus/configfile. Installs what is missing first. Any finding fails the command; the
# input that caused it is kept under build-fuzz/findings/.
# Usage: scripts/fuzz.sh [runs]         (default 1000000 inputs)
#        scripts/fuzz.sh --seconds N    (as many inputs as N seconds allow)
# Under CI (CI=true) compiler warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/fuzz.sh [runs | --seconds N]" >&2
  exit 2
}
limit=(-runs=1000000)
case "${1:-}" in
  "") ;;
  --seconds)
    [[ "${2:-}" =~ ^[1-9][0-9]*$ ]] || usage
    limit=(-max_total_time="$2")
    ;;
  *)
    [[ "$1" =~ ^[1-9][0-9]*$ ]] || usage
    limit=(-runs="$1")
    ;;
esac

# clang, libFuzzer with the sanitizer runtimes, and llvm-symbolizer for readable reports.
bash scripts/deps.sh clang libclang-rt-dev llvm
build="build-fuzz"
target=fuzz_configfile
args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DKELVRA_FUZZ=ON)
[ "${CI:-}" = true ] && args+=(-DKELVRA_WERROR=ON)
CC=clang CXX=clang++ cmake -S . -B "$build" "${args[@]}"
# All of it, so that a clang-only warning anywhere shows here too.
cmake --build "$build" --parallel

# libFuzzer adds what it finds to the corpus directory: give it a copy, not the repository's.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r fuzz/corpus/configfile "$work/corpus"
findings="$build/findings"
mkdir -p "$findings"

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
# An input that takes more than 10 s counts as a hang.
"./$build/fuzz/$target" "${limit[@]}" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$work/corpus" || status=$?

inputs=$(find "$work/corpus" -type f | wc -l)
bytes=$(find "$work/corpus" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
echo "corpus after the run: $inputs inputs, $bytes bytes"
if [ "$status" -ne 0 ]; then
  echo "fuzzing found a problem (exit code $status); the input is under $findings/;" \
    "replay it with ./$build/fuzz/$target FILE" >&2
  exit "$status"
fi
echo "no findings"
