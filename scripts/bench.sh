#!/usr/bin/env bash
# Builds in release mode and runs the benchmarks. Extra arguments go to Google Benchmark
# (e.g. --benchmark_filter=Parse).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
TAVIK_BUILD_DIR="${TAVIK_BUILD_DIR:-$root/build-release}" TAVIK_BUILD_TYPE=Release bash "$root/scripts/build.sh" -DTAVIK_BUILD_TESTS=OFF
QT_QPA_PLATFORM=offscreen "${TAVIK_BUILD_DIR:-$root/build-release}/bench/tavik-bench" --benchmark_min_time=0.5 "$@"
