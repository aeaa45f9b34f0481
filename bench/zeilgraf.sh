#!/usr/bin/env bash
# Zeilgraf: the longest music an image holds (671,088 frames) as a table, beside xxd writing the
# same bytes as hexadecimal lines of 25 values into a file.
set -euo pipefail
frames=671088
music="$WORK/zeilgraf $frames.frev"
table="$WORK/zeilgraf $frames.txt"
"$BUILD/bin/zeilgraf_inputs" "$music" "$frames"

ours=$(median_seconds 5 "$BUILD/bin/run-headless" Zeilgraf -- "$music")
expected_size=$((83 * frames + 246 * ((frames + 49) / 50)))
[ "$(stat -c %s "$table")" -eq "$expected_size" ] || { echo "table has the wrong size" >&2; exit 1; }
theirs=$(median_seconds 5 sh -c 'xxd -c 25 -u "$1" > "$2"' sh "$music" "$WORK/xxd.txt")
peak=$(peak_mib "$BUILD/bin/run-headless" Zeilgraf -- "$music")
report "Zeilgraf $frames frames" "$ours" "$theirs" "xxd" "$peak"
rm -f "$music" "$table" "$WORK/xxd.txt"
