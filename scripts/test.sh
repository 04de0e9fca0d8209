#!/usr/bin/env bash
# Sets up, builds with AddressSanitizer and UndefinedBehaviorSanitizer, checks the Windows-only files, and
# runs every test offscreen inside a private D-Bus session with an unlocked Secret Service keyring.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build/asan"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLANZO_SANITIZE=ON >/dev/null
cmake --build "$build"
# The Windows-only files: compiled with mingw-w64, their test programs run under wine.
bash "$root/scripts/check-windows.sh"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
exec dbus-run-session -- bash "$root/scripts/with-keyring.sh" \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
