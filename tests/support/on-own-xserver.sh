#!/usr/bin/env bash
# Runs a command with DISPLAY on an X server of its own, which ends with it.
# The program's end-to-end tests run this way, each case and the whole run
# (tests/CMakeLists.txt), side by side: two instances of the program then
# never share a screen, its keyboard focus, its windows or its clipboard.
set -uo pipefail
# ctest lists the cases through the same runner before the run; a listing
# opens no display, and a server started for it would only slow it down.
for argument in "$@"; do
  if [ "$argument" = --gtest_list_tests ]; then
    exec "$@"
  fi
done
folder=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp \
  3>"$folder/display" 2>"$folder/server.log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$folder"' EXIT
# The server writes its display number once it takes connections.
for _ in $(seq 1200); do
  grep -q '^[0-9][0-9]*$' "$folder/display" 2>/dev/null && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "The X server did not start:" >&2
    cat "$folder/server.log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q '^[0-9][0-9]*$' "$folder/display"; then
  echo "The X server gave no display number within two minutes" >&2
  exit 1
fi
DISPLAY=":$(head -n 1 "$folder/display")" "$@"
