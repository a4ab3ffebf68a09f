#!/usr/bin/env bash
# Makes the simulated ad's clip, content/ads/ad_clip.mp4, from synthesised sources (a moving test
# pattern with a timer, a rising tone), with the ffmpeg program: 5.7 seconds, 360 x 640 at 24
# frames per second, H.264, small enough to keep in the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
out=content/ads/ad_clip.mp4
mkdir -p "$(dirname "$out")"
ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=size=360x640:rate=24:duration=5.7" \
    -f lavfi -i "sine=frequency=440:beep_factor=4:duration=5.7" \
    -c:v libx264 -preset veryslow -crf 34 -pix_fmt yuv420p \
    -c:a aac -b:a 32k -shortest -movflags +faststart "$out"
ls -l "$out"
