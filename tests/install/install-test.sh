#!/usr/bin/env bash
# Installs the build tree BUILD_DIR into a temporary prefix and runs the installed programs from
# there: the layout of the tree, the bus's activation file beside the one the installed Engine's
# own registration writes, where that Engine finds its files, the installed encoder and decoder,
# and the demo broadcast decoded by the engine that the installed activation file starts, for
# ZPR seeded from the installed datafiles. Then the same build staged under a DESTDIR. The
# installed tree must be left as it was installed: the programs write nothing there.
#
#   install-test.sh BUILD_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/zephra-install-XXXXXX)
work=$(cd -P "$work" && pwd)
trap 'rm -rf "$work"' EXIT
prefix=$work/usr
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

echo "== cmake --install --prefix $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

# The programs and tools a user or a broadcaster runs, and nothing else, in bin.
expected_bin="Engine ZPR zephra-decode zephra-encode zephra-listen zephra-mixer zephra-user zpr-datafile zprupdate"
actual_bin=$(ls "$prefix/bin" | sort | paste -sd' ' -)
[ "$actual_bin" = "$expected_bin" ] || fail "bin holds '$actual_bin', not '$expected_bin'"
for file in share/zephra/engine.html share/zephra/URLDAT10.ZPR share/zephra/OFFLINE.ZPR \
    share/zephra/demo/welcome.html share/zephra/demo/news.html share/doc/zephra/guide/default.htm \
    share/doc/zephra/guide/guide.css; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done
wizard=$(find "$prefix" -name libCfgassist.so)
[ "$(echo "$wizard" | wc -w)" -eq 1 ] || fail "libCfgassist.so installed as '$wizard'"
case $wizard in "$prefix"/lib*/zephra/libCfgassist.so) ;; *) fail "libCfgassist.so in $wizard" ;; esac
if readelf -d "$prefix/bin/Engine" "$wizard" | grep -E 'R(UN)?PATH' | grep -q "$build"; then
    fail "an installed binary searches the build tree for libraries"
fi
# The library the Engine loads: its libraries resolve, and it exports the wizard's entry.
ldd "$wizard" | grep -q "not found" && fail "libCfgassist.so lacks libraries: $(ldd "$wizard" | grep "not found")"
nm -D --defined-only "$wizard" | grep -q -w RunConfigurationWizard ||
    fail "libCfgassist.so does not export RunConfigurationWizard"

# The activation file: the installed Engine with the broker's switch, as its own registration
# (/regserver) writes it for that program.
service=$prefix/share/dbus-1/services/QX7REngine.Application.service
printf '[D-BUS Service]\nName=QX7REngine.Application\nExec=%s -Embedding\n' "$prefix/bin/Engine" \
    >"$work/expected.service"
cmp -s "$service" "$work/expected.service" || fail "the activation file is not as expected: $(cat "$service")"

# The installed user guide: its links (and the engine's help page's link to it) resolve in the
# installed tree, and the installed client finds it there.
ZEPHRA_GUIDE_CHECK_DIR=$prefix/share/doc/zephra/guide ZEPHRA_GUIDE_CHECK_PROGRAM=$prefix/bin/ZPR \
    "$build/tests/integration/help/test_user_guide" >"$work/guide.log" 2>&1 ||
    fail "the installed user guide: $(grep -E 'links to|Failure|Expected|Which is' "$work/guide.log")"

find "$prefix" -type f -exec sha256sum {} + | sort >"$work/tree.before"
find "$prefix" | sort >"$work/names.before"

echo "== the installed Engine: its registration and where it finds its files"
mkdir -p "$work/reg/data" "$work/reg/config" "$work/reg/runtime"
chmod 700 "$work/reg/runtime"
XDG_DATA_HOME=$work/reg/data XDG_CONFIG_HOME=$work/reg/config XDG_RUNTIME_DIR=$work/reg/runtime \
    QT_QPA_PLATFORM=offscreen ZEPHRA_MESSAGES=console PULSE_SERVER=unix:$work/reg/no-server \
    QT_LOGGING_RULES="zephra.files.debug=true" \
    dbus-run-session -- "$prefix/bin/Engine" /regserver 2>"$work/reg/engine.err" || true
