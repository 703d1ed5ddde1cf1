#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12.
# Runs apt-get only when something is missing; uses sudo when not root.
set -euo pipefail

packages=(
    cmake g++ make ninja-build pkg-config
    qt6-base-dev qt6-serialport-dev libgl-dev
    libbenchmark-dev
    clang libclang-rt-14-dev clang-format-14
    xvfb xauth
    dpkg-dev file desktop-file-utils appstream
    poppler-utils
    libqt6sql6-sqlite libqt6sql6-psql postgresql
    # The walk test's voice (speech-dispatcher with espeak-ng, offline), and a
    # sound server its test records from. Debian's CMake files of Qt
    # TextToSpeech look for QmlIntegration's (qt6-declarative-dev).
    qt6-speech-dev qt6-declarative-dev qt6-speech-speechd-plugin speech-dispatcher speech-dispatcher-espeak-ng
    pulseaudio pulseaudio-utils
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
