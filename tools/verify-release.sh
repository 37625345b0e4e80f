#!/usr/bin/env bash
# Checks a release folder that tools/release.sh made: the signature of
# SHA256SUMS, against the keys in KEYS (or in the file VELBORA_KEYS names, or
# with --key in KEYFILE alone); each file's checksum, and that the folder
# holds nothing SHA256SUMS does not list; then rebuilds every file but the
# source tarball from that tarball, as release.sh builds them, and compares
# each with SHA256SUMS byte for byte. Names each file that fails; with
# diffoscope installed, shows how the first rebuilt file differs. A rebuilt
# file that differs where this rebuild's packages, or its build folder's file
# system, are not those its buildinfo records cannot be compared: it is named
# with what differs, never called changed. One rebuilt the same is verified,
# whatever it was rebuilt with; what differs is named too. The rebuild needs root;
# --no-rebuild skips it. --mirror URL makes every rebuild system from that
# Debian archive in place of this machine's: one of the release's day, such
# as snapshot.debian.org's, where the archive has moved on since.
# Exit status: 0 verified; 1 a file failed (changed, missing, unexpected, or a
# bad signature); 2 usage; 3 unsigned: all else checked, but nothing shows
# who made the files (0 with --unsigned, which accepts that); 4 cannot
# compare: every file checked, but some were rebuilt with other packages or
# on another file system.
# Usage: [sudo] bash tools/verify-release.sh [--key KEYFILE] [--unsigned] [--no-rebuild] [--mirror URL] DIR
set -euo pipefail

usage() {
    echo "usage: $0 [--key KEYFILE] [--unsigned] [--no-rebuild] [--mirror URL] DIR" >&2
    exit 2
}
key="" rebuild=yes accept_unsigned=no
while [ $# -gt 1 ]; do
    case "$1" in
        --key) key=$(realpath "${2:?}"); shift 2 ;;
        --unsigned) accept_unsigned=yes; shift ;;
        --no-rebuild) rebuild=no; shift ;;
        --mirror) export VELBORA_MIRROR=${2:?}; shift 2 ;;
        *) usage ;;
    esac
done
if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    usage
fi
dir=$(realpath "$1")
[ -z "${VELBORA_KEYS:-}" ] || VELBORA_KEYS=$(realpath "$VELBORA_KEYS")
cd "$(dirname "$0")/.."
source tools/lib/common.sh
source tools/lib/release.sh
bash tools/lib/install-packages.sh release
[ -f "$dir/SHA256SUMS" ] || fail "$dir holds no SHA256SUMS"
if [ "$rebuild" = yes ] && [ "$(id -u)" -ne 0 ]; then
    fail "the rebuild needs root, to make and enter the Debian systems; or give --no-rebuild"
