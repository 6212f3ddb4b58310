#!/usr/bin/env bash
# Builds the Debian package of a build tree (cpack -G DEB), shows its control data and contents,
# and checks it with lintian (errors fail; warnings and notes are shown). Then, where the machine
# allows it (root, apt-get, no zephra package installed already, ZEPHRA_PACKAGE_INSTALL not 0),
# installs the package, runs the installed programs briefly on a private session bus and purges
# it again. Run it after every other test: while installed, the package's files are in /usr.
#
#   check-package.sh [BUILD_DIR]     (default build; configured with -DCMAKE_INSTALL_PREFIX=/usr)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=$(cd "${1:-build}" && pwd)

echo "== Debian package ($BUILD)"
rm -f "$BUILD"/zephra_*.deb "$BUILD"/zephra-dbgsym_*.ddeb
(cd "$BUILD" && cpack -G DEB >"$BUILD/cpack.log") || {
  cat "$BUILD/cpack.log" >&2
  exit 1
}
debs=("$BUILD"/zephra_*.deb)
deb=${debs[0]}
echo "-- $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

echo "-- lintian"
lintian --display-info --fail-on error "$deb"

# The debug symbols: a build with debug information makes zephra-dbgsym beside the package, with
# the symbols of every binary of the package under the binary's build id.
echo "-- debug symbols"
ddebs=("$BUILD"/zephra-dbgsym_*.ddeb)
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=\(Debug\|RelWithDebInfo\)$' "$BUILD/CMakeCache.txt"; then
  echo "skipped: the build has no debug information"
elif [ ! -f "${ddebs[0]}" ]; then
  echo "no zephra-dbgsym package was made" >&2
  exit 1
else
  dpkg-deb --info "${ddebs[0]}" | grep -E '^ (Package|Section|Depends):'
  unpacked=$(mktemp -d /tmp/zephra-deb.XXXXXX)
  trap 'rm -rf "$unpacked"' EXIT
  dpkg-deb -x "$deb" "$unpacked/deb"
  dpkg-deb -x "${ddebs[0]}" "$unpacked/ddeb"
  while IFS= read -r -d '' file; do
    file -b "$file" | grep -q '^ELF' || continue
    file -b "$file" | grep -q 'not stripped' && { echo "$file is not stripped" >&2; exit 1; }
    id=$(readelf -n "$file" | sed -n 's/.*Build ID: \([0-9a-f]*\).*/\1/p')
    debug=$unpacked/ddeb/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug
    [ -n "$id" ] && [ -f "$debug" ] || { echo "no debug symbols for ${file#"$unpacked"/deb}" >&2; exit 1; }
  done < <(find "$unpacked/deb" -type f -print0)
  rm -rf "$unpacked"
  trap - EXIT
  lintian --display-info --fail-on error "${ddebs[0]}"
fi

echo "== the package installed"
if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null; then
  echo "skipped: needs root and apt-get"
  exit 0
fi
if [ "${ZEPHRA_PACKAGE_INSTALL:-1}" = 0 ]; then
  echo "skipped: ZEPHRA_PACKAGE_INSTALL=0"
  exit 0
fi
if dpkg-query -W -f='${Status}' zephra 2>/dev/null | grep -q "install ok installed"; then
  echo "skipped: a zephra package is installed on this machine already; it is left alone"
  exit 0
fi

work=$(mktemp -d /tmp/zephra-package.XXXXXX)
engine_pid=""
pulse_started=""
cleanup() {
  # A service started by activation outlives its bus: the engine is stopped here.
  if [ -n "$engine_pid" ] && [ "$(readlink "/proc/$engine_pid/exe" 2>/dev/null)" = /usr/bin/Engine ]; then
    kill "$engine_pid" 2>/dev/null || true
  fi
  if [ -n "$pulse_started" ]; then sh tests/fixtures/pulse/zephra-test-pulse.sh stop "$work/pulse" || true; fi
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq zephra >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  exit 1
}

status=0
check() {
  if "$@"; then return 0; fi
  echo "FAIL: $*" >&2
  status=1
}
for program in ZPR zprupdate Engine; do
  check test -x /usr/bin/$program
done
check desktop-file-validate /usr/share/applications/org.zephra.ZPR.desktop \
  /usr/share/applications/org.zephra.zprupdate.desktop
