#!/usr/bin/env bash
# Builds the engine client benchmark in release mode and prints its figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build/bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLANZO_BUILD_TESTS=OFF -DLANZO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target bench_engine_upload bench_upload_sink -- -j4 >/dev/null
status=0
"$build/bench/bench_engine_upload" || status=1
exit $status
