#!/usr/bin/env bash
# Installs every Debian 12 package Dovrek needs to build, run and test. Safe to run again: only missing
# packages are installed, and nothing is done when all are present.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build ccache pkg-config git
  # Qt 6.4
  qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools libxkbcommon-dev
  qml6-module-qtqml qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtquick-shapes qml6-module-qtquick-dialogs qml6-module-qt-labs-platform
  qml6-module-qt-labs-folderlistmodel
  qml6-module-qt5compat-graphicaleffects qml6-module-qttest qt6-svg-dev
  # application icons in .icns bundles
  qt6-image-formats-plugins
  # libraries
  nlohmann-json3-dev libplist-dev libpugixml-dev libcurl4-openssl-dev libssl-dev libicu-dev libfmt-dev
  # tools the engines run
  lsof procps psmisc iproute2
  # fonts for the fixed Chinese texts and emoji
  fonts-wqy-microhei fonts-noto-color-emoji fonts-dejavu-core
  # the serif face of the poetic lines
  fonts-noto-cjk
  # the interface face of every language (Latin, Cyrillic, Arabic)
  fonts-noto-core
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth dbus
  # reading the screen back as xwd does (the on-screen window test)
  x11-apps
  # an independent reader of the freedesktop Trash (Trash tests); strace counts system calls (benchmarks)
  trash-cli strace
  # the benchmark trees' generator and the side-by-side runs' tables (benchmarks)
  python3
  # the desktop entry's and the metainfo's validators (tests)
  desktop-file-utils appstream
  # bringing a process's window to the front under X11
  libxcb1-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