cmp -s "$work/reg/data/dbus-1/services/QX7REngine.Application.service" "$service" ||
    fail "the installed Engine's /regserver writes another activation file than the installed one"
grep -F -q "zephra.files: help page in $prefix/share/zephra, wizard library $wizard, resource library (none)" \
    "$work/reg/engine.err" || fail "the installed Engine looks for its files elsewhere: $(grep zephra.files "$work/reg/engine.err")"

echo "== the installed encoder and decoder"
"$prefix/bin/zephra-encode" --noise -30 -o "$work/broadcast.wav" 4711 1000223 >/dev/null
decoded=$("$prefix/bin/zephra-decode" "$work/broadcast.wav" | cut -f2 | paste -sd' ' -)
[ "$decoded" = "4711 1000223" ] || fail "zephra-decode found '$decoded' in the broadcast of 4711 1000223"
"$prefix/bin/zpr-datafile" check "$prefix/share/zephra/URLDAT10.ZPR" >/dev/null ||
    fail "the installed URLDAT10.ZPR does not load"

echo "== the demo broadcast through the installed activation file to the installed ZPR"
# ZPR starts with an empty program directory: the datafile it resolves the codes with is the one
# it seeds from the installed share folder, whose pages are the installed ones.
bash "$source_dir/client/main/zephra-demo.sh" --installed --no-pictures "$prefix" "$work/demo" \
    910011 910022 >"$work/demo.log" 2>&1 || fail "the demo did not open every page: $(cat "$work/demo.log")"
printf 'file://%s\t\n' "$prefix/share/zephra/demo/welcome.html" "$prefix/share/zephra/demo/news.html" \
    >"$work/expected.pages"
cmp -s "$work/demo/pages.txt" "$work/expected.pages" ||
    fail "the pages opened are not the installed ones: $(cat "$work/demo/pages.txt" 2>/dev/null)"
grep -q -x "the engine: $prefix/bin/Engine (pid [0-9]*)" "$work/demo.log" ||
    fail "the bus did not start the installed Engine: $(grep "the engine:" "$work/demo.log")"

find "$prefix" -type f -exec sha256sum {} + | sort >"$work/tree.after"
find "$prefix" | sort >"$work/names.after"
cmp -s "$work/tree.before" "$work/tree.after" && cmp -s "$work/names.before" "$work/names.after" ||
    fail "the programs changed the installed tree: $(diff "$work/names.before" "$work/names.after")"

staged_prefix=/opt/zephra-staged-$$
echo "== DESTDIR=$work/stage cmake --install --prefix $staged_prefix"
DESTDIR=$work/stage cmake --install "$build" --prefix "$staged_prefix" >"$work/stage.log"
[ ! -e "$staged_prefix" ] || fail "the staged install wrote to $staged_prefix itself"
stage=$work/stage$staged_prefix
grep -q -x "Exec=$staged_prefix/bin/Engine -Embedding" "$stage/share/dbus-1/services/QX7REngine.Application.service" ||
    fail "the staged activation file does not start $staged_prefix/bin/Engine"
"$prefix/bin/zpr-datafile" dump "$stage/share/zephra/OFFLINE.ZPR" >"$work/staged.tsv"
grep -q "file://$staged_prefix/share/zephra/demo/welcome.html" "$work/staged.tsv" ||
    fail "the staged OFFLINE.ZPR does not point at $staged_prefix/share/zephra/demo"
grep -q "$work" "$work/staged.tsv" && fail "the staged OFFLINE.ZPR names the staging folder"

if ((failures)); then
    echo "$failures failures" >&2
    exit 1
fi
echo "the installed tree works"
