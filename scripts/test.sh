#!/usr/bin/env bash
# Installs what is needed, checks the include layers, then builds and runs every
# test twice, warnings as errors: Debug with AddressSanitizer and UBSan under
# clang (preset "dev", in build-dev/) and Release -O2, also under clang, which
# builds it in four fifths of the system compiler's time (preset "release", in
# build-release/), the quick test binaries of the Release
# build once more, twice each in shuffled order (repeat_shuffled below),
# then a short fuzz run of every reader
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

# repeat_shuffled BUILD_DIR: runs the quick test binaries twice over,
# each pass in a new random order, $jobs at a time; a test that depends on what
# another left behind fails here. net_tests and tools_tests take too long to
# repeat (the ordered run above covers them). Prints each failed binary's seed
# and failures; returns non-zero when any failed.
repeat_shuffled() {
  local bin_dir=$PWD/$1/bin run_dir=$1/tests logs status=0 name running=0
  logs=$(mktemp -d "${TMPDIR:-/tmp}/kv_shuffle.XXXXXX")
  local names=()
  for b in "$bin_dir"/*_tests; do
    name=$(basename "$b")
    case $name in net_tests | tools_tests) continue ;; esac
    names+=("$name")
  done
  declare -A pids=() seeds=()
  for name in "${names[@]}"; do
    # The seed is chosen here so that a failure can be replayed (the brief
    # output does not name it).
    seeds[$name]=$((RANDOM % 99999 + 1))
    (cd "$run_dir" && "$bin_dir/$name" --gtest_repeat=2 --gtest_shuffle --gtest_random_seed="${seeds[$name]}" \
      --gtest_brief=1) > "$logs/$name.log" 2>&1 &
    pids[$name]=$!
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
  done
  for name in "${names[@]}"; do
    if wait "${pids[$name]}"; then
      echo "shuffled: $name ok"
    else
      status=1
      echo "shuffled: $name FAILED (seed ${seeds[$name]}, two passes from it; log $logs/$name.log)"
      grep -E 'Randomizing|\[  FAILED  \]|Failure|ERROR' "$logs/$name.log" | head -n 20 | sed 's/^/    /'
    fi
  done
  [ $status -eq 0 ] && rm -rf "$logs"
  return $status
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
  # rasteriser threads (two cores, as CI has; LP_NUM_THREADS=2 keeps every
  # machine there) platform_tests' heap put a block there every time. The
  # blocks are still found through each thread's DTV, a heap block itself.
  phase "${what}: configure" cmake --preset "$preset" "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" "-DCMAKE_C_FLAGS_DEBUG=-g1 -O1" &&
    phase "${what}: build" cmake --build --preset "$preset" -j "$jobs" &&
    phase "${what}: tests" ctest --preset "$preset" -j "$jobs"
  if [ "$preset" = release ]; then
    phase "${what}: test binaries repeated and shuffled" repeat_shuffled build-release
  fi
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
