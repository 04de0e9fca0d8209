#!/usr/bin/env bash
# Start-up benchmark: time from process start to the first painted frame, and resident memory once the
# root is shown, for the client beside a bare Qt window started the same way; and the time of the check
# of each module's file (the start module's stands before the first frame, the body's behind it).
#   bench/startup.sh [RUNS]        (builds the shipped form, as scripts/run.sh does, into build/startup first)
# Runs under Xvfb when it is installed, else on the offscreen platform.
set -euo pipefail
# A desktop session always has a message bus; without one both programs would try to launch one.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session >/dev/null; then
  exec dbus-run-session -- bash "$0" "$@"
fi
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-15}
build="$root/build/startup"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLANZO_BUILD_TESTS=OFF -DLANZO_BUILD_BENCH=ON \
  -DLANZO_MODULE_ENTRY_ONLY=ON >/dev/null
cmake --build "$build" >/dev/null

xvfb=""
if command -v Xvfb >/dev/null; then
  for n in $(seq 150 190); do [ -e /tmp/.X$n-lock ] || { display=$n; break; }; done
  Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null' EXIT
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
else
  export QT_QPA_PLATFORM=offscreen
fi
home=$(mktemp -d)
export LOCALAPPDATA="$home" LANZO_TEST_MODE=true LANZO_BENCH_FIRST_FRAME=1

once() { # PROGRAM STEPS_FILE: prints "us kb" for one start; its named start steps go to STEPS_FILE
  local start out frame kb
  start=$(date +%s%6N)
  out=$("$1")
  frame=$(sed -n 's/.*first_frame_us=\([0-9]*\).*/\1/p' <<<"$out")
  kb=$(sed -n 's/.*rss_kb=\([0-9]*\).*/\1/p' <<<"$out")
  awk -v s="$start" '$1 == "boot_step" {print $2, $3 - s}' <<<"$out" >>"$2"
  echo "$((frame - start)) $kb"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2))}'; }

# One warm-up each so both start from a warm page cache; then the two take turns, so that a machine
# growing busier or quieter meanwhile weighs on both alike.
"$build/bench/bench_bare_window" >/dev/null; "$build/qor_publish" >/dev/null
bare="" client=""
for _ in $(seq "$runs"); do
  bare+="$(once "$build/bench/bench_bare_window" "$home/steps.bare")"$'\n'
  client+="$(once "$build/qor_publish" "$home/steps.client")"$'\n'
done
bare=${bare%$'\n'} client=${client%$'\n'}

bare_us=$(cut -d' ' -f1 <<<"$bare" | median); bare_kb=$(cut -d' ' -f2 <<<"$bare" | median)
client_us=$(cut -d' ' -f1 <<<"$client" | median); client_kb=$(cut -d' ' -f2 <<<"$client" | median)
ratio=$(awk -v a="$client_us" -v b="$bare_us" 'BEGIN {printf "%.2f", a / b}')
extra_mb=$(awk -v a="$client_kb" -v b="$bare_kb" 'BEGIN {printf "%.1f", (a - b) / 1024}')
printf 'platform: %s, runs: %s (medians)\n' "$QT_QPA_PLATFORM" "$runs"
printf 'bare window : first frame %6.1f ms, resident %6.1f MB\n' "$(awk -v x=$bare_us 'BEGIN{print x/1000}')" "$(awk -v x=$bare_kb 'BEGIN{print x/1024}')"
printf 'client      : first frame %6.1f ms, resident %6.1f MB\n' "$(awk -v x=$client_us 'BEGIN{print x/1000}')" "$(awk -v x=$client_kb 'BEGIN{print x/1024}')"
printf 'client/bare : time x%s (target <= 1.25), memory +%s MB (target <= 30)\n' "$ratio" "$extra_mb"
steps_of() { # FILE FRAME_US: the median time of each step, in ms from the process start
  for name in $(awk '!seen[$1]++ {print $1}' "$1"); do
    printf ' %s %.1f' "$name" "$(awk -v n="$name" '$1 == n {print $2}' "$1" | median | awk '{print $1 / 1000}')"
  done
  printf ', first frame %.1f\n' "$(awk -v x="$2" 'BEGIN {print x / 1000}')"
}
printf 'bare steps (median ms from the process start):  '; steps_of "$home/steps.bare" "$bare_us"
printf 'client steps (median ms from the process start):'; steps_of "$home/steps.client" "$client_us"
"$build/bench/bench_module_check" "$build/data" "$runs" |
  awk '$1 == "module_check" {printf "module check %-15s first %5.1f ms, again %5.1f ms (median), %4.1f MB\n", $2 ":",
                                    $3 / 1000, $4 / 1000, $5 / 1048576}'
rm -rf "$home"
