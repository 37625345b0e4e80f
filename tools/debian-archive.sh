#!/usr/bin/env bash
# Prints the address of the Debian archive in this machine's own apt sources,
# so that nothing else in the project has to name one.
set -euo pipefail

debian_archive() {
    apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' 'Origin: Debian' 'Label: Debian' | head -n1
}
mirror=$(debian_archive)
if [ -z "$mirror" ]; then
    apt-get update >&2
    mirror=$(debian_archive)
fi
if [ -z "$mirror" ]; then
    echo "$0: no Debian archive in this machine's apt sources" >&2
    exit 1
fi
echo "$mirror"
