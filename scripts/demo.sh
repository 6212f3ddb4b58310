#!/usr/bin/env bash
# The main job in one go: install what is missing, build the two tools, encode a broadcast with a
# few codes and some noise, decode it and compare; then the whole chain from a broadcast to the
# pages in a browser. Exits 0 when every code came back and every page was opened.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target zephra-encode zephra-decode

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# An ordinary code, one with repeated digits, and the text code for "HELLO".
sent=(4711 1000223 546072069076076079)
build/tools/zephra-encode/zephra-encode --noise -30 -o "$work/broadcast.wav" "${sent[@]}"
echo "encoded ${#sent[@]} codes into $work/broadcast.wav"

build/tools/zephra-decode/zephra-decode "$work/broadcast.wav" | tee "$work/decoded.txt"
received=$(cut -f2 "$work/decoded.txt" | paste -sd' ' -)

echo "sent:     ${sent[*]}"
echo "received: $received"
if [ "$received" = "${sent[*]}" ]; then
  echo "all codes came back"
else
  echo "codes differ" >&2
  exit 1
fi

# The whole chain: a private audio server with a line, a broadcast of the offline demo's codes
# played into it in real time, the engine started through a private session bus for the client,
# ZPR for a demo user with the demo datafile, and each code's page opened in headless Chromium
# (the demo user's default browser), which saves it as a picture.
cmake --build build -j"$(nproc)" --target Engine ZPR zephra-encode zephra-user zephra_datafiles
bash client/main/zephra-demo.sh build build/demo 910011 910022 910033
