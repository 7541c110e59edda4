#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, only those that are missing.
# Sourced by ./play and ./test so a fresh machine needs nothing but these two commands.
set -euo pipefail

STYLORA_PACKAGES=(
  build-essential cmake ninja-build pkg-config git lld
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev sqlite3 libstb-dev libcpp-httplib-dev libboost-dev nginx
  libcairo2-dev libharfbuzz-dev libharfbuzz-bin
  fonts-noto-core fonts-noto-cjk
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev zlib1g-dev
  libvorbis-dev libogg-dev
)

stylora_install_deps() {
  local missing=()
  for p in "${STYLORA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

stylora_build() {
  local top
  top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  local jobs
  jobs="$(nproc 2>/dev/null || echo 2)"
  cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE="${STYLORA_BUILD_TYPE:-Release}" >/dev/null
  cmake --build "$top/build" -j "$jobs"
}
