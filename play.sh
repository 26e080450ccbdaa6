#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it from the repository
# root, where it finds data/. It builds in build-play/, apart from test.sh's
# build/, so switching between them never reconfigures either; warnings do
# not stop the build (QB_WERROR is off).
set -euo pipefail
cd "$(dirname "$0")"
bash ./deps.sh play
cmake -S . -B build-play -DQB_TESTS=OFF
cmake --build build-play -j "$(nproc)"
exec ./build-play/quibbleton
