#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the README's tools (python3
# for the script benchmark and the picture script) need, and only those missing.
#   tools/install-deps.sh [--fuzz]   (--fuzz: also clang and its libFuzzer, for fuzz/run.sh)
set -euo pipefail

packages=(cmake g++ ninja-build pkg-config ccache unifont
          libgtest-dev libgmock-dev libbenchmark-dev
          libsdl2-dev libopenal-dev libvorbis-dev vorbis-tools
          libgl1-mesa-dev libgl1-mesa-dri xvfb xauth x11-utils xdotool
          libfreetype-dev fonts-dejavu-core tesseract-ocr python3)
[ "${1:-}" = "--fuzz" ] && packages+=(clang libclang-rt-14-dev)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
