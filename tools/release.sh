#!/usr/bin/env bash
# Makes a release of the checked-out commit in dist/velbora-VERSION/: the
# source tarball, every other file built from that tarball (Debian packages
# for every release in tools/lib/debian-suites.sh, amd64 and arm64, the
# portable Linux tarball, the Windows zip and installer), RELEASE-NOTES.md, in buildinfo/ what each file
# was built with, SHA256SUMS of them all and with --sign KEYID its signature.
# Signs only with a key that KEYS holds (or the file VELBORA_KEYS names).
# Refuses a checkout with changes that are not committed, a key that is
# revoked, expired or cannot sign, and stops at once, with status 5, where
# the Debian archive cannot be reached. The last release of the version
# stays as it was until the new one is complete and signed. Refuses a tree
# whose CHANGELOG.md holds changes under [Unreleased], or whose version is
# not newer than the release before it; --draft makes one of such a tree all
# the same, as CI does to try these tools on every commit: never publish it.
# A signed release that is no draft is recorded in RELEASES, which the
# maintainer then commits; one that RELEASES cannot record, a version made
# from another commit already or not newer than the last, is refused first.
# Usage: sudo bash tools/release.sh [--draft] [--sign KEYID]
set -euo pipefail
# A function that fails inside $(...) fails its caller too.
shopt -s inherit_errexit
[ -z "${VELBORA_KEYS:-}" ] || VELBORA_KEYS=$(realpath "$VELBORA_KEYS")
cd "$(dirname "$0")/.."
source tools/lib/common.sh
source tools/lib/release.sh

usage="usage: $0 [--draft] [--sign KEYID]"
key="" draft=false
while [ $# -gt 0 ]; do
    case "$1" in
        --sign) key=${2:?$usage}; shift 2 ;;
        --draft) draft=true; shift ;;
        *) echo "$usage" >&2; exit 2 ;;
    esac
done
# A release is a commit: anything else in the tree would be in no tarball.
changes=$(git status --porcelain --untracked-files=all)
if [ -n "$changes" ]; then
    echo "$0: the checkout has changes that are not committed; commit or remove them first:" >&2
    echo "$changes" >&2
    exit 1
fi
refusal=$(release_changelog_refusal .)
if [ -n "$refusal" ]; then
    if ! $draft; then
        echo "$0: $refusal" >&2
        exit 1
    fi
    echo "$0: a draft, not for publishing: $refusal" >&2
fi
if [ "$(id -u)" -ne 0 ]; then
    echo "$0: needs root, to make and enter the Debian systems that build the packages" >&2
    exit 2
fi
bash tools/lib/install-packages.sh release
fingerprint="" owner=""
if [ -n "$key" ]; then
    fingerprint=$(gpg --batch --with-colons --list-secret-keys "$key" 2>/dev/null |
        awk -F: '/^sec/ { primary = 1; next } /^fpr/ && primary { print $10 } { primary = 0 }') || true
    case "$fingerprint" in
        "") echo "$0: gpg has no secret key $key to sign with" >&2; exit 1 ;;
        *$'\n'*) echo "$0: $key names several secret keys; give one's fingerprint" >&2; exit 1 ;;
    esac
    keys=$(release_keys_file)
    keyring=$(mktemp -d)
    trap 'rm -rf "$keyring"' EXIT
    release_read_keys "$keys" "$keyring" || exit 1
    owner=$(release_key_owner "$keyring" "$fingerprint")
    if [ -z "$owner" ]; then
        echo "$0: $keys does not list the key $(release_spaced_fingerprint "$fingerprint") with its owner;" \
            "a release is signed only with a key that players can find there (docs/releasing.md says how to add one)" >&2
        exit 1
    fi
    refusal=$(release_key_refusal "$keyring/listing" "$fingerprint" "$(date +%s)")
    [ -z "$refusal" ] || { echo "$0: $refusal: no release would verify" >&2; exit 1; }
    # Before anything is built: a key that cannot sign now would leave an unsigned release.
    echo "a test of the key $fingerprint" | gpg --batch --local-user "$fingerprint" --detach-sign >/dev/null ||
        { echo "$0: gpg cannot sign with $(release_spaced_fingerprint "$fingerprint"); see above" >&2; exit 1; }
fi
version=$(release_version .)
commit=$(git rev-parse HEAD)
record=false
if ! $draft && [ -n "$key" ]; then
    record=true
    refusal=$(release_history_refusal "$version" "$commit")
    [ -z "$refusal" ] || { echo "$0: $refusal" >&2; exit 1; }
fi
release_check_archive

dist=$PWD/dist/velbora-$version
records=$(release_build_records "$dist")
# The new release is made beside the last one, which stays whole until the new one is.
mkdir -p dist
stage=$(mktemp -d "$PWD/dist/.velbora-$version.new.XXXXXX")
work=$(mktemp -d /var/tmp/velbora-release.XXXXXX)
trap 'rm -rf "$work" "$stage" "${keyring:-}"' EXIT
new=$stage/velbora-$version
mkdir "$new"
started=$SECONDS

tarball=$new/velbora-$version.tar.gz
echo "=== Source tarball of $commit"
# Names in git's order, owner and times from the commit; no name or time in the gzip header.
git archive --format=tar --prefix="velbora-$version/" HEAD | gzip -9n >"$tarball"

echo "=== Every other file, built from the source tarball"
release_build_all "$tarball" "$work" "$new" "$new/buildinfo" "$(release_build_records "$new")"

release_notes "$new" "$version" "$commit" "$fingerprint" "$owner" >"$new/RELEASE-NOTES.md"
(
    cd "$new"
    expected=$(release_listed_files "$version" | sort)
    present=$(find . -mindepth 1 ! -type d -printf '%P\n' | sort)
    [ "$expected" = "$present" ] || fail "the release holds other files than it should: $(diff <(echo "$expected") <(echo "$present") || true)"
    # shellcheck disable=SC2086 # one name a word; none holds a space
    sha256sum $expected >SHA256SUMS
)

if [ -n "$key" ]; then
    echo "=== Signing SHA256SUMS with $(release_spaced_fingerprint "$fingerprint")  $owner"
    gpg --batch --yes --local-user "$fingerprint" --armor --digest-algo SHA256 --detach-sign --output "$new/SHA256SUMS.asc" "$new/SHA256SUMS"
else
    echo "=== No --sign KEYID: this release is UNSIGNED; only its checksums can be checked"
fi

# Complete (and signed where asked): it takes the last one's place, with no
# signal let in between the moves.
trap '' INT TERM HUP
[ ! -e "$dist" ] || mv "$dist" "$stage/last"
[ ! -e "$records" ] || mv "$records" "$stage/last-build"
mv "$new" "$dist"
mv "$(release_build_records "$new")" "$records"
trap - INT TERM HUP

echo "=== Release $version made in $((SECONDS - started)) s"
if $record && ! grep -qxF "$version $commit" <<<"$(release_history)"; then
    echo "$version $commit" >>RELEASES
    echo "=== Recorded in RELEASES as \"$version $commit\": commit it, so that the upgrade tests start from it:"
    echo "    git commit -m 'RELEASES: $version' RELEASES"
fi
cat "$dist/SHA256SUMS"
echo "$dist"
