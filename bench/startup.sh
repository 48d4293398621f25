#!/usr/bin/env bash
# Start-up time of the program: from process start to the main window shown, the log header written and
# the start-up done, as the program reports them when BREVLIN_TIMING holds the time it was started at
# (wall clock, nanoseconds since the epoch). Runs it N times offscreen against whatever printers CUPS_SERVER offers and prints the
# medians.
#
#   bench/startup.sh [PROGRAM] [RUNS]
set -euo pipefail
program=${1:-build/test/app/brevlin}
runs=${2:-11}
[ -x "$program" ] || { echo "no program at $program: build it first" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
results=$home/results
for ((i = 0; i < runs; i++)); do
    XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state \
        QT_QPA_PLATFORM=offscreen BREVLIN_UPDATE_URL=http://127.0.0.1:9 BREVLIN_QUIT_WHEN_STARTED=1 \
        BREVLIN_TIMING=$(date +%s%N) \
        "$program" 2>>"$results" >/dev/null || true
done
for moment in shown header ready; do
    grep "^brevlin timing $moment " "$results" | awk '{print $4}' | sort -n |
        awk -v m="$moment" '{v[NR]=$1} END {if (NR) printf "%-7s median %6.1f ms  (min %.1f, max %.1f, %d runs)\n", m, v[int((NR+1)/2)], v[1], v[NR], NR; else print m ": no figures"}'
done
