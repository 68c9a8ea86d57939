#!/usr/bin/env bash
# Installs the Debian packages Lumora needs to build, test and run.
# Usage: scripts/install-deps.sh [build|bench]
# Quiet and quick when everything is already present.
set -euo pipefail

pkgs=(build-essential cmake ninja-build pkg-config lld
      qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
      libturbojpeg0-dev libjpeg62-turbo-dev libexiv2-dev libsqlite3-dev libxcb1-dev libxcb-xtest0-dev xdg-utils
      libgtest-dev libgmock-dev libbenchmark-dev
      clang xvfb xauth x11-apps imagemagick fonts-dejavu-core openbox chromium
      libxcb-xtest0-dev strace
      cups printer-driver-cups-pdf poppler-utils libcups2-dev
      libfreexl-dev libreoffice-calc-nogui
      libjpeg-turbo-progs libimage-exiftool-perl
      locales)  # a comma-decimal locale made by the number-reading test
pkgs+=(adwaita-icon-theme desktop-file-utils)  # toolbar pictures where the desktop has no theme; the desktop entry's check
pkgs+=(zlib1g-dev qpdf fonts-urw-base35)  # the PDF writer: its streams; its tests check files and a CFF font
if [ "${1:-build}" = bench ]; then
  pkgs+=(libjpeg-turbo-progs libvips-tools libimage-exiftool-perl imagemagick)
  pkgs+=(img2pdf)
fi

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
