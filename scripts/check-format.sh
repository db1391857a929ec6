#!/usr/bin/env bash
# Fails when a C++ file under our own folders is not formatted by .clang-format. The formatter
# is pinned to the version scripts/setup.sh installs: another version formats differently.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files -- '*.h' '*.cpp' | grep -vE '^(build|third_party)/' || true)
if ((${#files[@]} == 0)); then exit 0; fi
formatter=clang-format-14
if ! command -v "$formatter" >/dev/null; then
  echo "check-format: $formatter is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
"$formatter" --dry-run --Werror "${files[@]}"
echo "format check: ${#files[@]} files clean"
