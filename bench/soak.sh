#!/usr/bin/env bash
# Soak run: the real program under a private X server at the 100 ms period for a number of
# refreshes (3000 by default), with its resident memory, threads and open descriptors read after a
# warm-up and again at the end (threads: those that stay, not the short-lived workers; see
# bench/xsession.sh). The program prints nothing, so the refreshes are counted by time:
# period x count. Exits non-zero when memory grew by 1 MB or more, or the threads or descriptors
# did not come back to their start values.
# Run it through scripts/soak.sh, which installs Xvfb and xwininfo and builds the program first
# (${KELVRA_BUILD_DIR:-build}/app/kelvra).
set -euo pipefail
cd "$(dirname "$0")/.."

refreshes=${1:-3000}
period_ms=100
# Qt's shared thread pool starts threads at start-up that end after 30 s idle; the start readings
# come after that, so that they are the program's steady state.
warmup_s=35
program=$(realpath "${KELVRA_BUILD_DIR:-build}/app/kelvra")
if ! [[ $refreshes =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bench/soak.sh [refreshes]" >&2
  exit 2
fi
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 2; }

. bench/xsession.sh
xs_start_server

directory=$xs_work/run
mkdir "$directory"
printf '%s\n0\n0\n' "$period_ms" >"$directory/config.dat"

xs_launch "$directory" "$program"
kelvra=$xs_pid
# With the settings file above, the window is mapped just before the first refresh and painted
# after it (without one, it is shown only after that refresh); the start readings come only after
# the warm-up.
xs_wait_viewable "$kelvra" Kelvra
sleep "$warmup_s"

run_s=$(awk -v n="$refreshes" -v p="$period_ms" 'BEGIN { printf "%.1f", n * p / 1000 }')
echo "soak: $refreshes refreshes at $period_ms ms, counted by time (the program prints nothing):"
echo "      $run_s s after a $warmup_s s warm-up, on display $xs_display"

read -r rss0 threads0 fds0 < <(xs_reading "$kelvra")
cpu0=$(xs_cpu_ticks "$kelvra")
sleep "$run_s"
if ! kill -0 "$kelvra" 2>/dev/null; then
  echo "the program ended during the soak" >&2
  tail -n 20 "$xs_work/programs.log" >&2
  exit 1
fi
read -r rss1 threads1 fds1 < <(xs_reading "$kelvra")
cpu1=$(xs_cpu_ticks "$kelvra")
xs_stop "$kelvra"

rss_met=$((rss1 - rss0 < 1024))
threads_met=$((threads1 <= threads0))
fds_met=$((fds1 <= fds0))
word() { if [ "$1" -eq 1 ]; then echo met; else echo "NOT MET"; fi; }
printf '\n%-18s %10s %10s %9s   %-22s %s\n' "" start end change target result
printf '%-18s %7s kB %7s kB %6s kB   %-22s %s\n' "resident memory" "$rss0" "$rss1" \
  "$((rss1 - rss0))" "growth under 1024 kB" "$(word $rss_met)"
printf '%-18s %10s %10s %9s   %-22s %s\n' "staying threads" "$threads0" "$threads1" \
  "$((threads1 - threads0))" "back to start" "$(word $threads_met)"
printf '%-18s %10s %10s %9s   %-22s %s\n' "open descriptors" "$fds0" "$fds1" \
  "$((fds1 - fds0))" "back to start" "$(word $fds_met)"
# For information: the processor time the program took over the soak.
awk -v t="$((cpu1 - cpu0))" -v hz="$(getconf CLK_TCK)" -v s="$run_s" 'BEGIN {
  printf "\nprocessor time over the soak: %.2f s, %.1f %% of one processor\n", t / hz, 100 * t / hz / s }'

if [ $((rss_met & threads_met & fds_met)) -ne 1 ]; then
  echo "soak: a target was missed" >&2
  exit 1
fi
echo "soak: all targets met"
