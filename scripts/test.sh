#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a plain
# build, and once more under AddressSanitizer and UndefinedBehaviorSanitizer;
# then builds the fuzz targets and runs each for 30 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --output-on-failure --timeout 300

# A sanitizer report ends the program with its own status, which no test expects.
export ASAN_OPTIONS=exitcode=86:abort_on_error=0:detect_leaks=1
export UBSAN_OPTIONS=exitcode=87:print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
# Line tables only and light optimisation: reports keep their file and line,
# and the build stays quick on a small machine.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1" \
  -DQUILLORN_SANITIZE=ON -DQUILLORN_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize -j "$jobs" --output-on-failure --timeout 600

# The mixer's two threads and the movie player's thread under
# ThreadSanitizer: only the stress tests are built (a handful of sources
# each), so that this stays cheap.
export TSAN_OPTIONS=halt_on_error=1:exitcode=88
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS="-O1 -g1 -fsanitize=thread" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DQUILLORN_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target sound_stress movie_stress
SDL_AUDIODRIVER=dummy build-tsan/tests/sound_stress
SDL_AUDIODRIVER=dummy build-tsan/tests/movie_stress

# The fuzz targets, built with clang, each run briefly: they keep building,
# and the corpora with the depth seeds keep passing under the fuzzer.
bash scripts/fuzz.sh 30
