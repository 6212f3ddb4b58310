#!/usr/bin/env bash
# Checks the format of every tracked source file, builds everything, checks that no production
# function is over the size and complexity limits but the listed ones (scripts/check-size.py,
# clang-tidy over the normal build) and runs every test: the normal build (unit, integration,
# window and fuzz tests where clang is present), the unit tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer, and the tests of the layers that run threads of their own
# (wave-in, mixer, PulseAudio; label tsan) under ThreadSanitizer, and a Release build with g++
# (build only), as someone building a release makes it. Warnings are errors in every one of
# these builds. Last, the Debian package of the normal build: made,
# checked with lintian and, on a machine where that is allowed (root with apt-get), installed,
# run briefly and purged (scripts/check-package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== format"
format_status=0
bash scripts/check-format.sh || format_status=1

JOBS=${JOBS:-$(nproc)}
BUILD=${BUILD_DIR:-build}
ASAN_BUILD=${ASAN_BUILD_DIR:-build-asan}
TSAN_BUILD=${TSAN_BUILD_DIR:-build-tsan}
RELEASE_BUILD=${RELEASE_BUILD_DIR:-build-release}

echo "== build ($BUILD)"
# Configured for /usr, the prefix of the Debian package made from this build at the end.
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DZEPHRA_WERROR=ON >/dev/null
cmake --build "$BUILD" -j"$JOBS"

# After the build: clang-tidy reads the generated headers too.
echo "== size and complexity of the production code (clang-tidy over $BUILD)"
size_status=0
python3 scripts/check-size.py "$BUILD" --jobs "$JOBS" || size_status=1

echo "== sanitizer build ($ASAN_BUILD)"
san_cc=cc san_cxx=c++
if command -v clang++ >/dev/null 2>&1; then san_cc=clang san_cxx=clang++; fi
CC=$san_cc CXX=$san_cxx cmake -S . -B "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=Debug \
  -DZEPHRA_SANITIZE=ON -DZEPHRA_BUILD_BENCH=OFF -DZEPHRA_WERROR=ON >/dev/null
cmake --build "$ASAN_BUILD" -j"$JOBS"

echo "== thread sanitizer build ($TSAN_BUILD, only the programs of the tests labelled tsan)"
CC=$san_cc CXX=$san_cxx cmake -S . -B "$TSAN_BUILD" -DCMAKE_BUILD_TYPE=Debug \
  -DZEPHRA_TSAN=ON -DZEPHRA_BUILD_BENCH=OFF -DZEPHRA_WERROR=ON >/dev/null
cmake --build "$TSAN_BUILD" -j"$JOBS" --target zephra_tsan_tests

# A Release build's -O3 lets g++ inline deeper and warn where the other builds do not: it is
# built as a release is, with everything in it, and not run.
echo "== release build ($RELEASE_BUILD, g++)"
rel_cc=cc rel_cxx=c++
if command -v g++ >/dev/null 2>&1; then rel_cc=gcc rel_cxx=g++; fi
CC=$rel_cc CXX=$rel_cxx cmake -S . -B "$RELEASE_BUILD" -DCMAKE_BUILD_TYPE=Release -DZEPHRA_WERROR=ON >/dev/null
cmake --build "$RELEASE_BUILD" -j"$JOBS"

status=0
echo "== tests"
(cd "$BUILD" && ctest --output-on-failure -j"$JOBS" -LE fuzz) || status=1

echo "== unit and fuzz tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
(cd "$ASAN_BUILD" && ctest --output-on-failure -j"$JOBS" -L 'unit|fuzz') || status=1

echo "== wave-in, mixer and PulseAudio tests under ThreadSanitizer"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp}
(cd "$TSAN_BUILD" && ctest --output-on-failure -j"$JOBS" -L tsan) || status=1

# After every other test: while the package is installed, its files are in /usr.
bash scripts/check-package.sh "$BUILD" || status=1

if ((format_status)); then
  echo "== format check failed (see the list above)" >&2
  status=1
fi
if ((size_status)); then
  echo "== size and complexity gate failed (see the list above; scripts/check-size.py)" >&2
  status=1
fi
exit $status
