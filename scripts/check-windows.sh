#!/usr/bin/env bash
# Compile-checks the Qt-free Windows files (app/**/*_win.cpp that include no Qt header) with mingw-w64.
# Needs g++-mingw-w64-x86-64-posix (not installed by setup.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=$(command -v x86_64-w64-mingw32-g++-posix || command -v x86_64-w64-mingw32-g++ || true)
[ -n "$cxx" ] || { echo "check-windows: install g++-mingw-w64-x86-64-posix" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
n=0
while IFS= read -r f; do
  grep -q -E '#include <Q|#include "core/' "$f" && continue
  "$cxx" -std=c++20 -Wall -Wextra -Werror -c "$f" -o "$out/$(basename "$f").o"
  echo "ok  ${f#$root/}"
  n=$((n + 1))
done < <(find "$root/app" "$root/host" -name '*_win.cpp' | sort)
echo "check-windows: $n files compiled"
