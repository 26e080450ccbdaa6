#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# QB_BUILD_DIR (default build) and QB_CMAKE_ARGS (e.g. -DQB_SANITIZE=ON) pick
# another build; QB_JOBS sets how many tests run at once.
set -euo pipefail
cd "$(dirname "$0")"
bash ./deps.sh test
dir=${QB_BUILD_DIR:-build}
# shellcheck disable=SC2086  # QB_CMAKE_ARGS holds several words on purpose
cmake -S . -B "$dir" -DQB_TESTS=ON ${QB_CMAKE_ARGS:-}
cmake --build "$dir" -j "$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j "${QB_JOBS:-$(nproc)}"
