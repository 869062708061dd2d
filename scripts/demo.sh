#!/usr/bin/env bash
# Installs what is missing, builds, and plays the bundled demo game.  Without
# a display the demo plays headless from its own input file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/quillorn demo
fi
echo "No display: playing the demo headless; the text it shows:"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
./build/quillorn --headless --input demo/input.txt --events "$log" demo
sed -n 's/.*"event":"text","text":"\(.*\)"}$/  \1/p' "$log" | sed 's/\\\\/\\/g'
