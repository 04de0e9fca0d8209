#!/usr/bin/env bash
# Compiles every Windows-only file (*_win.cpp under app/ and host/, all Qt-free) and the host's resource
# script with mingw-w64, then builds the programs in tests/windows and runs them under wine64.
# Any file that does not compile fails the check. --compile-only stops before the programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cxx=$(command -v x86_64-w64-mingw32-g++-posix || true)
windres=$(command -v x86_64-w64-mingw32-windres || true)
[ -n "$cxx" ] && [ -n "$windres" ] || { echo "check-windows: install g++-mingw-w64-x86-64-posix (scripts/setup.sh)" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
flags=(-std=c++20 -Wall -Wextra -Werror -DUNICODE -D_UNICODE -I"$root/app" -I"$root/host" -I"$root/tests/windows")

# Every file is compiled once, all at a time; the test programs link these objects.
obj() { local rel=${1#$root/}; echo "$out/${rel//\//_}.o"; }
failed=0
files=()
while IFS= read -r f; do files+=("$f"); done < <(find "$root/app" "$root/host" -name '*_win.cpp' | sort)
pids=()
for f in "${files[@]}"; do
  "$cxx" "${flags[@]}" -O1 -c "$f" -o "$(obj "$f")" 2>"$(obj "$f").err" &
  pids+=("$!")
done
"$windres" -I"$root/host" "$root/host/qor_publish.rc" -O coff -o "$out/qor_publish.res" 2>"$out/res.err" &
respid=$!
for i in "${!files[@]}"; do
  rel=${files[$i]#$root/}
  if wait "${pids[$i]}"; then
    echo "ok    $rel"
  else
    echo "FAIL  $rel" && sed 's/^/      /' "$(obj "${files[$i]}").err"
    failed=1
  fi
done
if wait "$respid"; then
  echo "ok    host/qor_publish.rc"
else
  echo "FAIL  host/qor_publish.rc" && sed 's/^/      /' "$out/res.err"
  failed=1
fi
[ "$failed" -eq 0 ] || { echo "check-windows: a Windows file does not compile" >&2; exit 1; }
echo "check-windows: ${#files[@]} files and the resource script compiled"
[ "${1:-}" = "--compile-only" ] && exit 0

# Test programs: name, sources ("@res" is the compiled resource script; a *_win.cpp is its object above),
# libraries.
programs=(
  "run_dpapi|tests/windows/run_dpapi.cpp app/start/core/platform/dpapi_win.cpp|-lcrypt32"
  "run_single_instance|tests/windows/run_single_instance.cpp host/single_instance_win.cpp|-luser32"
  "run_handover|tests/windows/run_handover.cpp host/handover_win.cpp host/handover_request.cpp app/core/platform/peer_user_win.cpp|-lwinhttp -liphlpapi -lws2_32"
  "run_peer_user|tests/windows/run_peer_user.cpp app/core/platform/peer_user_win.cpp|-liphlpapi -lws2_32"
  "run_title_theme|tests/windows/run_title_theme.cpp host/title_theme_win.cpp|-ldwmapi -ladvapi32 -luser32"
  "run_resources|tests/windows/run_resources.cpp @res|-lversion -luser32"
  "run_autostart|tests/windows/run_autostart.cpp app/core/platform/autostart_win.cpp|-ladvapi32"
  "run_write_access|tests/windows/run_write_access.cpp app/core/platform/write_access_win.cpp|-ladvapi32"
)
pids=()
for entry in "${programs[@]}"; do
  IFS='|' read -r name sources libs <<<"$entry"
  srcs=()
  for s in $sources; do
    case "$s" in
      @res) srcs+=("$out/qor_publish.res") ;;
      *_win.cpp) srcs+=("$(obj "$root/$s")") ;;
      *) srcs+=("$root/$s") ;;
    esac
  done
  # shellcheck disable=SC2086
  "$cxx" "${flags[@]}" -O1 -static "${srcs[@]}" -o "$out/$name.exe" $libs 2>"$out/$name.err" &
  pids+=("$!:$name")
done
for p in "${pids[@]}"; do
  wait "${p%%:*}" || { echo "FAIL  ${p#*:}" && sed 's/^/      /' "$out/${p#*:}.err"; failed=1; }
done
[ "$failed" -eq 0 ] || { echo "check-windows: a test program does not build" >&2; exit 1; }

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
[ -x "$wine" ] || { echo "check-windows: install wine64 (scripts/setup.sh)" >&2; exit 2; }
# One prefix, kept between runs; the server stays up for the whole batch.
export WINEPREFIX="${LANZO_WINEPREFIX:-$root/build/wineprefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
started=$(date +%s)
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  "$wine" wineboot -i >/dev/null 2>&1
  # No display in CI: windows go to the null driver.
  "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
fi
# A server may still linger after the set-up; then it serves the batch as it is.
"$wineserver" -w
"$wineserver" -p30 2>/dev/null || true
trap '"$wineserver" -k 2>/dev/null || true; rm -rf "$out"' EXIT

run() {
  if "$wine" "$out/$1.exe" "${@:2}"; then return 0; fi
  echo "check-windows: $1 failed" >&2
  failed=1
}
run run_dpapi
run run_handover
run run_peer_user
run run_title_theme
run run_resources
run run_autostart
run run_write_access
# Two processes: one holds the mutex and waits, the second sees it and activates the first.
tag="LanzoCheck-$$"
rm -f "$out/ready"
"$wine" "$out/run_single_instance.exe" hold "Local\\$tag" "${tag}Window" "Z:${out//\//\\}\\ready" &
holder=$!
for _ in $(seq 200); do [ -f "$out/ready" ] && break; sleep 0.1; done
run run_single_instance second "Local\\$tag" "${tag}Window"
wait "$holder" || { echo "check-windows: the holding process saw no activation" >&2; failed=1; }
echo "check-windows: programs ran under wine in $(( $(date +%s) - started )) s"
[ "$failed" -eq 0 ]
