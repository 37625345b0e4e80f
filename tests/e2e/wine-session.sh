#!/usr/bin/env bash
# Starts a Windows program under Wine in a Wine session of its own. The
# previous game's session outlives it by a few seconds, with a desktop
# process tied to that game's X display, which its test has closed by then;
# waiting for that session to end gives every game the same fresh start.
set -euo pipefail
wineserver -w
exec wine "$@"
