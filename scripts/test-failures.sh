#!/usr/bin/env bash
# Prints, after a failed ctest run, what each failing test said in brief: the
# failed test cases and the first lines of their failures (file:line and the
# message), so that the end of the run's output names them even when only its
# last lines are kept. A case the process died in is named as unfinished.
# Usage: test-failures.sh <build folder>
set -uo pipefail
build="$1"
failed="$build/Testing/Temporary/LastTestsFailed.log"
log="$build/Testing/Temporary/LastTest.log"
[ -f "$failed" ] && [ -f "$log" ] || exit 0
echo "Failures in brief:"
while IFS=: read -r _ name; do
  [ -n "$name" ] || continue
  # The test's output lies between its "Output:" line and "<end of output>".
  awk -v name="$name" '
    $0 ~ "^[0-9]+/[0-9]+ Test: " && $3 == name { inside = 1; next }
    inside && /^<end of output>/ { exit }
    inside { print }
  ' "$log" |
    awk -v name="$name" '
      /^\[ RUN      \]/ { running = $0 }
      /^\[       OK \]|^\[  FAILED  \]|^\[  SKIPPED \]/ { running = "" }
      / Failure$/ { more = 2; print name ": " $0; next }
      more > 0 { more--; print name ": " $0; next }
      /^\[  FAILED  \] .* \([0-9]+ ms\)$/ ||
        /Segmentation|Aborted|terminate called|AddressSanitizer|runtime error:/ { print name ": " $0 }
      # A case that started and never ended: the process died in it.
      END { if (running != "") print name ": unfinished: " running }
    ' | head -n 12
done < "$failed"
