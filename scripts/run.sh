#!/usr/bin/env bash
# Installs what the build needs, builds a Release program and starts it.
# Arguments are passed to the program.
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$QV_ROOT/scripts/install-deps.sh"
cmake -S "$QV_ROOT" -B "$QV_ROOT/build/release" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF
cmake --build "$QV_ROOT/build/release" --target quorvane -j "$QV_JOBS"
exec "$QV_ROOT/build/release/main/quorvane" "$@"
