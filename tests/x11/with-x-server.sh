#!/usr/bin/env bash
# Runs one command on a private X server (Xvfb) with a window manager (openbox) and no
# compositor, like a plain desktop; both end with the command, whose exit code it returns.
# Many can run at once: Xvfb picks a free display number itself.
set -u
work=$(mktemp -d) || exit 1
xvfb=""
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
# Until the server names its display, or has ended; a minute at most, however loaded the machine.
for _ in $(seq 2400); do
  grep -q . "$work/display" 2>/dev/null && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.025
done
number=$(head -n 1 "$work/display" 2>/dev/null)
if [ -z "$number" ]; then
  echo "with-x-server: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$number"
XDG_CONFIG_HOME="$work" XDG_CACHE_HOME="$work" openbox --sm-disable >"$work/wm.log" 2>&1 &
wm=$!
# The program waits for the window manager itself (tests/x11/main.cpp). A test may hold the
# window manager up, as a machine too busy to run it would: it is told its process.
LUMORA_TEST_WM_PID="$wm" "$@"
status=$?
exit "$status"
