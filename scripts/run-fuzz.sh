#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time.
set -uo pipefail
build="$1"; secs="${2:-60}"
status=0
for f in "$build"/fuzz/fuzz_*; do
  [ -f "$f" ] && [ -x "$f" ] || continue  # not the build system's folders (fuzz_x_autogen)
  corpus="$build/corpus/$(basename "$f")"; mkdir -p "$corpus"
  echo "== $(basename "$f") for ${secs}s"
  "$f" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 "$corpus" || status=1
done
exit $status
