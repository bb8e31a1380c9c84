#!/usr/bin/env bash
# Installs what is needed, builds everything with AddressSanitizer and UBSan,
# warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKV_SANITIZE=ON -DKV_WERROR=ON -DKV_TESTS=ON -DKV_BENCH=OFF
cmake --build build-test -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-test
ctest --output-on-failure -j "$jobs" --timeout 600
