#!/usr/bin/env bash
# A random user for the program: lumora_monkey of a (sanitizer) build folder, on a copy of the
# sample album in a temporary folder with a fresh profile, on a private X server with a window
# manager, for the given number of seconds. When the program ends before the time is up (its main
# window closed), it starts again on the same folder and profile with the next seed.
#
#   scripts/run-monkey.sh <build folder> [seconds, default 300] [seed, default random]
#
# It fails on a crash, a sanitizer report, a hang of the user-interface thread over 10 s, or a
# file written, created, removed or renamed outside the temporary folder (every such call of the
# program is traced). The seed is printed first; the same seed makes the same choices, though what
# the program has drawn by the time of each one still depends on timing.
set -u
build=$(cd "${1:?build folder}" && pwd)
seconds=${2:-300}
seed=${3:-}
[ -z "$seed" ] && seed=$(( (RANDOM << 15) | RANDOM ))
here=$(cd "$(dirname "$0")/.." && pwd)
echo "monkey run: seed $seed, $seconds s"

work=$(mktemp -d "${TMPDIR:-/tmp}/lumora-monkey.XXXXXX") || exit 1
work=$(cd "$work" && pwd -P)
keep=0
cleanup() { [ "$keep" = 0 ] && rm -rf "$work"; }
trap cleanup EXIT
trap 'exit 143' TERM INT

mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/run" "$work/tmp" "$work/trace"
chmod 700 "$work/run"
"$build/bin/make_sample_album" "$work/album" >/dev/null || { echo "monkey run: no sample album"; exit 1; }
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
export ASAN_OPTIONS="detect_leaks=0:handle_abort=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER
if [ -x "$build/bin/velmira-register" ] && [ -f "$build/bin/Velmira.so" ]; then
  "$build/bin/velmira-register" "$build/bin/Velmira.so" >/dev/null
fi
cd "$work" || exit 1

# The calls that change the file system, traced in the program and every thread or child of it.
calls=open,openat,creat,truncate,unlink,unlinkat,rename,renameat,renameat2,mkdir,mkdirat,rmdir,link,linkat,symlink,symlinkat,chmod,fchmodat
status=0
session=0
start=$SECONDS
while :; do
  left=$(( seconds - (SECONDS - start) ))
  [ "$left" -le 0 ] && break
  run_seed=$(( seed + session ))
  log="$work/session-$session.log"
  "$here/tests/x11/with-x-server.sh" strace -ff -qq -y --seccomp-bpf -e trace="$calls" -o "$work/trace/s$session" \
    "$build/bin/lumora_monkey" --seed "$run_seed" --seconds "$left" --folder "$work/album/" --work "$work" >"$log" 2>&1
  code=$?
  grep -E '^monkey:' "$log" | sed "s/^/  [$session] /"
  if [ "$code" != 0 ] || grep -qE 'ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer|HANG' "$log"; then
    echo "monkey run: FAILED in session $session (seed $run_seed, exit code $code):"
    grep -vE '^monkey:' "$log" | head -n 120
    status=1
    break
  fi
  session=$(( session + 1 ))
done

# Any successful change outside the temporary folder (the devices and /proc aside).
outside=$("$here/scripts/outside-writes.pl" "$work" "$work"/trace/s* 2>/dev/null | sort | uniq -c | sort -rn | head -n 40)
if [ -n "$outside" ]; then
  echo "monkey run: FAILED: files changed outside the temporary folder:"
  echo "$outside"
  status=1
fi

echo "monkey run: seed $seed, $((SECONDS - start)) s, $session sessions ended normally, $([ $status = 0 ] && echo passed || echo FAILED)"
if [ "$status" != 0 ]; then
  keep=1
  echo "monkey run: the folder is kept: $work"
fi
exit "$status"
