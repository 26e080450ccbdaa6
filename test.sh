#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# QB_BUILD_DIR (default build) and QB_CMAKE_ARGS (e.g. -DQB_SANITIZE=ON
# -DQB_WERROR=ON) pick another build; QB_JOBS sets how many tests run at once.
# A test with no timeout of its own counts as hung after QB_TEST_TIMEOUT
# seconds (default 600).
set -euo pipefail
cd "$(dirname "$0")"
bash ./deps.sh test
dir=${QB_BUILD_DIR:-build}
# shellcheck disable=SC2086  # QB_CMAKE_ARGS holds several words on purpose
cmake -S . -B "$dir" -DQB_TESTS=ON ${QB_CMAKE_ARGS:-}
cmake --build "$dir" -j "$(nproc)"
ctest --test-dir "$dir" --output-on-failure -j "${QB_JOBS:-$(nproc)}" --timeout "${QB_TEST_TIMEOUT:-600}"
