#!/usr/bin/env bash
# Prints the drift between sound and picture over 60 s of a movie played in
# real time (bench/movie_drift.cpp), on a virtual X display: installs Xvfb
# through scripts/setup.sh when it is missing, builds, starts Xvfb, reports.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh xvfb
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target quillorn bench_movie_drift >/dev/null

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
# Without a sound card, SDL's dummy driver pulls the sound in real time.
aplay -l >/dev/null 2>&1 || export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
DISPLAY=$display ./build/bench/bench_movie_drift
