#!/usr/bin/env bash
# Installs the Debian packages Quorvel needs to build, test and run.
# Safe to run again: it only installs what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6sql6-sqlite fonts-dejavu-core
  qt6-translations-l10n
  libgl-dev
  libsimdjson-dev zlib1g-dev libsodium-dev libxlsxwriter-dev qt6-charts-dev libqt6opengl6-dev
  libminizip-dev
  qt6-multimedia-dev
  # The live camera picture: Qt Multimedia plays RTSP through GStreamer (base,
  # good: rtspsrc, RTP, JPEG); the camera test serves a stream with the RTSP server library.
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good libgstrtspserver-1.0-dev
  qt6-pdf-dev
  libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "setup: all packages present"
fi
