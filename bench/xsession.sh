# shellcheck shell=bash
# Shell functions for the benchmarks that run a program under a private X server (Xvfb): start and
# stop the server, start a program in a directory, wait for its window, and read the program's
# figures from /proc. Sourced by bench/soak.sh and bench/figures.sh, not run on its own.
# Everything started here is stopped by its process id when the sourcing script exits.

xs_work=$(mktemp -d)
# The programs' runtime directory, where the program keeps its single-instance guard: one of their
# own, so that an instance the user runs neither stops them nor is met by them.
xs_runtime=$xs_work/runtime
mkdir -m 700 "$xs_runtime"
xs_display=
xs_server=
xs_pids=()

xs_cleanup() {
  local pid
  for pid in "${xs_pids[@]}" $xs_server; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${xs_pids[@]}" $xs_server; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$xs_work"
}
trap xs_cleanup EXIT

# Starts Xvfb on a display number that is free; the server picks it and reports it when ready.
xs_start_server() {
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$xs_work/display" \
    >"$xs_work/xvfb.log" 2>&1 &
  xs_server=$!
  local _
  for _ in $(seq 100); do
    [ -s "$xs_work/display" ] && break
    sleep 0.1
  done
  if ! [ -s "$xs_work/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$xs_work/xvfb.log" >&2
    return 1
  fi
  xs_display=:$(head -n 1 "$xs_work/display")
}

# xs_launch DIRECTORY COMMAND...: starts the command on the server with DIRECTORY as its current
# directory and the private runtime directory; its process id is in xs_pid.
xs_launch() {
  local directory=$1
  shift
  (cd "$directory" &&
    DISPLAY=$xs_display QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$xs_runtime exec "$@") \
    >>"$xs_work/programs.log" 2>&1 &
  xs_pid=$!
  xs_pids+=("$xs_pid")
}

# xs_stop PID: ends a program started by xs_launch and waits for it.
xs_stop() {
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

xs_viewable() {
  xwininfo -display "$xs_display" -name "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# xs_wait_viewable PID NAME: waits, at most 20 s, until the program's window of that name is
# mapped; fails when the program ends first or the time is up.
xs_wait_viewable() {
  local pid=$1 name=$2 deadline=$((SECONDS + 20))
  until xs_viewable "$name"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the program ended before its window appeared:" >&2
      tail -n 20 "$xs_work/programs.log" >&2
      return 1
    fi
    if [ $SECONDS -ge $deadline ]; then
      echo "no window \"$name\" after 20 s" >&2
      return 1
    fi
    # A pause between looks, so that the looking takes little from what the figures time.
    sleep 0.02
  done
}

# xs_window_size NAME: "WIDTH HEIGHT" of the window of that name.
xs_window_size() {
  xwininfo -display "$xs_display" -name "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 }
    END { print w, h }'
}

# xs_reading PID: "RSS_KB THREADS DESCRIPTORS" from five readings 150 ms apart. Memory and
# descriptors are the least of the five. Threads are those alive at all five readings: a worker
# lives about one period at most, yet at the shortest period there is nearly always one alive, so
# the least count would still hold one; a thread that stays (a stuck or leaked one) is counted.
xs_reading() {
  local pid=$1 rss fds best_rss='' best_fds='' tasks='' i
  for i in 1 2 3 4 5; do
    [ "$i" -gt 1 ] && sleep 0.15
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    fds=$(find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 | wc -l)
    tasks+=$(ls "/proc/$pid/task")$'\n'
    if [ -z "$best_rss" ] || [ "$rss" -lt "$best_rss" ]; then best_rss=$rss; fi
    if [ -z "$best_fds" ] || [ "$fds" -lt "$best_fds" ]; then best_fds=$fds; fi
  done
  echo "$best_rss $(sort <<<"$tasks" | uniq -c | awk '$1 == 5' | wc -l) $best_fds"
}

# xs_cpu_ticks PID: the process's user plus system time so far, in clock ticks, its exited
# threads included. The fields are counted after the command name, which may hold blanks.
xs_cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) }
  awk '{ print $12 + $13 }' <<<"$stat"
}
