#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the program and the
# tests need and is not there yet. Quiet and quick when nothing is missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libboost-dev zlib1g-dev
  fonts-ipafont-gothic         # the dialogs' Japanese UI font
  fonts-misaki                 # only the piece-set generator needs it
  xvfb xdotool x11-utils imagemagick xclip dbus at-spi2-core gir1.2-atspi-2.0 python3-gi   # end-to-end tests
  optipng time                 # bench/: PNG size against optipng, start-up peak memory
  clang libclang-rt-14-dev     # the fuzz targets (libFuzzer, sanitizers)
)
if [ "${ZELVANTO_EXTRA_PACKAGES:-}" != "" ]; then
  # shellcheck disable=SC2206
  packages+=(${ZELVANTO_EXTRA_PACKAGES})
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
