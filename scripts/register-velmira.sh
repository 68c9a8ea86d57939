#!/usr/bin/env bash
# Registers the freshly built Velmira control library in the user's component registry,
# as an installer would, so that the program finds it by its class identifier.
set -euo pipefail
build="$1"
lib="$(cd "$build" && pwd)/bin/Velmira.so"
reg="$build/bin/velmira-register"
if [ -x "$reg" ] && [ -f "$lib" ]; then
  "$reg" "$lib"
fi
