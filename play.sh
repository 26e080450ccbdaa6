#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it from the repository
# root, where it finds data/.
set -euo pipefail
cd "$(dirname "$0")"
bash ./deps.sh play
cmake -S . -B build -DQB_TESTS=OFF
cmake --build build -j "$(nproc)"
exec ./build/quibbleton
