#!/usr/bin/env bash
# The whole main job on a private desktop of its own: a private PulseAudio daemon with a line, a
# private session bus, the engine started through the bus for the client, ZPR for a demo user
# with the offline demo datafile, and headless Chromium as that user's default browser, which
# saves every page it is asked to show as a picture. A generated broadcast is played into the
# line in real time; the script prints which pages were opened and where their pictures are.
# Exits 0 when every code's page was opened.
#
#   zephra-demo.sh [--installed] [--no-pictures] DIR OUTPUT_DIR CODE...
#
# DIR is a build tree, or with --installed the prefix of an installed tree (DIR/bin, DIR/share):
# its programs run, and the engine is started through that tree's own activation file rather
# than registered by hand. --no-pictures: the browser only records the address of each page.
set -euo pipefail
options=()
installed=0 pictures=1
while [ $# -gt 0 ]; do
    case $1 in
    --installed) installed=1 ;;
    --no-pictures) pictures=0 ;;
    *) break ;;
    esac
    options+=("$1")
    shift
done
[ $# -ge 3 ] || { echo "usage: $0 [--installed] [--no-pictures] DIR OUTPUT_DIR CODE..." >&2; exit 2; }
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
shift 2
here=$(cd "$(dirname "$0")" && pwd)
pulse_script="$here/../../tests/fixtures/pulse/zephra-test-pulse.sh"
if ((installed)); then
    engine=$build/bin/Engine zpr=$build/bin/ZPR user=$build/bin/zephra-user
    encode=$build/bin/zephra-encode
else
    engine=$build/engine/main/Engine zpr=$build/client/main/ZPR
    user=$build/tools/zephra-user/zephra-user encode=$build/tools/zephra-encode/zephra-encode
fi

if [ -z "${ZEPHRA_DEMO_INNER:-}" ]; then
    work=$(mktemp -d /tmp/zephra-demo-XXXXXX)
    trap 'sh "$pulse_script" stop "$work/pulse" 2>/dev/null || true; rm -rf "$work"' EXIT
    sh "$pulse_script" start "$work/pulse" >/dev/null
    mkdir -p "$work/config/Zephra Inc" "$work/data/applications" "$work/runtime" "$work/home"
    chmod 700 "$work/runtime"
    # The set-up wizard is not part of this run.
    printf '[Settings]\nHasSeenWizard=1\n' >"$work/config/Zephra Inc/Engine.conf"

    # Headless Chromium as the desktop's default browser, for this run only: each page it is
    # given becomes a picture in the output folder (or, without pictures, only its address).
    if ((pictures)); then
        # A page's number is its line in pages.txt, taken under a lock: Chromium writes a picture
        # some seconds after it starts, so the pictures already there do not count the pages.
        cat >"$work/demo-browser.sh" <<SH
#!/bin/sh
exec 9>>"$work/pages.lock"
flock 9
n=\$(cat "$out/pages.txt" 2>/dev/null | wc -l)
shot="$out/page-\$((n + 1)).png"
printf '%s\t%s\n' "\$1" "\$shot" >>"$out/pages.txt"
exec 9>&-
profile=\$(mktemp -d "$work/chromium-XXXXXX")
NO_AT_BRIDGE=1 exec chromium --headless --no-sandbox --disable-gpu --user-data-dir="\$profile" \\
    --screenshot="\$shot" --window-size=1024,700 "\$1" >/dev/null 2>&1
SH
    else
        cat >"$work/demo-browser.sh" <<SH
#!/bin/sh
printf '%s\t\n' "\$1" >>"$out/pages.txt"
SH
    fi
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

    # The bus daemon passes this environment to the engine it starts; it finds the engine's
    # activation file in an installed tree's share folder.
    data_dirs=$work/data
    ((installed)) && data_dirs=$build/share:$work/data
    ZEPHRA_DEMO_INNER=$work ZEPHRA_HOME=$work/home XDG_DATA_HOME=$work/data \
        XDG_DATA_DIRS=$data_dirs XDG_CONFIG_HOME=$work/config XDG_CONFIG_DIRS=$work/config \
        XDG_RUNTIME_DIR=$work/runtime XDG_CURRENT_DESKTOP= \
        PULSE_SERVER=unix:$work/pulse/native QT_QPA_PLATFORM=offscreen ZEPHRA_MESSAGES=console \
        QT_LOGGING_RULES=zephra.client.debug=true \
        dbus-run-session -- "$0" ${options[@]+"${options[@]}"} "$build" "$out" "$@" \
        2> >(grep -v -e 'fd limit' -e 'dbus-daemon\[' -e 'GSettingsSchemaSource' -e '^$' \
                 -e 'does not support' >&2)
    exit $?
fi

work=$ZEPHRA_DEMO_INNER
((installed)) || "$engine" /regserver
# The demo user: no password, on a LAN, never asked to update, the desktop's default browser.
"$user" create Demo --connection 2 --update 2 >/dev/null

"$encode" --noise -30 -o "$work/broadcast.wav" "$@" >/dev/null
# The engine's format (u8 mono 11025 Hz) without the WAV header.
tail -c +45 "$work/broadcast.wav" >"$work/broadcast.raw"

"$zpr" /offline >"$work/zpr.out" 2>"$work/zpr.err" &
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
# Which program the bus started as the engine.
engine_pid=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:QX7REngine.Application 2>/dev/null |
    awk '{print $NF}')
echo "the engine: $(readlink "/proc/$engine_pid/exe" 2>/dev/null || echo "(not found)") (pid $engine_pid)" >&2
echo "ZPR runs for the user Demo with the offline demo datafile; the engine listens" >&2
echo "playing $# codes into the line in real time ..." >&2
python3 "$here/../../tests/fixtures/pulse/zephra-play-line.py" "$work/broadcast.raw" "$work/pulse/line_in.fifo"

# Each page is opened once the client handles its code; the pictures take Chromium a moment.
for _ in $(seq 1 600); do
    [ -f "$out/pages.txt" ] && [ "$(wc -l <"$out/pages.txt")" -ge $# ] && break
    sleep 0.1
done
opened=$(wc -l <"$out/pages.txt" 2>/dev/null || echo 0)
while ((pictures)) && [ "$(find "$out" -name 'page-*.png' -size +1k | wc -l)" -lt "$opened" ]; do
    sleep 0.2
    [ $((SECONDS % 60)) -eq 59 ] && break
done

kill -TERM $client
wait $client || true
echo "pages opened:"
while IFS=$'\t' read -r url shot; do
    if ((!pictures)); then
        echo "  $url"
    elif [ -s "$shot" ]; then
        echo "  $url -> $shot"
    else
        echo "  $url -> (no picture)"
    fi
done <"$out/pages.txt"
[ "$opened" -eq $# ]
