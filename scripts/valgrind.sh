#!/usr/bin/env bash
# Runs the engine and settings tests under valgrind memcheck (build dir build-valgrind, without
# sanitizers). Installs what is missing first. Fails on any memory error or definite leak that
# tests/valgrind.supp does not explain; each test's full report is kept under
# build-valgrind/valgrind/.
# Usage: scripts/valgrind.sh [test...]   (default: the tests listed below)
# Under CI (CI=true) compiler warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."

tests=("$@")
[ ${#tests[@]} -gt 0 ] || tests=(tst_tscsampler tst_cpuprobe tst_cputopology tst_clockengine
  tst_platform tst_configfile tst_appengine)

bash scripts/deps.sh valgrind
build="build-valgrind"
args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
[ "${CI:-}" = true ] && args+=(-DKELVRA_WERROR=ON)
cmake -S . -B "$build" "${args[@]}"
cmake --build "$build" --parallel --target "${tests[@]}"

logs="$PWD/$build/valgrind"
rm -rf "$logs"
mkdir -p "$logs"
supp="$PWD/tests/valgrind.supp"
failed=()
# valgrind's "==pid== " line prefix, left out of the one-line summaries.
strip='s/^==[0-9]*== *//'
start_all=$SECONDS
# From the tests' build directory, as CTest runs them.
cd "$build/tests"
for test in "${tests[@]}"; do
  log="$logs/$test.log"
  start=$SECONDS
  status=0
  # The same bound as CTest's, so that a test that hangs under valgrind fails instead.
  QT_QPA_PLATFORM=offscreen timeout --kill-after=10 300 valgrind --tool=memcheck \
    --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=1 --track-origins=yes \
    --num-callers=40 --suppressions="$supp" "./$test" >"$log" 2>&1 || status=$?
  totals=$(grep -m1 '^Totals:' "$log" || echo "Totals: none")
  lost=$(grep -m1 -E 'definitely lost:|All heap blocks were freed' "$log" | sed "$strip" || true)
  errors=$(grep -m1 'ERROR SUMMARY:' "$log" | sed "$strip" || true)
  printf '%-16s %-4s %3ds  %s; %s; %s\n' "$test" "$([ $status -eq 0 ] && echo ok || echo FAIL)" \
    $((SECONDS - start)) "$totals" "${lost:-no leak summary}" "${errors:-no error summary}"
  if [ $status -ne 0 ]; then
    if [ $status -eq 124 ] || [ $status -eq 137 ]; then
      echo "$test: stopped after 300 s" >&2
    fi
    failed+=("$test")
    cat "$log"
  fi
done
echo "valgrind memcheck: ${#tests[@]} tests in $((SECONDS - start_all)) s; reports in $logs"
if [ ${#failed[@]} -gt 0 ]; then
  echo "failed under valgrind: ${failed[*]}" >&2
  exit 1
fi
