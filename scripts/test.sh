#!/usr/bin/env bash
# From a fresh clone: installs what is missing, builds with warnings as errors
# and runs every test, then builds again with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test once more.
# TAVIK_SKIP_SANITIZERS=1 runs the first pass only.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"

build="${TAVIK_BUILD_DIR:-$root/build}"
TAVIK_BUILD_DIR="$build" bash "$root/scripts/build.sh" -DTAVIK_WERROR=ON -DTAVIK_BUILD_TESTS=ON
bash "$root/scripts/check-layers.sh" "$build"
bash "$root/scripts/check-portable.sh"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 "$@")

if [ "${TAVIK_SKIP_SANITIZERS:-0}" != 1 ]; then
    echo "== again under AddressSanitizer and UndefinedBehaviorSanitizer =="
    asan="${build}-sanitize"
    TAVIK_BUILD_DIR="$asan" TAVIK_BUILD_TYPE=Debug bash "$root/scripts/build.sh" \
        -DTAVIK_WERROR=ON -DTAVIK_BUILD_TESTS=ON -DTAVIK_SANITIZE=ON
    # speech-dispatcher's client library reads its list of voices with strstr
    # over the whole reply: checked at every call, that takes minutes.
    (cd "$asan" && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_strstr=0 \
        LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp" \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 "$@")
fi
