#!/usr/bin/env bash
# The whole main job on a private desktop of its own: a private PulseAudio daemon with a line, a
# private session bus, the engine started through the bus for the client, ZPR for a demo user
# with the offline demo datafile, and headless Chromium as that user's default browser, which
# saves every page it is asked to show as a picture. A generated broadcast is played into the
# line in real time; the script prints which pages were opened and where their pictures are.
# Exits 0 when every code's page was opened.
#
#   zephra-demo.sh BUILD_DIR OUTPUT_DIR CODE...
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: $0 BUILD_DIR OUTPUT_DIR CODE..." >&2; exit 2; }
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
shift 2
here=$(cd "$(dirname "$0")" && pwd)
pulse_script="$here/../../tests/fixtures/pulse/zephra-test-pulse.sh"

if [ -z "${ZEPHRA_DEMO_INNER:-}" ]; then
    work=$(mktemp -d /tmp/zephra-demo-XXXXXX)
    trap 'sh "$pulse_script" stop "$work/pulse" 2>/dev/null || true; rm -rf "$work"' EXIT
    sh "$pulse_script" start "$work/pulse" >/dev/null
    mkdir -p "$work/config/Zephra Inc" "$work/data/applications" "$work/runtime" "$work/home"
    chmod 700 "$work/runtime"
    # The set-up wizard is not part of this run.
    printf '[Settings]\nHasSeenWizard=1\n' >"$work/config/Zephra Inc/Engine.conf"

    # Headless Chromium as the desktop's default browser, for this run only: each page it is
    # given becomes a picture in the output folder.
    cat >"$work/demo-browser.sh" <<SH
#!/bin/sh
n=\$(ls "$out" | grep -c '^page-.*\.png\$' || true)
shot="$out/page-\$((n + 1)).png"
printf '%s\t%s\n' "\$1" "\$shot" >>"$out/pages.txt"
profile=\$(mktemp -d "$work/chromium-XXXXXX")
NO_AT_BRIDGE=1 exec chromium --headless --no-sandbox --disable-gpu --user-data-dir="\$profile" \\
    --screenshot="\$shot" --window-size=1024,700 "\$1" >/dev/null 2>&1
SH
    chmod 755 "$work/demo-browser.sh"
    cat >"$work/data/applications/zephra-demo-browser.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Demo browser (headless Chromium)
Exec=$work/demo-browser.sh %u
MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;
DESKTOP
    printf '[Default Applications]\nx-scheme-handler/http=zephra-demo-browser.desktop\nx-scheme-handler/https=zephra-demo-browser.desktop\ntext/html=zephra-demo-browser.desktop\n' \
        >"$work/config/mimeapps.list"
    rm -f "$out"/page-*.png "$out/pages.txt"

    # The bus daemon passes this environment to the engine it starts.
    ZEPHRA_DEMO_INNER=$work ZEPHRA_HOME=$work/home XDG_DATA_HOME=$work/data \
        XDG_DATA_DIRS=$work/data XDG_CONFIG_HOME=$work/config XDG_CONFIG_DIRS=$work/config \
        XDG_RUNTIME_DIR=$work/runtime XDG_CURRENT_DESKTOP= \
        PULSE_SERVER=unix:$work/pulse/native QT_QPA_PLATFORM=offscreen ZEPHRA_MESSAGES=console \
        QT_LOGGING_RULES=zephra.client.debug=true \
        dbus-run-session -- "$0" "$build" "$out" "$@" \
        2> >(grep -v -e 'fd limit' -e 'dbus-daemon\[' -e 'GSettingsSchemaSource' -e '^$' \
                 -e 'does not support' >&2)
    exit $?
fi

work=$ZEPHRA_DEMO_INNER
"$build/engine/main/Engine" /regserver
# The demo user: no password, on a LAN, never asked to update, the desktop's default browser.
"$build/tools/zephra-user/zephra-user" create Demo --connection 2 --update 2 >/dev/null

"$build/tools/zephra-encode/zephra-encode" --noise -30 -o "$work/broadcast.wav" "$@" >/dev/null
# The engine's format (u8 mono 11025 Hz) without the WAV header.
tail -c +45 "$work/broadcast.wav" >"$work/broadcast.raw"

"$build/client/main/ZPR" /offline >"$work/zpr.out" 2>"$work/zpr.err" &
client=$!
for _ in $(seq 1 300); do
    grep -q "registered with the engine" "$work/zpr.err" && break
    kill -0 $client 2>/dev/null || break
    sleep 0.1
done
if ! grep -q "registered with the engine" "$work/zpr.err"; then
    echo "ZPR did not start:" >&2
    cat "$work/zpr.err" >&2
    exit 1
fi
grep -v "^zephra.client" "$work/zpr.err" >&2 || true
echo "ZPR runs for the user Demo with the offline demo datafile; the engine listens" >&2
echo "playing $# codes into the line in real time ..." >&2
python3 "$here/../../tests/fixtures/pulse/zephra-play-line.py" "$work/broadcast.raw" "$work/pulse/line_in.fifo"

# Each page is opened once the client handles its code; the pictures take Chromium a moment.
for _ in $(seq 1 600); do
    [ -f "$out/pages.txt" ] && [ "$(wc -l <"$out/pages.txt")" -ge $# ] && break
    sleep 0.1
done
opened=$(wc -l <"$out/pages.txt" 2>/dev/null || echo 0)
while [ "$(find "$out" -name 'page-*.png' -size +1k | wc -l)" -lt "$opened" ]; do
    sleep 0.2
    [ $((SECONDS % 60)) -eq 59 ] && break
done

kill -TERM $client
wait $client || true
echo "pages opened:"
while IFS=$'\t' read -r url shot; do
    if [ -s "$shot" ]; then echo "  $url -> $shot"; else echo "  $url -> (no picture)"; fi
done <"$out/pages.txt"
[ "$opened" -eq $# ]
