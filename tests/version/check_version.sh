#!/usr/bin/env bash
# Reads the version back from what a build made and fails, naming the file,
# on any that is not VERSION, the one in project(VERSION).
# Usage: check_version.sh VERSION WHAT FILE [WHAT FILE]...
# where WHAT is one of:
#   changelog          CHANGELOG.md: its newest release
#   debian-changelog   the Debian changelog, plain or gzipped: its top entry,
#                      with or without a Debian revision
#   metainfo           the AppStream metainfo: its newest <release>
#   manpage            the manual page, plain or gzipped: its .TH line
#   deb                a Debian package: its Version field, with or without a
#                      Debian revision, and file name
#   windows-exe        velbora.exe or the installer: its version resource
#   file-name          the zip, the installer or the portable tarball: its name
set -euo pipefail
version=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# Compares what FILE says with the version, both named in the message.
expect() {
    local file=$1 found=$2 what=$3
    [ "$found" = "$version" ] || fail "$file: $what is '$found', but project(VERSION) is $version"
}
# A Debian version without its revision, if it has one.
upstream() {
    echo "${1%-*}"
}
plain() {
    case "$1" in
        *.gz) gzip -dc "$1" ;;
        *) cat "$1" ;;
    esac
}

if [ $# -eq 0 ] || [ $(($# % 2)) -ne 0 ]; then
    fail "usage: $0 VERSION WHAT FILE [WHAT FILE]..."
fi
while [ $# -gt 0 ]; do
    what=$1 file=$2
    shift 2
    [ -f "$file" ] || fail "no file $file"
    case "$what" in
        changelog)
            # Read by the build's own parser, as the tools read it.
            releases=$(cmake -DVELBORA_CHANGELOG="$file" -DQUERY=releases \
                -P "$(dirname "$0")/../../cmake/ChangelogQuery.cmake") || fail "$file cannot be read as a changelog"
            read -r newest _ <<<"$releases" || true
            expect "$file" "$newest" "the newest release"
            ;;
        debian-changelog)
            plain "$file" >"$scratch/changelog"
            expect "$file" "$(upstream "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)")" \
                "the top entry's upstream version"
            ;;
        metainfo)
            newest=$(sed -n 's/.*<release [^>]*version="\([^"]*\)".*/\1/p' "$file" | head -n 1)
            expect "$file" "$newest" "the newest release"
            ;;
        manpage)
            header=$(plain "$file" | grep -m 1 '^\.TH ' || true)
            expect "$file" "$(sed -n 's/^\.TH .*"Velbora \([^"]*\)".*/\1/p' <<<"$header")" "the .TH line's version"
            ;;
        deb)
            # A package built for one Debian release adds a Debian revision: 1.1.0-1~deb12.
            field=$(dpkg-deb --field "$file" Version)
            expect "$file" "$(upstream "$field")" "the Version field's upstream part ($field)"
            name=$(basename "$file")
            [ "$(sed -n 's/^velbora_\([^_]*\)_[^_]*\.deb$/\1/p' <<<"$name")" = "$field" ] ||
                fail "$file: the file name's version is not the Version field's, $field"
            ;;
        windows-exe)
            # The resource's strings, each name followed by its value.
            strings=$(wrestool -x --raw -t16 "$file" | strings -el)
            for key in FileVersion ProductVersion; do
                expect "$file" "$(grep -A1 -x "$key" <<<"$strings" | sed -n 2p)" "the version resource's $key"
            done
            ;;
        file-name)
            name=$(basename "$file")
            expect "$file" "$(sed -n 's/^velbora-\([0-9][0-9.]*[0-9]\)-.*/\1/p' <<<"$name")" "the file name's version"
            ;;
        *) fail "$what: no such check" ;;
    esac
    echo "$version: $what $file"
done
