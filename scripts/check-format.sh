#!/usr/bin/env bash
# Fails when a source file differs from what clang-format 14 makes of it with
# the repository's .clang-format. Fix with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
format=clang-format-14
command -v "$format" >/dev/null || format=clang-format
git ls-files -z '*.cpp' '*.h' | xargs -0 "$format" --dry-run --Werror
echo "formatting: every source file follows .clang-format"
