#!/usr/bin/env bash
# Checks THIRD-PARTY-NOTICES.txt against the linker's map of the executable it
# goes with: every object file and archive that the linker put code from into
# the executable is named in a notice, and so is glad's loader wherever SFML
# links it in; each one missing fails, by name.
# Usage: check_notices.sh MAP NOTICES
set -euo pipefail

map=${1:?usage: $0 MAP NOTICES} notices=${2:?usage: $0 MAP NOTICES}

# Archives whose members were taken, and object files given to the linker,
# other than the game's own (named relative to its build tree).
linked=$({
    awk '/^Archive member included/ { on = 1; next } /^(Discarded input sections|Allocating common symbols|Memory Configuration)/ { on = 0 }
         on && /^\// { sub(/\(.*/, ""); print }' "$map"
    awk '$1 == "LOAD" && $2 ~ /^\/.*\.o(bj)?$/ { print $2 }' "$map"
} | xargs -n1 basename | sort -u)
named=$(tr -d '\r' <"$notices" | sed -n 's/^Linked in from: //p' | tr ' ' '\n' | sort -u)

missing=$(comm -23 <(echo "$linked") <(echo "$named"))
if [ -n "$missing" ]; then
    echo "FAIL: $notices has no notice for these, linked into the executable: ${missing//$'\n'/ }" >&2
    exit 1
fi
# Code compiled into another's library shows in no file name: glad's OpenGL
# loader, which SFML compiles into its window and graphics libraries, shows by
# its symbols, and its notice must be there whenever they are.
if grep -q '\bsf_glad_' "$map" &&
    ! tr -d '\r' <"$notices" | awk '/^Linked in from: / && heading ~ /glad/ { found = 1 } { heading = $0 } END { exit !found }'; then
    echo "FAIL: $notices has no notice for glad's OpenGL loader, whose code (sf_glad_*) is linked in" >&2
    exit 1
fi
echo "$notices: a notice for each of the $(echo "$linked" | wc -l) libraries and objects linked in"
