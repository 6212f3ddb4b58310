#!/bin/bash
# Backgrounds for zephra-receiver-table: Debian's wesnoth-1.16-music (every track, in name
# order) and espeak-ng speech, each as raw 32-bit float mono at 11025 Hz (ffmpeg).
# Usage: make-backgrounds.sh OUTDIR   (install-bench-deps.sh installs what it needs)
set -euo pipefail
out=${1:?output folder}
mkdir -p "$out"
music=/usr/share/games/wesnoth/1.16/data/core/music
if [[ ! -s $out/music.f32 ]]; then
  : >"$out/music.f32"
  for f in "$music"/*.ogg; do
    ffmpeg -v error -i "$f" -ac 1 -ar 11025 -f f32le - >>"$out/music.f32"
  done
fi
if [[ ! -s $out/speech.f32 ]]; then
  text=$(for i in $(seq 1 40); do
    echo "The programme continues after the news. Weather for the coast: rain later, winds from"
    echo "the west, moderate to fresh. In parliament today the minister answered questions on"
    echo "schools, hospitals and the railway, number $i of the series, and the markets closed higher."
  done)
  : >"$out/speech.f32"
  for voice in en en-us de fr; do
    espeak-ng -v "$voice" -s 165 --stdout "$text" |
      ffmpeg -v error -i - -ac 1 -ar 11025 -f f32le - >>"$out/speech.f32"
  done
fi
ls -l "$out"
