#!/usr/bin/env bash
# Installs whatever the build and the tests need and is not there yet.
# Debian/Ubuntu; run as root or with sudo available. Safe to run again.
set -euo pipefail

packages=(cmake g++ clang clang-tidy cppcheck googletest libgtest-dev libbenchmark-dev libcli11-dev libgumbo-dev libxml2-dev pkg-config libclang-rt-dev
          g++-mingw-w64-i686 wine wine32:i386 xvfb fonts-liberation fonts-wine python3-pil nsis binutils time)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# wine32 is an i386 package.
dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
