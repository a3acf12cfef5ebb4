#!/usr/bin/env bash
# Fails when a source or test file drifts from .clang-format, and names each
# one with the change that would mend it (apply with clang-format -i FILE).
set -u
cd "$(dirname "$0")/.."
status=0
while IFS= read -r file; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "$file drifts from .clang-format:"
    clang-format "$file" | diff -u "$file" - | head -20
    status=1
  fi
done < <(git ls-files '*.cpp' '*.h')
exit $status
