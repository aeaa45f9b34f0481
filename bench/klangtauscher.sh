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

# Both write a new file each time: emptying the file of the run before would first wait for
# the system to finish writing its old bytes back to disk, which is noise, not work.
replace_music() {
    rm -f "$dir/demo mit neuer Musik.reu"
    "$BUILD/bin/run-headless" Klangtauscher "${arguments[@]}"
}
copy_image() {
    rm -f "$dir/copy.reu"
    cp "$dir/demo.reu" "$dir/copy.reu"
}
ours=$(median_seconds 9 replace_music)
theirs=$(median_seconds 9 copy_image)
peak=$(peak_mib "$BUILD/bin/run-headless" Klangtauscher "${arguments[@]}")
report "Klangtauscher 50 files" "$ours" "$theirs" cp "$peak"
