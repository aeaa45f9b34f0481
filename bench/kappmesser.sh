#!/usr/bin/env bash
# Kappmesser: the byte work of every edit on the longest music beside a plain memcpy of the same
# bytes (Google Benchmark), then keyed sessions on the longest music file with their peak memory.
set -euo pipefail

echo "-- edits on 671,088 frames, time per edit and ratio to memcpy of 16,777,200 bytes"
"$BUILD/bin/kappmesser_bench" --benchmark_format=csv 2>/dev/null |
    awk -F, '/^"/ {
        name = $1; gsub(/"/, "", name); sub(/\/iterations:[0-9]+/, "", name)
        if (name == "Memcpy") base = $3
        names[++n] = name; times[n] = $3
    }
    END { for (i = 1; i <= n; i++) printf "%-32s %8.3f ms   ratio %5.2f\n", names[i], times[i], times[i] / base }'

echo "-- keyed sessions on the longest music file (16,777,200 bytes)"
music="$WORK/longest 671088.frev"
head -c 16777200 /dev/urandom >"$music"
runner="$BUILD/bin/run-headless"
every_edit=(Kappmesser --type 1 --type 1 --key enter --type 2 --type 1 --key enter --type 3
    --type 4 --type 7 --key enter --type 5 --type 1000 --key enter --type 6 --type 1000 --key enter
    --type 9 -- "$music")
longest_silence=(Kappmesser --type 7 --type 671088 --key enter --type 9 -- "$music")
two_silences=(Kappmesser --type 7 --type 671088 --key enter --type 8 --type 671088 --key enter --type 0 -- "$music")
copy=(cp "$music" "$WORK/copy.frev")

base=$(median_seconds 5 "${copy[@]}")
report "load, six edits, save" "$(median_seconds 5 "$runner" "${every_edit[@]}")" "$base" cp \
    "$(peak_mib "$runner" "${every_edit[@]}")"
report "load, +671088 silence, save" "$(median_seconds 5 "$runner" "${longest_silence[@]}")" "$base" cp \
    "$(peak_mib "$runner" "${longest_silence[@]}")"
report "load, 2 x +671088, discard" "$(median_seconds 5 "$runner" "${two_silences[@]}")" "$base" cp \
    "$(peak_mib "$runner" "${two_silences[@]}")"
