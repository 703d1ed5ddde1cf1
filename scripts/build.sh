#!/usr/bin/env bash
# Configures and builds into build/ (or $TAVIK_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAVIK_BUILD_DIR:-$root/build}"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE="${TAVIK_BUILD_TYPE:-RelWithDebInfo}" "$@"
elif [ "$#" -gt 0 ]; then
    cmake "$build" "$@"
fi
cmake --build "$build" --parallel "$(nproc)"
