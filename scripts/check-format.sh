#!/usr/bin/env bash
# Checks every tracked C++ source and header against the project's .clang-format. Prints the
# files that differ and fails when there is one; `clang-format -i FILE` puts a file right.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
  echo "clang-format is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

bad=()
while IFS= read -r -d '' file; do
  [[ -f $file ]] || continue
  if ! clang-format --dry-run -Werror --style=file "$file" >/dev/null 2>&1; then
    bad+=("$file")
  fi
done < <(git ls-files -z -- '*.cpp' '*.h')

if ((${#bad[@]})); then
  echo "These files are not formatted as .clang-format says (run clang-format -i on them):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "every tracked source file is formatted"
