#!/usr/bin/env bash
# What the program costs, each figure printed with its target and whether it is met. The first two
# are ratios against a floor measured in the same run, which the design cannot go below:
# - processor time at each sample period the options dialog offers (100, 200, 500 and 1000 ms)
#   against bare pinned workers: user plus system time from /proc of the program under a private
#   X server and, beside it over the same seconds, of kelvra_bareworkers, which at the same period
#   starts one pinned worker per processor through the engine's runner, each doing nothing but
#   ending. Both are printed per minute, with the ratio (target at most 1.5 x at each period);
# - resident memory against a bare Qt window of the same size that shows as many text labels as the
#   program's window (a name per node box, a line per core, counted by the same engine) in the same
#   default font, both read the same way after the same warm-up (target at most 1.2 x);
# - time from start to the first values on screen: from exec until kelvra_firstvalues, looking
#   every 2 ms, sees the core lines' text in the window's image, median of five starts (no target
#   set). With the settings file written below, the program maps its window before its first
#   refresh (applying the file's always-on-top setting shows it) and paints it only after, so the
#   window being mapped is not yet values on screen; without a settings file it shows the window
#   only after that refresh. Beside it, for comparison, a bare window without labels: from exec
#   to its window being mapped, seen by the same client the same way;
# - the engine benchmark's refresh / bare-worker ratio (target at most 1.5, as it prints).
# Usage: bench/figures.sh [seconds]   (each period's processor-time measurement, 30 by default)
# Needs the programs built in ${KELVRA_BUILD_DIR:-build} (kelvra, kelvra_barewindow,
# kelvra_bareworkers, kelvra_enginebench, kelvra_firstvalues), Xvfb and xwininfo;
# scripts/bench.sh figures installs and builds first.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
warmup_s=3
starts=5
periods_ms=(100 200 500 1000)
# Resident memory is read at the default period.
memory_period_ms=500
build=${KELVRA_BUILD_DIR:-build}
program=$(realpath "$build/app/kelvra")
bare=$(realpath "$build/bench/kelvra_barewindow")
workers=$(realpath "$build/bench/kelvra_bareworkers")
enginebench=$(realpath "$build/bench/kelvra_enginebench")
firstvalues=$(realpath "$build/bench/kelvra_firstvalues")
if ! [[ $seconds =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bench/figures.sh [seconds]" >&2
  exit 2
fi
for built in "$program" "$bare" "$workers" "$enginebench" "$firstvalues"; do
  [ -x "$built" ] || { echo "no program at $built: build it first" >&2; exit 2; }
done

. bench/xsession.sh
xs_start_server
directory=$xs_work/run
mkdir "$directory"
# The settings file the program starts from: the period, no bus rounding, not on top.
settings() { printf '%d\n0\n0\n' "$1" >"$directory/config.dat"; }
settings "$memory_period_ms"
hz=$(getconf CLK_TCK)
# What the program's window shows, from the same engine: node boxes, lines in each, and whether
# the lines lead with the core number. The bare window shows as many labels.
read -r nodes lines multicore < <("$workers" --lines) || true
if ! [[ ${nodes:-} =~ ^[1-9][0-9]*$ && ${lines:-} =~ ^[0-9]+$ ]]; then
  echo "kelvra_bareworkers --lines did not tell the window's lines" >&2
  exit 1
fi
labels=$((nodes * (1 + lines)))
# The bare window's labels take the application's default font, as the program's do; a font set in
# the forms or the program would leave the two windows with different fonts.
# (A painter's font is only drawn with; it does not count.)
if grep -qsE 'name="font"|[^.]setFont\(' forms/*.ui forms/*.cpp app/*.cpp; then
  echo "warning: the program sets a font of its own; the bare window's labels use the default" >&2
fi

# look PID ARGUMENT...: kelvra_firstvalues with those arguments, for at most 20 s; on failure it
# tells why, and the program's last words.
look() {
  local pid=$1
  shift
  if ! DISPLAY=$xs_display "$firstvalues" "$@" 20000; then
    kill -0 "$pid" 2>/dev/null || echo "the program ended first:" >&2
    tail -n 20 "$xs_work/programs.log" >&2
    return 1
  fi
}
wait_values() { look "$1" Kelvra; }
wait_bare_mapped() { look "$1" --mapped "Bare window"; }

# start_time WAIT COMMAND...: milliseconds from exec until WAIT PID returns, over $starts starts,
# into st_median, st_min and st_max.
start_time() {
  local wait=$1 times=() t0 t1 i
  shift
  for ((i = 0; i < starts; i++)); do
    t0=$(date +%s%N)
    xs_launch "$directory" "$@"
    "$wait" "$xs_pid"
    t1=$(date +%s%N)
    times+=($(((t1 - t0) / 1000000)))
    xs_stop "$xs_pid"
  done
  read -r st_median st_min st_max < <(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 }
    END { printf "%d %d %d\n", v[int((NR + 1) / 2)], v[1], v[NR] }')
}

echo "figures: the program under Xvfb on display $xs_display, $(nproc) processors"

echo "... start to first values, and a bare window's start to mapped ($starts starts each)"
start_time wait_values "$program"
start_ms=$st_median start_min=$st_min start_max=$st_max
start_time wait_bare_mapped "$bare"
bare_start_ms=$st_median bare_start_min=$st_min bare_start_max=$st_max

# Processor time at each period, in ticks of the program and of the floor; resident memory at the
# default period.
declare -A cpu_ticks floor_ticks
for period_ms in "${periods_ms[@]}"; do
  echo "... processor time beside bare pinned workers at the $period_ms ms period ($seconds s)"
  settings "$period_ms"
  xs_launch "$directory" "$program"
  kelvra=$xs_pid
  xs_wait_viewable "$kelvra" Kelvra
  # The floor runs beside the program, over the very same seconds: what starting a pinned thread
  # costs swings with whatever else the machine runs, and so both readings see the same load.
  xs_launch "$directory" "$workers" "$period_ms"
  bareworkers=$xs_pid
  sleep "$warmup_s"
  if [ "$period_ms" -eq "$memory_period_ms" ]; then
    # After the warm-up: the window is laid out to its final size only after it was first mapped.
    read -r width height < <(xs_window_size Kelvra)
    read -r kelvra_rss _ _ < <(xs_reading "$kelvra")
  fi
  cpu0=$(xs_cpu_ticks "$kelvra")
  floor0=$(xs_cpu_ticks "$bareworkers")
  sleep "$seconds"
  cpu_ticks[$period_ms]=$(($(xs_cpu_ticks "$kelvra") - cpu0))
  floor_ticks[$period_ms]=$(($(xs_cpu_ticks "$bareworkers") - floor0))
  xs_stop "$kelvra"
  xs_stop "$bareworkers"
done

echo "... resident memory of a bare window with $labels labels"
xs_launch "$directory" "$bare" "$width" "$height" "$nodes" "$lines" "$multicore"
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
# per_minute TICKS: "SECONDS PERCENT" of one processor, the ticks over $seconds scaled to a minute.
per_minute() {
  awk -v t="$1" -v hz="$hz" -v s="$seconds" 'BEGIN {
    printf "%.3f %.3f\n", t / hz * 60 / s, t / hz / s * 100 }'
}
rss_ratio=$(awk -v a="$kelvra_rss" -v b="$bare_rss" 'BEGIN { printf "%.2f", a / b }')

echo
printf '%-44s %-38s %-16s %s\n' figure value target result
for period_ms in "${periods_ms[@]}"; do
  read -r cpu_s cpu_pct < <(per_minute "${cpu_ticks[$period_ms]}")
  read -r floor_s floor_pct < <(per_minute "${floor_ticks[$period_ms]}")
  # Empty when the floor took no tick at all: no ratio then.
  cpu_ratio=$(awk -v a="${cpu_ticks[$period_ms]}" -v b="${floor_ticks[$period_ms]}" 'BEGIN {
    if (b > 0) printf "%.2f", a / b }')
  printf '%-44s %-38s %-16s %s\n' "processor time per minute, $period_ms ms period" \
    "$cpu_s s = $cpu_pct % of one processor" "(measured)" "-"
  printf '%-44s %-38s %-16s %s\n' "  bare pinned workers, same period" \
    "$floor_s s = $floor_pct % of one processor" "(the floor)" "-"
  printf '%-44s %-38s %-16s %s\n' "  kelvra / bare workers" "${cpu_ratio:-?} x" \
    "at most 1.5 x" "$(met "${cpu_ratio:-99} <= 1.5")"
done
printf '%-44s %-38s %-16s %s\n' "resident memory, kelvra / labelled window" \
  "$kelvra_rss / $bare_rss kB = $rss_ratio x" "at most 1.2 x" "$(met "$rss_ratio <= 1.2")"
printf '%-44s %-38s %-16s %s\n' "start to first values on screen (median)" \
  "$start_ms ms ($start_min to $start_max)" "none set" "-"
printf '%-44s %-38s %-16s %s\n' "  bare window, start to mapped (median)" \
  "$bare_start_ms ms ($bare_start_min to $bare_start_max)" "(for comparison)" "-"
printf '%-44s %-38s %-16s %s\n' "engine refresh / bare-worker ratio" "${ratio:-?}" \
  "at most 1.5" "$(met "${ratio:-99} <= 1.5")"
echo "(processor time over the same ${seconds} s for both at each period, scaled to a minute; memory" \
  "read after a ${warmup_s} s warm-up at the $memory_period_ms ms period;"
echo " window ${width}x${height} for both, $labels text labels in each: $nodes boxes of $lines line(s))"
