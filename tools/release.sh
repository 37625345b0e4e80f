#!/usr/bin/env bash
# Makes a release of the checked-out commit in dist/velbora-VERSION/: the
# source tarball, every other file built from that tarball (Debian packages
# for Debian 12 and 13 on amd64 and arm64, the portable Linux tarball, the
# Windows zip and installer), RELEASE-NOTES.md, in buildinfo/ what each file
# was built with, SHA256SUMS of them all and with --sign KEYID its signature.
# Signs only with a key that KEYS holds (or the file VELBORA_KEYS names).
# Refuses a checkout with changes that are not committed.
# Usage: sudo bash tools/release.sh [--sign KEYID]
set -euo pipefail
[ -z "${VELBORA_KEYS:-}" ] || VELBORA_KEYS=$(realpath "$VELBORA_KEYS")
cd "$(dirname "$0")/.."
source tools/lib/common.sh
source tools/lib/release.sh

key=""
case "${1:-}" in
    --sign) key=${2:?usage: $0 [--sign KEYID]} ;;
    "") ;;
    *) echo "usage: $0 [--sign KEYID]" >&2; exit 2 ;;
esac
# A release is a commit: anything else in the tree would be in no tarball.
changes=$(git status --porcelain --untracked-files=all)
if [ -n "$changes" ]; then
    echo "$0: the checkout has changes that are not committed; commit or remove them first:" >&2
    echo "$changes" >&2
    exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "$0: needs root, to make and enter the Debian systems that build the packages" >&2
    exit 2
fi
bash tools/lib/install-packages.sh release
fingerprint="" owner=""
if [ -n "$key" ]; then
    fingerprint=$(gpg --batch --with-colons --list-secret-keys "$key" 2>/dev/null |
        awk -F: '/^sec/ { primary = 1; next } /^fpr/ && primary { print $10 } { primary = 0 }')
    case "$fingerprint" in
        "") echo "$0: gpg has no secret key $key to sign with" >&2; exit 1 ;;
        *$'\n'*) echo "$0: $key names several secret keys; give one's fingerprint" >&2; exit 1 ;;
    esac
    keys=$(release_keys_file)
    listed=$(release_key_fingerprints "$keys") || exit 1
    owner=$(release_key_owner "$keys" "$fingerprint")
    if ! grep -qxF "$fingerprint" <<<"$listed" || [ -z "$owner" ]; then
        echo "$0: $keys does not list the key $(release_spaced_fingerprint "$fingerprint") with its owner;" \
            "a release is signed only with a key that players can find there (docs/releasing.md says how to add one)" >&2
        exit 1
    fi
fi

version=$(release_version .)
dist=$PWD/dist/velbora-$version
work=$(mktemp -d /var/tmp/velbora-release.XXXXXX)
trap 'rm -rf "$work"' EXIT
records=$(release_build_records "$dist")
rm -rf "$dist" "$records"
mkdir -p "$dist"
started=$SECONDS

tarball=$dist/velbora-$version.tar.gz
echo "=== Source tarball of $(git rev-parse HEAD)"
# Names in git's order, owner and times from the commit; no name or time in the gzip header.
git archive --format=tar --prefix="velbora-$version/" HEAD | gzip -9n >"$tarball"

echo "=== Every other file, built from the source tarball"
release_build_all "$tarball" "$work" "$dist" "$dist/buildinfo" "$records" || fail "a build failed; see above"

release_notes "$dist" "$version" "$fingerprint" "$owner" >"$dist/RELEASE-NOTES.md"
(
    cd "$dist"
    expected=$(release_listed_files "$version" | sort)
    present=$(find . -mindepth 1 ! -type d -printf '%P\n' | sort)
    [ "$expected" = "$present" ] || fail "the release holds other files than it should: $(diff <(echo "$expected") <(echo "$present") || true)"
    # shellcheck disable=SC2086 # one name a word; none holds a space
    sha256sum $expected >SHA256SUMS
)

if [ -n "$key" ]; then
    echo "=== Signing SHA256SUMS with $(release_spaced_fingerprint "$fingerprint")  $owner"
    gpg --batch --yes --local-user "$fingerprint" --armor --detach-sign --output "$dist/SHA256SUMS.asc" "$dist/SHA256SUMS"
else
    echo "=== No --sign KEYID: this release is UNSIGNED; only its checksums can be checked"
fi

echo "=== Release $version made in $((SECONDS - started)) s"
cat "$dist/SHA256SUMS"
echo "$dist"
