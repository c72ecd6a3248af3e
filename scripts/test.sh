#!/usr/bin/env bash
# Installs what the build needs, builds everything and runs the whole test
# suite under a virtual X server with Mesa's software OpenGL.
# Extra arguments go to ctest (e.g. -L unit, -R Config).
set -euo pipefail
source "$(dirname "$0")/env.sh"
bash "$QV_ROOT/scripts/install-deps.sh"
build="$QV_ROOT/build/test"
cmake -S "$QV_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug ${QV_CMAKE_ARGS:-}
cmake --build "$build" -j "$QV_JOBS"
# Mesa's software rasteriser; the tests never use a GPU.
export LIBGL_ALWAYS_SOFTWARE=1
export GALLIUM_DRIVER=llvmpipe
cd "$build"
# -noreset: without it Xvfb resets whenever its last client leaves, and a test
# that connects during the reset fails to open the display.
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  ctest --output-on-failure --no-tests=error -j "$QV_JOBS" "$@"
