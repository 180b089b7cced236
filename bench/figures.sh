#!/usr/bin/env bash
# What the program costs, each figure printed with its target and whether it is met:
# - processor time per minute at the 500 ms period: user plus system time from /proc over a
#   minute, the program running under a private X server (target under 0.2 % of one processor);
# - resident memory against a bare Qt window of the same size, both read the same way after the
#   same warm-up (target at most 1.2 x);
# - time from start to the first values on screen: the program shows its window only after its
#   first refresh, so this is from exec to the window being mapped, median of five starts (no
#   target set; the bare window's time is printed beside it);
# - the engine benchmark's refresh / bare-worker ratio (target at most 1.5, as it prints).
# Usage: bench/figures.sh [seconds]   (the processor-time measurement's length, 60 by default)
# Needs the programs built in ${KELVRA_BUILD_DIR:-build} (kelvra, kelvra_barewindow,
# kelvra_enginebench), Xvfb and xwininfo; scripts/bench.sh figures installs and builds first.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
warmup_s=3
starts=5
build=${KELVRA_BUILD_DIR:-build}
program=$(realpath "$build/app/kelvra")
bare=$(realpath "$build/bench/kelvra_barewindow")
enginebench=$(realpath "$build/bench/kelvra_enginebench")
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bench/figures.sh [seconds]" >&2
  exit 2
fi
for built in "$program" "$bare" "$enginebench"; do
  [ -x "$built" ] || { echo "no program at $built: build it first" >&2; exit 2; }
done

. bench/xsession.sh
xs_start_server
directory=$xs_work/run
mkdir "$directory"
printf '500\n0\n0\n' >"$directory/config.dat"
hz=$(getconf CLK_TCK)

# start_time NAME COMMAND...: milliseconds from exec to the window of that name being mapped over
# $starts starts, into st_median, st_min and st_max.
start_time() {
  local name=$1 times=() t0 t1 i
  shift
  for ((i = 0; i < starts; i++)); do
    t0=$(date +%s%N)
    xs_launch "$directory" "$@"
    xs_wait_viewable "$xs_pid" "$name"
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000000)))
    xs_stop "$xs_pid"
  done
  read -r st_median st_min st_max < <(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 }
    END { printf "%d %d %d\n", v[int((NR + 1) / 2)], v[1], v[NR] }')
}

echo "figures: the program under Xvfb on display $xs_display, $(nproc) processors"

echo "... start to first values ($starts starts each)"
start_time Kelvra "$program"
start_ms=$st_median start_min=$st_min start_max=$st_max
start_time "Bare window" "$bare"
bare_start_ms=$st_median bare_start_min=$st_min bare_start_max=$st_max

echo "... resident memory and processor time at the 500 ms period ($seconds s)"
xs_launch "$directory" "$program"
kelvra=$xs_pid
xs_wait_viewable "$kelvra" Kelvra
sleep "$warmup_s"
# After the warm-up: the window is laid out to its final size only after it was first mapped.
read -r width height < <(xs_window_size Kelvra)
read -r kelvra_rss _ _ < <(xs_reading "$kelvra")
cpu0=$(xs_cpu_ticks "$kelvra")
sleep "$seconds"
cpu1=$(xs_cpu_ticks "$kelvra")
xs_stop "$kelvra"

xs_launch "$directory" "$bare" "$width" "$height"
barewindow=$xs_pid
xs_wait_viewable "$barewindow" "Bare window"
sleep "$warmup_s"
read -r bare_rss _ _ < <(xs_reading "$barewindow")
xs_stop "$barewindow"

echo "... engine benchmark"
engine_output=$("$enginebench")
while IFS= read -r line; do echo "    $line"; done <<<"$engine_output"
ratio=$(sed -n 's/^refresh \/ bare-worker ratio: *\([0-9.]*\).*/\1/p' <<<"$engine_output")

met() { if awk "BEGIN { exit !($1) }"; then echo met; else echo "NOT MET"; fi; }
cpu_s=$(awk -v t="$((cpu1 - cpu0))" -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.3f", t / hz * 60 / s }')
cpu_pct=$(awk -v c="$cpu_s" 'BEGIN { printf "%.3f", c / 60 * 100 }')
rss_ratio=$(awk -v a="$kelvra_rss" -v b="$bare_rss" 'BEGIN { printf "%.2f", a / b }')

echo
printf '%-44s %-38s %-16s %s\n' figure value target result
printf '%-44s %-38s %-16s %s\n' "processor time per minute, 500 ms period" \
  "$cpu_s s = $cpu_pct % of one processor" "under 0.2 %" "$(met "$cpu_pct < 0.2")"
printf '%-44s %-38s %-16s %s\n' "resident memory, kelvra / bare window" \
  "$kelvra_rss / $bare_rss kB = $rss_ratio x" "at most 1.2 x" "$(met "$rss_ratio <= 1.2")"
printf '%-44s %-38s %-16s %s\n' "start to first values on screen (median)" \
  "$start_ms ms ($start_min to $start_max)" "none set" "-"
printf '%-44s %-38s %-16s %s\n' "  bare window, start to mapped (median)" \
  "$bare_start_ms ms ($bare_start_min to $bare_start_max)" "(for comparison)" "-"
printf '%-44s %-38s %-16s %s\n' "engine refresh / bare-worker ratio" "${ratio:-?}" \
  "at most 1.5" "$(met "${ratio:-99} <= 1.5")"
echo "(processor time over ${seconds} s, scaled to a minute; memory read after a ${warmup_s} s warm-up," \
  "window ${width}x${height} for both)"
