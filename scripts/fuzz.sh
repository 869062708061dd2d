#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while.
#
#   bash scripts/fuzz.sh [SECONDS [TARGET...]]
#
# SECONDS defaults to 30 per target; TARGET is script, images, archives, sprites, sounds, movies or saves
# (default: all of them).  Each run starts from fuzz/corpus/TARGET, which it
# only reads: what the fuzzer finds on the way goes to a temporary folder.
# A crash, a sanitizer report, a leak or a hang ends the script with a failure
# and leaves the input in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(script images archives sprites sounds movies saves)

jobs=${FUZZ_BUILD_JOBS:-$(nproc)}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUILLORN_FUZZ=ON -DQUILLORN_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0

# The depth seeds of the script corpus are a few kilobytes long: room for
# deeper mutations of them.  The other targets take the longest input of
# their corpus as the bound, libFuzzer's default.
declare -A extra=([script]="-max_len=16384")

crashes=$PWD/build-fuzz/crashes
mkdir -p "$crashes"
for target in "${targets[@]}"; do
  found=$(mktemp -d)
  log=$found.log
  echo "fuzz: $target for ${seconds}s"
  status=0
  ./build-fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2560 \
    ${extra[$target]:-} -artifact_prefix="$crashes/$target-" -print_final_stats=1 \
    "$found" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units)' "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log"
    echo "fuzz: $target failed (status $status); the input is in $crashes"
    rm -rf "$found" "$log"
    exit 1
  fi
  rm -rf "$found" "$log"
done
