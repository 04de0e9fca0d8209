#!/usr/bin/env bash
# Runs a test program in a network namespace of its own with only loopback up, so that the fixed ports
# (bridge 18790-18794, engine 8765) are its alone. Needs root. A program in another namespace does not
# see a D-Bus session on an abstract socket (scripts/test.sh starts one on a socket file): with such a
# session the program runs in place, unless --ports says it holds fixed ports.
set -euo pipefail
ports=0
[ "${1:-}" = "--ports" ] && { ports=1; shift; }
case "${DBUS_SESSION_BUS_ADDRESS:-}" in
  *abstract=*) [ "$ports" -eq 1 ] || exec "$@" ;;
esac
exec unshare --net -- sh -c 'ip link set lo up && exec "$@"' netns "$@"
