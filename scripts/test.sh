#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, checks the Windows-only files
# (alongside the build), and runs every test offscreen inside a private D-Bus session with an unlocked
# Secret Service keyring. As root, each suite runs in a network namespace of its own (scripts/netns.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build/asan"
# Line tables only (-g1): the sanitizers' reports keep their functions, files and lines, and each compile
# costs about a tenth less.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DLANZO_SANITIZE=ON >/dev/null

# The Windows-only files: compiled with mingw-w64, their test programs run under wine; meanwhile the build.
winlog=$(mktemp)
trap 'rm -f "$winlog"' EXIT
started=$(date +%s)
{ status=0; bash "$root/scripts/check-windows.sh" || status=$?; echo "test: the Windows check took $(( $(date +%s) - started )) s"; exit "$status"; } >"$winlog" 2>&1 &
winpid=$!
built=0
cmake --build "$build" || built=$?
echo "test: the build took $(( $(date +%s) - started )) s"
windows=0
wait "$winpid" || windows=$?
cat "$winlog"
[ "$built" -eq 0 ] || { echo "test: the build failed" >&2; exit "$built"; }
[ "$windows" -eq 0 ] || { echo "test: the Windows check failed" >&2; exit "$windows"; }

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
exec dbus-run-session --config-file="$root/scripts/dbus-session.conf" -- bash "$root/scripts/with-keyring.sh" \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
