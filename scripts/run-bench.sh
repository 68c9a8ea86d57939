#!/usr/bin/env bash
# Runs every benchmark program of the bench build, one after another.
set -uo pipefail
build="$1"
status=0
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
exit $status
