#!/usr/bin/env bash
# The picture extractor on an image with all 768 slots marked, beside split cutting the same
# image into 21,840-byte pieces. Each run writes into a fresh folder.
set -euo pipefail
RUNS=7

"$BUILD/bin/fotoschaufel_inputs" "$WORK/voll.reu"

ours_count=0
ours() {
    ours_count=$((ours_count + 1))
    local image="$WORK/bild$ours_count.reu"
    ln -f "$WORK/voll.reu" "$image"
    "$BUILD/bin/run-headless" Fotoschaufel "$image"
}
split_count=0
theirs() {
    split_count=$((split_count + 1))
    local folder="$WORK/split$split_count"
    mkdir "$folder"
    split -b 21840 "$WORK/voll.reu" "$folder/Bild_"
}

# A first run of each, so that the image is in the page cache for both.
ours >/dev/null
theirs
[ "$(ls "$WORK/bild1_Bilder" | wc -l)" -eq 768 ] || { echo "fotoschaufel: expected 768 picture files" >&2; exit 1; }

ours_seconds=$(median_seconds "$RUNS" ours)
split_seconds=$(median_seconds "$RUNS" theirs)
ln -f "$WORK/voll.reu" "$WORK/peak.reu"
peak=$(peak_mib "$BUILD/bin/run-headless" Fotoschaufel "$WORK/peak.reu")
report "Fotoschaufel, 768 pictures" "$ours_seconds" "$split_seconds" "split -b" "$peak"