fi
scratch=$(mktemp -d /var/tmp/velbora-verify.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/gnupg"

# The last word, once every other check has passed.
verdict() {
    if [ "$signed" = yes ]; then
        echo "Release $version in $dir: verified$1"
        exit 0
    fi
    echo "Release $version in $dir: every file checked$1, but it is UNSIGNED."
    echo "Nothing shows who made these files: SHA256SUMS.asc is missing."
    [ "$accept_unsigned" = yes ] || exit 3
    exit 0
}

echo "=== Signature"
keys=${key:-$(release_keys_file)}
signed=no
if [ -f "$dir/SHA256SUMS.asc" ]; then
    # A keyring of those keys alone, so that no other key the user trusts can pass.
    gpg --batch --quiet --homedir "$scratch/gnupg" --no-default-keyring --keyring "$scratch/release.kbx" \
        --import "$keys" 2>/dev/null || true
    gpg --batch --quiet --homedir "$scratch/gnupg" --no-default-keyring --keyring "$scratch/release.kbx" \
        --export >"$scratch/release.gpg" 2>/dev/null
    [ -s "$scratch/release.gpg" ] || fail "$keys holds no key to check SHA256SUMS.asc with"
    gpgv --status-fd 3 --keyring "$scratch/release.gpg" "$dir/SHA256SUMS.asc" "$dir/SHA256SUMS" 3>"$scratch/status" ||
        fail "SHA256SUMS.asc: no good signature of SHA256SUMS by a key in $keys"
    fingerprint=$(awk '$2 == "VALIDSIG" { print $NF }' "$scratch/status")
    echo "SHA256SUMS: good signature by $(release_spaced_fingerprint "$fingerprint")  $(release_key_owner "$keys" "$fingerprint")"
    signed=yes
else
    echo "UNSIGNED: $dir has no SHA256SUMS.asc"
fi

echo "=== Checksums"
if ! (cd "$dir" && sha256sum --strict -c SHA256SUMS) >"$scratch/sums" 2>&1; then
    cat "$scratch/sums"
    bad=$(sed -n 's/: FAILED.*$//p; s/^sha256sum: \(.*\): No such file or directory$/\1/p' "$scratch/sums" | sort -u)
    fail "checksums do not match: ${bad:-SHA256SUMS itself is malformed}"
fi
cat "$scratch/sums"
version=$(release_version_listed "$dir/SHA256SUMS")
[ -n "$version" ] || fail "SHA256SUMS lists no source tarball velbora-VERSION.tar.gz"
listed=$(sed 's/^[0-9a-f]*  //' "$dir/SHA256SUMS" | sort)
[ "$listed" = "$(release_listed_files "$version" | sort)" ] ||
    fail "SHA256SUMS does not list the files of release $version: $(diff <(release_listed_files "$version" | sort) <(echo "$listed") || true)"
# Anything else in the folder would reach players unchecked.
unexpected=$(
    cd "$dir"
    find . -mindepth 1 ! -type d -printf '%P\n' -o ! -path ./buildinfo -printf '%P/\n' -prune | sort |
        comm -23 - <(printf '%s\n' "$listed" SHA256SUMS SHA256SUMS.asc | sort)
)
if [ -n "$unexpected" ]; then
    sed "s/\$/: not part of release $version/; s/^/UNEXPECTED: /" <<<"$unexpected"
    fail "files that SHA256SUMS does not list: $(paste -sd' ' <<<"$unexpected")"
fi

[ "$rebuild" = yes ] || { echo "=== Rebuild skipped (--no-rebuild)"; verdict " (not rebuilt)"; }

echo "=== Rebuilding every file from velbora-$version.tar.gz, in systems from $(bash tools/lib/debian-system.sh mirror)"
started=$SECONDS
release_build_all "$dir/velbora-$version.tar.gz" "$scratch" "$scratch/rebuilt" "$scratch/buildinfo" ||
    fail "the rebuild failed; see above"
# What two buildinfo files disagree on of what shapes the bytes: the packages
# (lines " NAME (= VERSION)") and the build folder's file system, whose folder
# sizes and order of files CPack writes into the packages.
environment_differences() {
    local shapes='^ |^Build-Folder-File-System:'
    { diff <(grep -E "$shapes" "$1" | sort) <(grep -E "$shapes" "$2" | sort) || true; } |
        sed -n 's/^< */    recorded: /p; s/^> */    here:     /p'
}
show_differences() {
    head -n 20 "$scratch/packages"
    [ "$(wc -l <"$scratch/packages")" -le 20 ] || echo "    and $(($(wc -l <"$scratch/packages") - 20)) lines more"
}
differ=() uncompared=()
while read -r name; do
    [ "$name" != "velbora-$version.tar.gz" ] || continue
    sum=$(awk -v name="$name" '$2 == name { print $1 }' "$dir/SHA256SUMS")
    environment_differences "$dir/buildinfo/$name.buildinfo" "$scratch/buildinfo/$name.buildinfo" >"$scratch/packages"
    # The same bytes prove the file, whatever it was rebuilt with.
    if [ "$(sha256sum <"$scratch/rebuilt/$name" | cut -d' ' -f1)" = "$sum" ]; then
        if [ -s "$scratch/packages" ]; then
            echo "$name: rebuilt the same, though not with what its buildinfo records:"
            show_differences
        else
            echo "$name: rebuilt the same"
        fi
        continue
    fi
    if [ -s "$scratch/packages" ]; then
        echo "CANNOT COMPARE: $name: rebuilt with other packages than its buildinfo records, as Debian's archive has"
        echo "    moved on since the release, or on another file system:"
        show_differences
        uncompared+=("$name")
        continue
    fi
    echo "DIFFERS: $name: rebuilt as its buildinfo records, it is not the released file"
    if [ ${#differ[@]} -eq 0 ] && command -v diffoscope >/dev/null; then
        diffoscope "$dir/$name" "$scratch/rebuilt/$name" || true
    fi
    differ+=("$name")
done < <(release_files "$version")
echo "Rebuilt in $((SECONDS - started)) s"
[ ${#differ[@]} -eq 0 ] || fail "rebuilt differently: ${differ[*]} (what each was built with: buildinfo/ in the release)"
if [ ${#uncompared[@]} -ne 0 ]; then
    echo "Release $version in $dir: CANNOT COMPARE ${uncompared[*]}: this machine built them with other packages,"
    echo "or on another file system, than the release's buildinfo records (named above), so a difference says"
    echo "nothing of the files. Where Debian's archive has moved on since, --mirror with an archive of the"
    echo "release's day (the buildinfo's Archive lines give it) can compare them."
    exit 4
fi
verdict ""
