#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: asks
# apt only for what dpkg does not already report as installed.
# With --fuzz it also installs the compiler and runtime of the fuzz build
# (scripts/fuzz.sh), which the normal build and tests do not need; with
# --bench the programs that benchmarks compare against (ffmpeg), which they
# skip when missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  libglfw3-dev libgl-dev libgles-dev libegl-dev
  libpoco-dev libexpat1-dev glslang-dev glslang-tools libspirv-cross-c-shared-dev spirv-tools
  libassimp-dev libfreetype-dev libbrotli-dev libstb-dev liboscpack-dev libutfcpp-dev libglm-dev zlib1g-dev
  libpng-dev libspng-dev libdeflate-dev
  juce-modules-source libasound2-dev libflac-dev libvorbis-dev libogg-dev libcurl4-gnutls-dev
  libx11-dev libx11-xcb-dev libxext-dev libxi-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libxss-dev libsystemd-dev libudev-dev libavcodec-dev libswscale-dev libavutil-dev
  libavformat-dev
  xvfb xauth libgl1-mesa-dri mesa-utils xdotool xclip zenity xdg-utils imagemagick
  libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core libfontconfig-dev
  libfftw3-dev libkissfft-dev
  alsa-utils
  fonts-noto-cjk fonts-symbola
  python3-fonttools
  liblo-tools libavahi-client-dev avahi-daemon avahi-utils dbus-daemon iproute2
)
for arg in "$@"; do
  case "$arg" in
  --fuzz) packages+=(clang-14 libfuzzer-14-dev libclang-rt-14-dev) ;;
  --bench) packages+=(ffmpeg) ;;
  *) echo "install-deps.sh: unknown option '$arg'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
