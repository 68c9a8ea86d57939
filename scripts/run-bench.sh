#!/usr/bin/env bash
# Runs every benchmark program of the bench build, one after another.
set -uo pipefail
build="$1"
status=0
# The figures depend on the cores this run may use and on what else the machine does: both come
# first, read before any bench starts.
echo "bench on $(nproc) cores, load average before the start $(cut -d' ' -f1-3 /proc/loadavg)"
# The longest-pause lines run where the program really paints: each bench program that has them
# starts a private X server (Xvfb) with a window manager (openbox) for them, and ends both itself.
for tool in Xvfb openbox; do
  command -v "$tool" >/dev/null || echo "no $tool: the longest-pause lines cannot run (scripts/install-deps.sh bench installs it)"
done
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" || status=1
done
exit $status
