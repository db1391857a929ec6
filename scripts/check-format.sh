#!/usr/bin/env bash
# Fails when a C++ file under our own folders is not formatted by .clang-format.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files -- '*.h' '*.cpp' | grep -vE '^(build|third_party)/' || true)
if ((${#files[@]} == 0)); then exit 0; fi
clang-format --dry-run --Werror "${files[@]}"
echo "format check: ${#files[@]} files clean"
