#!/usr/bin/env bash
# Prints the path of a minimal Debian system of a given release, holding the
# given packages and what they depend on: a tarball made with mmdebstrap from
# the archive in this machine's apt sources, kept in /var/cache/velbora/ and
# made anew when it is a week old. Needs root.
# Usage: debian-base.sh SUITE [PACKAGE...]
set -euo pipefail
cd "$(dirname "$0")/.."

suite=${1:?usage: $0 SUITE [PACKAGE...]}
shift
packages=("$@")

if ! command -v mmdebstrap >/dev/null; then
    echo "Installing Debian packages: mmdebstrap" >&2
    apt-get update >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends mmdebstrap >&2
fi

mirror=$(bash tools/debian-archive.sh)
# The archive's copy of a moving suite may carry a Release file past its date.
aptopts=()
[ "$suite" = testing ] && aptopts=(--aptopt='Acquire::Check-Valid-Until "false"')

cache=/var/cache/velbora
base=$cache/debian-$suite.tar
if [ ${#packages[@]} -gt 0 ]; then
    base=$cache/debian-$suite-$(echo "${packages[*]}" | sha256sum | cut -c1-12).tar
fi
trap 'rm -f "$base.$$"' EXIT

mkdir -p "$cache"
if [ ! -s "$base" ] || [ -n "$(find "$base" -mtime +6)" ]; then
    echo "Making a minimal Debian $suite${packages[*]:+ with ${packages[*]}} from $mirror, kept in $base" >&2
    include=()
    [ ${#packages[@]} -gt 0 ] && include=(--include="$(IFS=,; echo "${packages[*]}")")
    if ! mmdebstrap --variant=minbase --format=tar "${aptopts[@]}" "${include[@]}" "$suite" "$base.$$" "$mirror" >&2; then
        echo "$0: could not make Debian $suite from $mirror; has the archive stopped serving it?" >&2
        exit 1
    fi
    mv "$base.$$" "$base"
fi
echo "$base"
