#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (ASan + UBSan) and runs each for
# SECONDS (default 600). Corpora live in build-fuzz/corpus/<target>; crashing
# inputs are written to build-fuzz/crashes/.
#   bash scripts/fuzz.sh [SECONDS] [target ...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="$root/build-fuzz"
seconds="${1:-600}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(assembler parser decoder values recorded)

CC=clang CXX=clang++ TAVIK_BUILD_DIR="$build" TAVIK_BUILD_TYPE=RelWithDebInfo bash "$root/scripts/build.sh" \
    -DTAVIK_FUZZ=ON -DTAVIK_BUILD_TESTS=OFF
mkdir -p "$build/crashes"
for t in "${targets[@]}"; do
    corpus="$build/corpus/$t"
    mkdir -p "$corpus"
    cp -n "$root"/fuzz/seeds/"$t"/* "$corpus"/ 2>/dev/null || true
    # Inputs that once failed are run first.
    shopt -s nullglob
    regressions=("$root"/fuzz/regressions/"$t"-*)
    shopt -u nullglob
    if [ ${#regressions[@]} -gt 0 ]; then
        "$build/fuzz/fuzz_$t" "${regressions[@]}" > /dev/null 2>&1 || { echo "fuzz_$t fails on a regression input"; exit 1; }
    fi
    echo "== fuzz_$t for ${seconds}s"
    extra=()
    # The parser target keeps its table across inputs on purpose; leaks are the
    # sanitizer test run's job.
    [ "$t" = parser ] && extra=(-detect_leaks=0)
    # libFuzzer does not always stop at -max_total_time: an interrupt after a grace minute ends it with its statistics.
    timeout --signal=INT $((seconds + 60)) "$build/fuzz/fuzz_$t" "$corpus" -max_total_time="$seconds" -artifact_prefix="$build/crashes/$t-" "${extra[@]}" \
        -print_final_stats=1 2>&1 | grep -E "stat::number_of_executed_units|stat::peak_rss_mb|ERROR|SUMMARY|Done" || true
done
echo "crashing inputs:"; ls "$build/crashes"
