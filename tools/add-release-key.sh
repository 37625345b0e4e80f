#!/usr/bin/env bash
# Adds a release key, public part only, to KEYS (or FILE): a line with its
# fingerprint, as gpg prints it, and its owner, then the key in ASCII armour,
# so that `gpg --import KEYS` reads every key and anyone can compare a
# signature's fingerprint with the list by eye. Refuses a revoked or expired
# key, and a FILE that release_read_keys (tools/lib/release.sh) refuses.
# Usage: bash tools/add-release-key.sh KEYID [FILE]
set -euo pipefail
key=${1:?usage: $0 KEYID [FILE]}
keys=$(realpath "${2:-$(dirname "$0")/../KEYS}")
cd "$(dirname "$0")/.."
source tools/lib/common.sh
source tools/lib/release.sh

listing=$(gpg --batch --with-colons --list-keys "$key" 2>/dev/null) || fail "gpg has no key $key"
fingerprint=$(awk -F: '/^pub/ { primary = 1; next } /^fpr/ && primary { print $10 } { primary = 0 }' <<<"$listing")
[ "$(wc -l <<<"$fingerprint")" -eq 1 ] || fail "$key names several keys; give one's fingerprint"
owner=$(awk -F: '/^uid/ { print $10; exit }' <<<"$listing")
# Nothing it signs would verify.
case "$(awk -F: '/^pub/ { print $2; exit }' <<<"$listing")" in
    r) fail "$key is revoked" ;;
    e) fail "$key has expired" ;;
esac
if [ -f "$keys" ]; then
    present=$(release_key_fingerprints "$keys") || fail "$keys is not a list of release keys; see above"
    ! grep -qxF "$fingerprint" <<<"$present" || fail "$keys already holds $fingerprint"
fi
{
    echo
    echo "$(release_spaced_fingerprint "$fingerprint")  $owner"
    gpg --batch --armor --export-options export-minimal --export "$fingerprint"
} >>"$keys"
echo "$keys: added $(release_spaced_fingerprint "$fingerprint")  $owner"
