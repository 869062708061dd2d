#!/usr/bin/env bash
# Installs the Debian packages Quillorn needs to build, run and test.
# Idempotent and quiet: nothing is fetched when every package is present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libsdl2-dev
  libvorbis-dev libmpg123-dev libswresample-dev libavutil-dev libmp3lame-dev
  libavformat-dev libavcodec-dev libswscale-dev
  zlib1g-dev libpng-dev libturbojpeg0-dev libjpeg62-turbo-dev libgif-dev libpixman-1-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev fonts-ipafont-gothic fonts-ipafont-mincho
  liblua5.4-dev
  xdg-utils
)

# Extras that only some reports need, installed when asked for by name:
#   xvfb  a virtual X display for bench/idle_cpu.sh
for extra in "$@"; do
  case "$extra" in
    xvfb) packages+=(xvfb) ;;
    *) echo "setup: unknown extra '$extra'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
