#!/usr/bin/env bash
# An install build as the README gives it: the source configured with -DBUILD_TESTING=OFF in a
# fresh build folder, built and installed into a temporary prefix. Nothing of the tests or the
# benchmarks is configured or built, and the installed tree holds the programs and the user
# guide, whose links resolve there (checked by CHECKER, the guide test of the full build).
#
#   install-without-tests.sh SOURCE_DIR CHECKER [CMAKE_ARGS...]    (ZEPHRA_NOTESTS_JOBS: jobs, 4)
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 SOURCE_DIR CHECKER [CMAKE_ARGS...]" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
checker=$2
shift 2
work=$(mktemp -d /tmp/zephra-notests-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

echo "== configure with -DBUILD_TESTING=OFF"
cmake -S "$source_dir" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    "$@" >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; exit 1; }
[ ! -e "$work/build/tests" ] || fail "the tests were configured"
[ ! -e "$work/build/bench" ] || fail "the benchmarks were configured"
grep -q -E '^(GTest|benchmark)_DIR:' "$work/build/CMakeCache.txt" &&
    fail "GoogleTest or Benchmark was looked for"

# A bounded number of jobs: the test runs beside others.
jobs=${ZEPHRA_NOTESTS_JOBS:-4}
echo "== build --parallel $jobs"
cmake --build "$work/build" --parallel "$jobs" >"$work/build.log" 2>&1 ||
    { tail -40 "$work/build.log" >&2; exit 1; }

echo "== install"
cmake --install "$work/build" --prefix "$work/usr" >"$work/install.log"
expected_bin="Engine ZPR zephra-decode zephra-encode zephra-listen zephra-mixer zephra-user zpr-datafile zprupdate"
actual_bin=$(ls "$work/usr/bin" | sort | paste -sd' ' -)
[ "$actual_bin" = "$expected_bin" ] || fail "bin holds '$actual_bin', not '$expected_bin'"
ZEPHRA_GUIDE_CHECK_DIR=$work/usr/share/doc/zephra/guide ZEPHRA_GUIDE_CHECK_PROGRAM=$work/usr/bin/ZPR \
    "$checker" >"$work/guide.log" 2>&1 ||
    fail "the installed user guide: $(grep -E 'links to|Failure|Expected|Which is' "$work/guide.log")"

if ((failures)); then
    echo "$failures failures" >&2
    exit 1
fi
echo "an install build without the tests builds, installs and carries the guide"
