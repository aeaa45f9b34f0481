#!/usr/bin/env bash
# Klangtauscher: an image with 7 pictures and 50 music files that fill the capped room,
# through the headless runner, beside cp of the image.
set -euo pipefail
dir="$WORK/klangtauscher"
mkdir -p "$dir"
"$BUILD/bin/klangtauscher_inputs" "$dir"
arguments=("$dir/demo.reu")
for i in $(seq -w 1 50); do arguments+=("$dir/m$i.frev"); done

# The run must lay all 50 files into the full room.
"$BUILD/bin/run-headless" Klangtauscher "${arguments[@]}" >"$dir/screen.txt"
grep -q "Die 50 SID-Musikstuecke haben eine Gesamtlaenge von 65535 Frames." "$dir/screen.txt"
grep -q "Neue Nuviedatei erstellt." "$dir/screen.txt"

ours=$(median_seconds 7 "$BUILD/bin/run-headless" Klangtauscher "${arguments[@]}")
theirs=$(median_seconds 7 cp "$dir/demo.reu" "$dir/copy.reu")
peak=$(peak_mib "$BUILD/bin/run-headless" Klangtauscher "${arguments[@]}")
report "Klangtauscher 50 files" "$ours" "$theirs" cp "$peak"
