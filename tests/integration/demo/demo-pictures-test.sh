#!/usr/bin/env bash
# The demo's pictures: every page opened gets a picture of its own, also when the browser takes
# longer over a picture than the broadcast takes to bring the next code (a stand-in for Chromium
# that writes each picture 3 s after it starts).
#
#   demo-pictures-test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d /tmp/zephra-demo-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/chromium" <<'SH'
#!/bin/sh
for a in "$@"; do
    case $a in --screenshot=*) shot=${a#--screenshot=} ;; esac
done
sleep 3
head -c 4096 /dev/urandom >"$shot"
SH
chmod 755 "$work/bin/chromium"
if ! PATH=$work/bin:$PATH bash "$source/client/main/zephra-demo.sh" "$build" "$work/out" \
    910011 910022 910033 >"$work/log" 2>&1; then
    cat "$work/log"
    exit 1
fi
pictures=$(cut -f2 "$work/out/pages.txt" | sort -u | wc -l)
if [ "$pictures" -ne 3 ]; then
    echo "three pages, not three pictures:"
    cat "$work/out/pages.txt"
    exit 1
fi
for n in 1 2 3; do
    [ -s "$work/out/page-$n.png" ] || { echo "no page-$n.png"; exit 1; }
done
echo "three pages, three pictures"