# The package's triggers have put the datafile's type into the system's MIME database.
check grep -qx application/x-zephra-datafile /usr/share/mime/types
check grep -q '^application/x-zephra-datafile=.*org.zephra.zprupdate.desktop' \
  /usr/share/applications/mimeinfo.cache
check test -f /usr/share/doc/zephra/copyright
# The shipped datafiles carry signatures of the key the package installs.
check test -f /usr/share/zephra/keys/zephra.pub
for datafile in URLDAT10.ZPR OFFLINE.ZPR; do
  check /usr/bin/zpr-datafile verify /usr/share/zephra/$datafile
done
# What dpkg-shlibdeps found is really there: every library of the installed programs resolves.
for program in /usr/bin/ZPR /usr/bin/zprupdate /usr/bin/Engine; do
  if ldd "$program" | grep 'not found'; then
    echo "FAIL: $program misses libraries" >&2
    status=1
  fi
done

# The encoder's broadcast decoded offline.
check test -x /usr/bin/zephra-encode -a -x /usr/bin/zephra-decode -a -x /usr/bin/zephra-listen
check test -f /usr/share/dbus-1/services/QX7REngine.Application.service
if [ -x /usr/bin/zephra-encode ] && [ -x /usr/bin/zephra-decode ]; then
  zephra-encode -o "$work/broadcast.wav" 910011 910022 >/dev/null
  decoded=$(zephra-decode "$work/broadcast.wav" | grep -oE '\b9100(11|22)\b' | paste -sd' ')
  check test "$decoded" = "910011 910022"
fi

# The engine started by bus activation through the installed service file for a listener, with
# a private PulseAudio daemon (the tests' fixture) whose line carries a broadcast: the listener
# registers, and receives the code the engine decodes.
service=/usr/share/dbus-1/services/QX7REngine.Application.service
pulse=tests/fixtures/pulse
if [ -f "$service" ] && [ -x /usr/bin/zephra-encode ] && [ -x /usr/bin/zephra-listen ]; then
  mkdir -p "$work/config/Zephra Inc" "$work/data" "$work/runtime" "$work/home"
  chmod 700 "$work/runtime"
  # The set-up wizard is not part of this run.
  printf '[Settings]\nHasSeenWizard=1\n' >"$work/config/Zephra Inc/Engine.conf"
  zephra-encode --noise -30 -o "$work/code.wav" 910033 >/dev/null
  # The engine's format (u8 mono 11025 Hz) without the WAV header.
  tail -c +45 "$work/code.wav" >"$work/code.raw"
  sh "$pulse/zephra-test-pulse.sh" start "$work/pulse" >/dev/null
  pulse_started=1
  listen_status=0
  HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config \
    XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen ZEPHRA_MESSAGES=console \
    PULSE_SERVER=unix:$work/pulse/native \
    timeout 60 dbus-run-session -- bash -c '
      zephra-listen --count 1 >"$1/codes.txt" 2>"$1/listen.err" &
      listener=$!
      for _ in $(seq 1 300); do
        grep -q registered "$1/listen.err" && break
        kill -0 $listener 2>/dev/null || break
        sleep 0.1
      done
      gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID QX7REngine.Application \
        2>/dev/null | sed -n "s/^(uint32 \([0-9]*\),)$/\1/p" >"$1/engine.pid"
      readlink "/proc/$(cat "$1/engine.pid")/exe" >"$1/engine.exe" 2>/dev/null
      python3 "$2/zephra-play-line.py" "$1/code.raw" "$1/pulse/line_in.fifo"
      wait $listener' bash "$work" "$pulse" 2>"$work/session.err" || listen_status=$?
  engine_pid=$(cat "$work/engine.pid" 2>/dev/null || true)
  check test "$(cat "$work/engine.exe" 2>/dev/null)" = /usr/bin/Engine
  check test $listen_status -eq 0
  check test "$(cat "$work/codes.txt" 2>/dev/null)" = 910033
  [ $status -eq 0 ] || cat "$work/listen.err" "$work/session.err" >&2
fi

echo "-- purge"
apt-get purge -y -qq zephra >/dev/null
check test ! -e /usr/bin/ZPR
check test ! -e "$service"
exit $status
