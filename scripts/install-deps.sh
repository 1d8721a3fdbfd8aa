#!/usr/bin/env bash
# Installs everything the suite needs to build, run and test on Debian 12.
# Idempotent: packages already present are not fetched again.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libfftw3-dev
  qtbase5-dev libqt5opengl5-dev libqt5x11extras5-dev libqt5xml5 qtbase5-dev-tools fonts-dejavu-extra
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri libx11-dev
  portaudio19-dev libboost-dev libftdi1-dev
  clang libclang-rt-14-dev lld
  xvfb xauth x11-utils openbox libxtst-dev libxrandr-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
