#!/usr/bin/env bash
# Checks that every C++ file of the project is formatted by .clang-format.
# Prints the files that are not and exits 1; `--fix` formats them instead.
#
#   scripts/check-format.sh [--fix] [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."
fix=false
if [[ "${1:-}" == "--fix" ]]; then fix=true; shift; fi
if ! command -v clang-format >/dev/null; then
  echo "check-format: clang-format is not installed (scripts/setup.sh installs it)" >&2
  exit 2
fi
if (($# > 0)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
if $fix; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One clang-format per file, several at a time; each prints its file when it differs.
mapfile -t bad < <(printf '%s\0' "${files[@]}" |
  xargs -0 -P "$(nproc)" -n 1 sh -c 'clang-format --dry-run --Werror "$0" >/dev/null 2>&1 || echo "$0"' | sort)
if ((${#bad[@]} > 0)); then
  echo "check-format: not formatted (run scripts/check-format.sh --fix):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
