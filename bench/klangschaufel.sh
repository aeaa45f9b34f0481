#!/usr/bin/env bash
# The music extractor on the largest music area (671,088 frames) beside cp of the same image,
# and beside dd with one 16 MB block: the same I/O as the extractor's (one read of the whole
# image into memory, one write of the music), where cp copies inside the kernel.
set -euo pipefail
image="$WORK/gross.reu"
music="$WORK/gross 671088.frev"
"$BUILD/bin/klangschaufel_inputs" "$image"

# One run first: it must write the whole music area, the image less its first 5 and last 11 bytes.
"$BUILD/bin/run-headless" Klangschaufel "$image" >/dev/null
cmp -s "$music" <(tail -c +6 "$image" | head -c 16777200) || { echo "wrong music file" >&2; exit 1; }

ours=$(median_seconds 15 "$BUILD/bin/run-headless" Klangschaufel "$image")
copy=$(median_seconds 15 cp "$image" "$WORK/kopie.reu")
block=$(median_seconds 15 dd if="$image" of="$WORK/block.reu" bs=16M)
peak=$(peak_mib "$BUILD/bin/run-headless" Klangschaufel "$image")
report "Klangschaufel 671,088 frames" "$ours" "$copy" cp "$peak"
report "Klangschaufel 671,088 frames" "$ours" "$block" "dd bs=16M" "$peak"
