#!/usr/bin/env bash
# Kappmesser waiting at its menu in the real window, on a virtual X server (Xvfb): the processor
# time it takes while nobody presses a key, beside the wall time it waited. The Windows program is
# measured the same way under wine, together with the wine server that carries its waits.
set -euo pipefail

readonly SETTLE_SECONDS=1    # the window opens and the menu is printed
readonly MEASURE_SECONDS=3   # the menu waits for a key this long
readonly MUSIC_BYTES=50      # two frames: enough for the menu

music="$WORK/menu 2.frev"
head -c "$MUSIC_BYTES" /dev/zero >"$music"

# cpu_ns PID...: the processor time of the processes so far, all their threads, in nanoseconds.
cpu_ns() {
    local total=0 pid task
    for pid in "$@"; do
        for task in /proc/"$pid"/task/*/schedstat; do
            total=$((total + $(cut -d' ' -f1 "$task" 2>/dev/null || echo 0)))
        done
    done
    echo "$total"
}

# idle_report NAME PID...: waits MEASURE_SECONDS and prints the processor time of the processes
# beside the wall time, and its share of one core.
idle_report() {
    local name="$1"
    shift
    local cpu_start wall_start cpu_end wall_end
    cpu_start=$(cpu_ns "$@")
    wall_start=$(date +%s%N)
    sleep "$MEASURE_SECONDS"
    cpu_end=$(cpu_ns "$@")
    wall_end=$(date +%s%N)
    local cpu_ms=$(((cpu_end - cpu_start) / 1000000)) wall_ms=$(((wall_end - wall_start) / 1000000))
    # The machine's load average beside it: on a busy machine every wake-up costs more.
    printf '%-38s wall %5d ms   processor %4d ms   %5.2f %% of one core   load %s\n' \
        "$name" "$wall_ms" "$cpu_ms" "$(echo "100 * $cpu_ms / $wall_ms" | bc -l)" "$(cut -d' ' -f1 /proc/loadavg)"
}

# A virtual X server of our own: it picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" </dev/null >/dev/null 2>&1 &
xvfb=$!
program=""
wine_server=""
# stop PID: ends a process this script started and waits for it.
stop() {
    kill "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    [ -z "$program" ] || stop "$program"
    [ -z "$wine_server" ] || stop "$wine_server"
    stop "$xvfb"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$WORK/display")"

echo "-- the menu waiting for a key, $MEASURE_SECONDS s (target: under 2 % of one core)"

"$BUILD/bin/Kappmesser" "$music" </dev/null >/dev/null 2>&1 &
program=$!
xdotool search --sync --name Untitled >/dev/null
sleep "$SETTLE_SECONDS"
idle_report "Linux, SDL window" "$program"
stop "$program"
program=""

if [ -x "${WINDOWS_BUILD:-}/bin/Kappmesser.exe" ]; then
    # A prefix of our own with its server started here, so that its processor time is ours.
    export WINEPREFIX="$WORK/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$WINEPREFIX"
    wineserver -f -p </dev/null >/dev/null 2>&1 &
    wine_server=$!
    wineboot -i </dev/null >/dev/null 2>&1
    wine "$WINDOWS_BUILD/bin/Kappmesser.exe" "$(winepath -w "$music")" </dev/null >/dev/null 2>&1 &
    program=$!
    xdotool search --sync --name Untitled >/dev/null
    sleep "$SETTLE_SECONDS"
    idle_report "wine, GDI window: program + server" "$program" "$wine_server"
    stop "$program"
    program=""
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wait "$wine_server" 2>/dev/null || true
    wine_server=""
fi
