#!/bin/bash
# Packages that only the decoder's benchmarks and measuring harness use (not the build or the
# tests): SpanDSP's DTMF receiver as the speed yardstick, sox and ffmpeg for the conditions,
# music and speech for the signal-to-music and false-code runs.
set -euo pipefail
packages=(libspandsp-dev sox ffmpeg wesnoth-1.16-music espeak-ng)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" apt-get update
  "${sudo[@]}" apt-get install -y "${missing[@]}"
fi
