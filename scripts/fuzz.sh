#!/usr/bin/env bash
# Fuzzing the readers of outside bytes with libFuzzer (clang, ASan + UBSan).
#
#   bash scripts/fuzz.sh smoke [TARGET...]      build, replay each seed corpus, fuzz each target briefly
#                                                (CI); fails on any crash, leak, timeout or out-of-memory
#   bash scripts/fuzz.sh campaign [TARGET|all] [SECONDS]
#                                                long runs; corpus and artifacts kept under
#                                                ${XDG_CACHE_HOME:-~/.cache}/kovra3d-fuzz/<target>/
#   bash scripts/fuzz.sh selftest               builds the target with a planted fault and checks
#                                                that the smoke run fails on it
#   bash scripts/fuzz.sh list                   the target names
#
# Environment: FUZZ_SECONDS (smoke: seconds per target, default 10), FUZZ_PARALLEL (targets at
# once, default 4), FUZZ_BUILD_DIR (default build-fuzz). A smoke run given a build directory that
# is already configured with the fuzz targets (the "dev" preset's build-dev is) builds and uses
# that one as it is; otherwise it configures an optimised fuzz build of its own.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${FUZZ_BUILD_DIR:-build-fuzz}
parallel=${FUZZ_PARALLEL:-4}
rss_limit_mb=2048
timeout_s=10

targets_in_tree() {
  for f in fuzz/*_fuzz.cpp; do basename "$f" _fuzz.cpp; done
}

configure_and_build() {  # $1: ON to add the planted target
  bash scripts/setup.sh
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKV_FUZZ=ON -DKV_FUZZ_PLANTED="$1" -DKV_TESTS=OFF -DKV_BENCH=OFF -DKV_WERROR=ON >/dev/null
  cmake --build "$build" -j "$parallel" --target fuzz_all
}

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# run_one NAME CORPUS SEEDS ARTIFACTS SECONDS LOG: replays the seeds, then fuzzes.
run_one() {
  local name=$1 corpus=$2 seeds=$3 artifacts=$4 seconds=$5 log=$6
  local bin="$root/$build/bin/fuzz_$name"
  local common=(-rss_limit_mb=$rss_limit_mb -timeout=$timeout_s -artifact_prefix="$artifacts/" -print_final_stats=1)
  mkdir -p "$corpus" "$artifacts"
  {
    echo "== $name: replaying the seeds"
    "$bin" "${common[@]}" -runs=0 "$seeds" &&
    echo "== $name: fuzzing for ${seconds}s" &&
    "$bin" "${common[@]}" -max_total_time="$seconds" "$corpus" "$seeds"
  } >"$log" 2>&1
}

# run_all SECONDS DIR NAME...: every target, $parallel at a time; prints a line per target with its
# final counts; returns non-zero when any failed.
run_all() {
  local seconds=$1 dir=$2
  shift 2
  local seeds_root="$root/$build/fuzz-seeds"
  local failed=0 running=0 name
  declare -A pids=()
  for name in "$@"; do
    if [ ! -x "$build/bin/fuzz_$name" ]; then echo "fuzz: no target $name" >&2; return 2; fi
    run_one "$name" "$dir/$name/corpus" "$seeds_root/$name" "$dir/$name/artifacts" "$seconds" \
      "$dir/$name.log" &
    pids[$name]=$!
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then wait -n || true; running=$((running - 1)); fi
  done
  for name in "$@"; do
    if wait "${pids[$name]}"; then
      local stats
      stats=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$dir/$name.log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+')
      local execs
      execs=$(grep -E 'stat::number_of_executed_units' "$dir/$name.log" | tail -n 1 | awk '{print $2}')
      printf 'fuzz: %-16s ok   execs %-9s %s\n' "$name" "${execs:-?}" "${stats:-}"
    else
      failed=1
      printf 'fuzz: %-16s FAILED (log %s)\n' "$name" "$dir/$name.log"
      grep -E 'ERROR: |SUMMARY: |Test unit written|out-of-memory|timeout' "$dir/$name.log" | head -n 8 | sed 's/^/    /'
    fi
  done
  return $failed
}

smoke() {  # smoke [TARGET...]
  local names=("$@")
  [ ${#names[@]} -gt 0 ] || mapfile -t names < <(targets_in_tree)
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/kv_fuzz_smoke.XXXXXX")
  local status=0
  run_all "${FUZZ_SECONDS:-10}" "$dir" "${names[@]}" || status=$?
  if [ $status -eq 0 ]; then rm -rf "$dir"; else echo "fuzz: smoke failed; logs and inputs kept in $dir" >&2; fi
  return $status
}

# Whether $build is configured with the fuzz targets already.
configured_for_fuzzing() {
  grep -q '^KV_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null
}

case "${1:-}" in
  smoke)
    shift
    if configured_for_fuzzing; then
      cmake --build "$build" -j "$parallel" --target fuzz_all
    else
      configure_and_build OFF
    fi
    smoke "$@"
    ;;
  campaign)
    target=${2:-all}
    seconds=${3:-3600}
    configure_and_build OFF
    cache="${XDG_CACHE_HOME:-$HOME/.cache}/kovra3d-fuzz"
    mkdir -p "$cache"
    if [ "$target" = all ]; then mapfile -t names < <(targets_in_tree); else names=("$target"); fi
    echo "fuzz: campaign of ${seconds}s per target in $cache"
    run_all "$seconds" "$cache" "${names[@]}"
    ;;
  selftest)
    configure_and_build ON
    if FUZZ_SECONDS=${FUZZ_SECONDS:-20} smoke planted; then
      echo "fuzz: selftest FAILED: the smoke run passed a target with a planted fault" >&2
      exit 1
    fi
    echo "fuzz: selftest passed: the smoke run caught the planted fault"
    ;;
  list)
    targets_in_tree
    ;;
  *)
    sed -n '2,14p' "$0" >&2
    exit 2
    ;;
esac
