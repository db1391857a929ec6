#!/usr/bin/env bash
# Fails when the tracked Python (the schema generator and its tests) does not pass flake8 with
# the settings of .flake8.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files -- '*.py')
if ((${#files[@]} == 0)); then exit 0; fi
flake8 "${files[@]}"
echo "python check: ${#files[@]} files clean"
