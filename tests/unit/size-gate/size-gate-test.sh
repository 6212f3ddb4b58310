#!/usr/bin/env bash
# scripts/check-size.py on a small tree of its own: a listed long function, a listed complex
# member, a long main, a long function under tests/ (not counted). Each case writes a list and
# expects the gate's answer.
set -euo pipefail
gate="$1/scripts/check-size.py"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src" "$tree/tests" "$tree/build"

long_body() { for ((i = 0; i < $1; ++i)); do echo "    n += $i;"; done; }
{
  echo "int LongHelper(int n)"; echo "{"; long_body 90; echo "    return n;"; echo "}"
  echo "struct CThing { int Branchy(int n); };"
  echo "int CThing::Branchy(int n)"; echo "{"
  for ((i = 0; i < 12; ++i)); do echo "    if (n > $i) { if (n & $i) { if (n & 1) n++; } }"; done
  echo "    return n;"; echo "}"
} >"$tree/src/thing.cpp"
{ echo "int main()"; echo "{"; echo "    int n = 0;"; long_body 85; echo "    return n;"; echo "}"; } \
  >"$tree/src/main.cpp"
{ echo "int TestLong(int n)"; echo "{"; long_body 120; echo "    return n;"; echo "}"; } \
  >"$tree/tests/long.cpp"
cat >"$tree/build/compile_commands.json" <<JSON
[
 {"directory": "$tree/build", "file": "$tree/src/thing.cpp", "command": "c++ -std=c++20 -Werror -c $tree/src/thing.cpp"},
 {"directory": "$tree/build", "file": "$tree/src/main.cpp", "command": "c++ -std=c++20 -c $tree/src/main.cpp"},
 {"directory": "$tree/build", "file": "$tree/tests/long.cpp", "command": "c++ -std=c++20 -c $tree/tests/long.cpp"}
]
JSON
git -C "$tree" init -q && git -C "$tree" add src tests

list="$tree/list.txt"
today="lines        92 src/thing.cpp:LongHelper
lines        88 src/main.cpp:main
complexity   72 CThing::Branchy"
failures=0
# expect NAME RC PATTERN LIST: the gate with LIST answers RC and prints PATTERN.
expect() {
  printf '# the rule\n%s\n' "$4" >"$list"
  set +e
  out=$(python3 "$gate" build --root "$tree" --list "$list" --jobs 2 ${5:-} 2>&1)
  rc=$?
  set -e
  if [[ $rc -ne $2 ]] || ! grep -q -- "$3" <<<"$out"; then
    echo "FAIL $1: rc $rc (expected $2), output:"; echo "$out"; failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}
expect "today's offenders pass" 0 "size gate passed" "$today"
expect "an unlisted long function fails" 1 "new: src/thing.cpp:LongHelper" "$(grep -v LongHelper <<<"$today")"
expect "an unlisted main fails, keyed by file" 1 "new: src/main.cpp:main" "$(grep -v main <<<"$today")"
expect "a listed function that grew fails" 1 "grown: CThing::Branchy" \
  "$(sed 's/72 CThing/60 CThing/' <<<"$today")"
expect "a listed function that is mended fails" 1 "mended: COld::Gone" \
  "$today"$'\n'"lines       100 COld::Gone"
expect "a shrunk one passes and says so" 0 "shrunk: src/thing.cpp:LongHelper" \
  "$(sed 's/92 src/99 src/' <<<"$today")"

# --update takes the mended one off and lowers the shrunk one; it adds nothing, so the unlisted
# main still fails.
expect "--update" 1 "1 removed, 1 lowered" \
  "$(grep -v main <<<"$today" | sed 's/92 src/99 src/')"$'\n'"lines 100 COld::Gone" --update
if grep -q "COld\|main\|99" "$list" || ! grep -q "92 src/thing.cpp:LongHelper" "$list" ||
  ! grep -q "^# the rule" "$list"; then
  echo "FAIL --update wrote:"; cat "$list"; failures=$((failures + 1))
fi
exit $((failures > 0))
