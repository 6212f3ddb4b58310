#!/usr/bin/env bash
# The engine at work on its own, with nothing of the desktop involved: a private PulseAudio
# daemon with a line, a private session bus, the engine started through the bus by
# zephra-listen, and a generated broadcast played into the line in real time. zephra-listen
# prints the codes as the engine decodes them. Exits 0 when every code came back.
#
#   zephra-engine-demo.sh BUILD_DIR CODE...
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 BUILD_DIR CODE..." >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "$0")" && pwd)
pulse_script="$here/../../tests/fixtures/pulse/zephra-test-pulse.sh"

if [ -z "${ZEPHRA_DEMO_INNER:-}" ]; then
    work=$(mktemp -d /tmp/zephra-engine-demo-XXXXXX)
    trap 'sh "$pulse_script" stop "$work/pulse" 2>/dev/null || true; rm -rf "$work"' EXIT
    sh "$pulse_script" start "$work/pulse" >/dev/null
    mkdir -p "$work/config/Zephra Inc" "$work/data" "$work/runtime"
    chmod 700 "$work/runtime"
    # The set-up wizard is not part of this run.
    printf '[Settings]\nHasSeenWizard=1\n' >"$work/config/Zephra Inc/Engine.conf"
    # The bus daemon passes this environment to the engine it starts.
    ZEPHRA_DEMO_INNER=$work XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config \
        XDG_RUNTIME_DIR=$work/runtime PULSE_SERVER=unix:$work/pulse/native \
        QT_QPA_PLATFORM=offscreen ZEPHRA_MESSAGES=console \
        dbus-run-session -- "$0" "$build" "$@" 2> >(grep -v 'fd limit' >&2)
    exit $?
fi

work=$ZEPHRA_DEMO_INNER
"$build/engine/main/Engine" /regserver
"$build/tools/zephra-encode/zephra-encode" --noise -30 -o "$work/broadcast.wav" "$@" >/dev/null
# The engine's format (u8 mono 11025 Hz) without the WAV header.
tail -c +45 "$work/broadcast.wav" >"$work/broadcast.raw"

"$build/tools/zephra-listen/zephra-listen" --count $# >"$work/codes.txt" 2>"$work/listen.err" &
listener=$!
# Wait until the bus has started the engine and the engine has registered the listener.
for _ in $(seq 1 300); do
    grep -q registered "$work/listen.err" && break
    kill -0 $listener 2>/dev/null || break
    sleep 0.1
done
cat "$work/listen.err" >&2
echo "playing $# codes into the line in real time ..." >&2
python3 "$here/../../tests/fixtures/pulse/zephra-play-line.py" "$work/broadcast.raw" "$work/pulse/line_in.fifo"
if ! wait "$listener"; then
    echo "zephra-listen failed" >&2
    cat "$work/listen.err" >&2
    exit 1
fi
cat "$work/codes.txt"
received=$(paste -sd' ' "$work/codes.txt")
expected=""
for code in "$@"; do
    if [[ $code == 546* && ${#code} -gt 3 ]]; then
        text=""
        for ((i = 3; i + 3 <= ${#code}; i += 3)); do
            value=$((10#${code:i:3} & 255))
            [ $value -eq 0 ] && break
            text+=$(printf "\\$(printf '%03o' $value)")
        done
        code=$text
    fi
    expected+="${expected:+ }$code"
done
echo "sent:     $expected" >&2
echo "received: $received" >&2
[ "$received" = "$expected" ]
