#!/usr/bin/env bash
# Inside a D-Bus session: starts an unlocked Secret Service keyring, then runs the command.
set -euo pipefail
home=$(mktemp -d)
export HOME="$home" XDG_DATA_HOME="$home/.local/share"
printf '%s' "lanzo-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
"$@"
