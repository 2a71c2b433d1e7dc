#!/usr/bin/env bash
# scripts/deps.sh [SET...]: installs, from Debian's packages, whatever the
# named sets need and is not there yet; quiet and quick when nothing is
# missing. Sets: run (build and start the program; the default), test (every
# test, the end-to-end one under Xvfb included), fuzz (clang and its
# sanitizer runtime), bench (the benchmarks' tools), gen (the fonts the
# piece-set generators draw with, and optipng for their PNG files).
set -euo pipefail

declare -A sets=(
  [run]="cmake g++ make pkg-config qt6-base-dev qt6-svg-dev libboost-dev libpng-dev libdeflate-dev
         fonts-ipafont-gothic fonts-misaki fonts-ipaexfont-mincho qt6-translations-l10n x11-utils
         libcpp-httplib-dev"
  [test]="xvfb xdotool x11-utils imagemagick xclip dbus at-spi2-core gir1.2-atspi-2.0 python3-gi
          optipng clang-format desktop-file-utils appstream zlib1g-dev poppler-utils librsvg2-bin
          systemd"
  [fuzz]="clang libclang-rt-14-dev"
  [bench]="xvfb xdotool imagemagick optipng time hyperfine wrk nghttp2-client python3"
  [gen]="fonts-misaki fonts-ipafont-gothic fonts-ipaexfont-mincho optipng"
)
# fonts-ipafont-gothic: the dialogs' Japanese UI font, and the renderer's
# for glyphs fonts-misaki lacks; fonts-misaki: the 8-pixel font the renderer
# ships beside itself for the texts of a sheet of small squares;
# fonts-ipaexfont-mincho: the face it ships beside itself, with its licence,
# for the texts of sheets of larger squares, and the one
# tools/gen-wood-set.cpp draws the wood set's kanji and numbers in;
# qt6-translations-l10n: Qt's own dialogs in Japanese; x11-utils: xdpyinfo,
# to tell whether a display answers; optipng: the yardstick of the PNG-size
# test, and what the generated sets are squeezed with; clang-format: the
# format check; desktop-file-utils, appstream: the installation test validates
# the menu entry and its metadata with them; zlib1g-dev: the encoder benchmark
# weighs zlib against libdeflate (the benchmarks are built with the tests);
# poppler-utils, librsvg2-bin: the book style's tests read its PDF with
# pdfinfo and pdffonts, and draw its SVG with rsvg-convert to hold it
# against the PNG; qt6-svg-dev: the SVG the book style writes;
# libcpp-httplib-dev: the HTTP server and client zelvanto-serve and its
# tests are built on (README.md says why this library); systemd:
# systemd-analyze, with which a test verifies the server's unit; wrk and
# nghttp2-client (h2load): the server benchmark's load generators, python3
# the script that writes its distinct links.

wanted=()
for set in "${@:-run}"; do
  if [ -z "${sets[$set]+x}" ]; then
    echo "deps.sh: unknown set '$set' (run, test, fuzz, bench, gen)" >&2
    exit 2
  fi
  # shellcheck disable=SC2206
  wanted+=(${sets[$set]})
done

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}" >&2
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "deps.sh: these Debian packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# apt's own progress shows, a line per package, so a first run that takes
# minutes is never silent.
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
