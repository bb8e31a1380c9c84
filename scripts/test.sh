#!/usr/bin/env bash
# Installs what is needed, checks the include layers, then builds and runs every
# test twice, warnings as errors: Debug with AddressSanitizer and UBSan under
# clang (preset "dev", in build-dev/) and Release -O2 under the system compiler
# (preset "release", in build-release/), then a short fuzz run of every reader
# (scripts/fuzz.sh smoke, libFuzzer, on the fuzz targets the Debug build made).
# Every phase runs even when one fails; the exit status is
# non-zero when any phase failed, and the phases that failed are named.
# KV_JOBS sets the parallel jobs (default: the processors this process may use).
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${KV_JOBS:-$(nproc)}

bash scripts/setup.sh || exit 1

failed=()
# phase NAME COMMAND...: runs the command; on failure records NAME.
phase() {
  local name=$1
  shift
  echo "== test.sh: ${name}"
  if ! "$@"; then
    echo "== test.sh: FAILED: ${name}"
    failed+=("$name")
    return 1
  fi
}

phase "layer check (scripts/check_layers.py)" python3 scripts/check_layers.py

for preset in dev release; do
  case $preset in
    dev) what="Debug + ASan + UBSan" ;;
    release) what="Release -O2" ;;
  esac
  # The Debug build keeps line tables only (-g1): sanitizer reports still name
  # files and lines, and full debug information would cost a quarter of the
  # build's time. Its libraries are compiled at -O1 (the tests' own code stays
  # at -O0, see tests/CMakeLists.txt): the suite then runs about three times
  # faster under the sanitizers for a sixth more compile time.
  phase "${what}: configure" cmake --preset "$preset" "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1" &&
    phase "${what}: build" cmake --build --preset "$preset" -j "$jobs" &&
    phase "${what}: tests" ctest --preset "$preset" -j "$jobs"
done

# The Debug build is compiled with clang and libFuzzer's coverage, so the fuzz
# targets it built link the same library objects.
phase "fuzz smoke run (scripts/fuzz.sh smoke)" env FUZZ_BUILD_DIR=build-dev bash scripts/fuzz.sh smoke

if [ ${#failed[@]} -gt 0 ]; then
  echo "== test.sh: ${#failed[@]} phase(s) failed:"
  printf '   %s\n' "${failed[@]}"
  exit 1
fi
echo "== test.sh: every phase passed"
