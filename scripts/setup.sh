#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and any named as arguments
# (scripts/fuzz.sh adds clang), then builds the libraries Debian has no MinGW-w64 package of (HarfBuzz,
# libdeflate) for the Windows build; quiet when all are there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
  fonts-noto-cjk qt6-translations-l10n
  libharfbuzz-dev libdeflate-dev libfontconfig-dev libstb-dev fonts-ipafont
  qpdf poppler-utils librsvg2-bin mupdf-tools
  time
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev googletest wine wine64 zip unzip
  xvfb xdotool imagemagick
  cups libcups2-dev printer-driver-cups-pdf
  dpkg-dev make meson
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  as_root=()
  [ "$(id -u)" -ne 0 ] && as_root=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -qq
  "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

"$(dirname "$0")/mingw-libraries.sh"
