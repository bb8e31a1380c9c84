#!/usr/bin/env bash
# Installs what is needed, checks the include layers, then builds and runs every
# test twice, warnings as errors: Debug with AddressSanitizer and UBSan under
# clang (preset "dev", in build-dev/) and Release -O2, also under clang, which
# builds it in four fifths of the system compiler's time (preset "release", in
# build-release/), where the quick test binaries run twice each in shuffled
# order (KV_TESTS_SHUFFLED, tests/CMakeLists.txt); then a short fuzz run of
# every reader (scripts/fuzz.sh smoke, libFuzzer, on the fuzz targets the
# Debug build made).
# Every phase runs even when one fails; the exit status is
# non-zero when any phase failed, and the phases that failed are named.
# KV_JOBS sets the parallel jobs (default: the processors this process may use).
# The compiler cache (ccache, which CMakeLists.txt puts in front of the
# compiler) is kept between runs in KV_CCACHE_DIR (default
# ~/.cache/kovra3d-ccache): a build finds there what an earlier run compiled,
# from a clone in the same folder, and compiles only what changed (the unity
# batches name their files by absolute path); each build says
# how many of its compiles the cache answered.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${KV_JOBS:-$(nproc)}

bash scripts/setup.sh || exit 1

export CCACHE_DIR=${KV_CCACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/kovra3d-ccache}
mkdir -p "$CCACHE_DIR" && ccache --max-size=12G > /dev/null 2>&1 || true

# build_with_cache PRESET: builds the preset, then says how many compiles the
# cache answered.
build_with_cache() {
  ccache --zero-stats > /dev/null 2>&1 || true
  cmake --build --preset "$1" -j "$jobs" || return 1
  ccache --show-stats 2>/dev/null | grep -E '^ *(Hits|Misses):' | sed 's/^ */   ccache: /' || true
}

# run_tests PRESET: the preset's whole suite. A test that keeps a processor
# busy takes one of $jobs "cpus" slots (tests/CMakeLists.txt); the few that
# mostly wait on the real clock take none and run beside them, in the extra
# jobs.
run_tests() {
  local dir=$PWD/build-$1
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"cpus": [{"id": "0", "slots": %d}]}]}\n' "$jobs" \
    > "$dir/cpu_slots.json"
  ctest --preset "$1" -j "$((jobs + 4))" --resource-spec-file "$dir/cpu_slots.json"
}

failed=()
# phase NAME COMMAND...: runs the command; on failure records NAME.
# Each phase's time is printed when it ends.
phase() {
  local name=$1 start=$SECONDS
  shift
  echo "== test.sh: ${name}"
  if ! "$@"; then
    echo "== test.sh: FAILED: ${name} ($((SECONDS - start)) s)"
    failed+=("$name")
    return 1
  fi
  echo "== test.sh: done: ${name} ($((SECONDS - start)) s)"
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
  # The dev test preset's sanitizer options leave __tls_get_addr alone: clang
  # 14's leak checker, where it follows that call, takes a dynamic TLS block
  # that happens to start 16 bytes into a page for an old glibc's block and
  # reads its bounds from the bytes before it, then crashes scanning them
  # ("Tracer caught signal 11" after a clean run). With llvmpipe's two
  # rasteriser threads platform_tests' heap put a block there every time. The
  # blocks are still found through each thread's DTV, a heap block itself.
  # Neither test preset sets LP_NUM_THREADS: the programs then run llvmpipe
  # with no threads of its own, as the game does for a player (with them Mesa
  # 22 now and then writes to a fence it has freed; the scripted runs of the
  # devices check that the game ran none).
  shuffled=OFF
  [ "$preset" = release ] && shuffled=ON
  phase "${what}: configure" cmake --preset "$preset" "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1" \
    "-DKV_TESTS_SHUFFLED=${shuffled}" &&
    phase "${what}: build" build_with_cache "$preset" &&
    phase "${what}: tests" run_tests "$preset"
done

# The Debug build is compiled with clang and libFuzzer's coverage, so the fuzz
# targets it built link the same library objects. Three targets share each
# processor: a smoke run is bounded by its seconds, not by the work done.
phase "fuzz smoke run (scripts/fuzz.sh smoke)" env FUZZ_BUILD_DIR=build-dev FUZZ_SECONDS="${FUZZ_SECONDS:-3}" \
  FUZZ_PARALLEL="${FUZZ_PARALLEL:-$((jobs * 3))}" bash scripts/fuzz.sh smoke

# digest BUILD_DIR: the failures of that build's last ctest run, with a few
# lines round each (assertion, sanitizer report, script traceback), printed
# last so that a reader of the run's tail sees them.
digest() {
  local log=$1/Testing/Temporary/LastTest.log
  [ -s "$log" ] || return 0
  echo "== test.sh: failures in $1 (whole output: $log):"
  grep -a -E -B3 -A10 '(: Failure$|^\[  FAILED  \] [A-Za-z]|^Traceback|(ERROR: |^==[0-9]+==)(Address|Leak)Sanitizer|runtime error:|Test timeout)' "$log" |
    head -n 150
  # A binary that ends badly without a line above (an exit code of its own, a
  # signal) is told by where its output stops: the last lines of each failed
  # test's output.
  awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
       /^Output:$/ { getline; n = 0; inside = 1; next }
       /^<end of output>$/ { inside = 0; next }
       inside { lines[n++] = $0; next }
       /^Test Failed\.$/ {
         print "-- the last lines of " name "'"'"'s output:"
         for (i = (n > 40 ? n - 40 : 0); i < n; ++i) print lines[i] }' "$log"
}

if [ ${#failed[@]} -gt 0 ]; then
  for f in "${failed[@]}"; do
    case $f in
      "Debug + ASan + UBSan: tests") digest build-dev ;;
      "Release -O2: tests") digest build-release ;;
    esac
  done
  echo "== test.sh: ${#failed[@]} phase(s) failed:"
  printf '   %s\n' "${failed[@]}"
  exit 1
fi
echo "== test.sh: every phase passed"
