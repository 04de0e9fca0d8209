#!/usr/bin/env bash
# Sets up, builds a release and starts the client. Arguments go to the client.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DLANZO_BUILD_TESTS=OFF -DLANZO_BUILD_BENCH=OFF -DLANZO_MODULE_ENTRY_ONLY=ON >/dev/null
cmake --build "$root/build/release"
exec "$root/build/release/qor_publish" "$@"
