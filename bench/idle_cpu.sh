#!/usr/bin/env bash
# Prints the CPU time a real window spends in 10 s at a click wait and at the
# quit question (bench/idle_cpu.cpp), on a virtual X display: installs Xvfb
# through scripts/setup.sh when it is missing, builds, starts Xvfb, reports.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh xvfb
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target quillorn bench_idle_cpu >/dev/null

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
DISPLAY=$display ./build/bench/bench_idle_cpu
