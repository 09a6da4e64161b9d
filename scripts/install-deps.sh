#!/usr/bin/env bash
# Installs what building and testing Mivo needs on a Debian machine (run as root, or with sudo available).
set -euo pipefail
pkgs=(cmake g++ make libgtest-dev googletest python3 stockfish gnuchess-book polyglot)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
missing=()
for p in "${pkgs[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
if [ "${#missing[@]}" -gt 0 ]; then
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi
