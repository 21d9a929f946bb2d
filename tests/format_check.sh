#!/usr/bin/env bash
# The native sources as the repository's .clang-format writes them: names every file that
# differs, with the first lines of the difference.
set -uo pipefail
cd "$1"
status=0
while IFS= read -r -d '' file; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file (clang-format -i $file)"
    diff <(clang-format "$file") "$file" | head -n 6
    status=1
  fi
done < <(
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z -- '*.cpp' '*.hpp' '*.h'
  else
    find src tests tools bench \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) -print0
  fi
)
exit "$status"
