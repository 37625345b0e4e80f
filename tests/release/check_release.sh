#!/usr/bin/env bash
# Checks a release folder that tools/release.sh made, on copies in a scratch
# folder: each file's version; that the commands its notes and the README give
# check it, and that they send players to the repository's own verifier and
# keys, naming the release's commit; that an unsigned copy is not called
# verified, and is not rebuilt without --unsigned; that a changed byte in any
# kind of file, or in SHA256SUMS, a file SHA256SUMS does not list (one named
# by newlines too), a link, a line of SHA256SUMS naming a path outside the
# folder, CRLF line ends, and a signature by a key that is not among the
# release keys, or is revoked, or had expired, or is dated before the
# release's day or after the time of checking, or made with a weak digest,
# or by two keys one of which is not listed, each fail verification, naming
# what failed, and never hang; that --keep refuses a folder that holds
# anything; that a keys file whose line names another key, or two, is refused;
# that the tarball's changed code runs only in the rebuild's sandbox; that
# release.sh refuses a tree with uncommitted changes, or unreleased changes
# in its changelog, or an old version, and a key that the
# release keys do not hold, or that is revoked or expired, and that one
# interrupted leaves the last release as it was; that the source tarball,
# where there is no git, builds the game and passes the unit tests; that a
# file changed along with its checksum is named alone, and one whose
# buildinfo records other packages is named as one that cannot be compared,
# signed, and unsigned leaves status 3; and that an archive that cannot be
# reached stops the rebuild with a status of its own, and one that does not
# serve a version a buildinfo records stops it too, naming it. The cases
# that compare rebuilt files judge them on the rebuild that verify-release.sh
# --keep kept in REBUILT_DIR, building nothing again. Runs every case, or the
# STEPs named. Needs root.
# Usage: check_release.sh RELEASE_DIR REBUILT_DIR [STEP...], from the checkout's top folder.
set -euo pipefail
release=$(realpath "${1:?usage: $0 RELEASE_DIR REBUILT_DIR [STEP...]}")
rebuilt=$(realpath "${2:?usage: $0 RELEASE_DIR REBUILT_DIR [STEP...]}")
source tests/lib/harness.sh
source tools/lib/common.sh
source tools/lib/release.sh
only_steps "${@:3}"
checkout=$PWD
scratch=$(mktemp -d /var/tmp/velbora-check-release.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
# The keys the release itself was signed with; each case below names its own.
release_keys=$(realpath "$(release_keys_file)")
unset VELBORA_KEYS
use_scratch_home "$scratch/home"
export GNUPGHOME=$scratch/gnupg
mkdir -m 700 "$GNUPGHOME"

version=$(release_version_listed "$release/SHA256SUMS")
[ -n "$version" ] || fail "$release/SHA256SUMS lists no source tarball"
# The newest Debian release's packages stand for all in the cases that spoil one.
newest_revision=$(release_debian_revision "${release_suites[-1]#*:}")

# The release's day, from its changelog: no honest signature is older.
tar -xzOf "$release/velbora-$version.tar.gz" "velbora-$version/CHANGELOG.md" >"$scratch/CHANGELOG.md"
day=$(changelog_release_day "$scratch/CHANGELOG.md" "$version")
[ -n "$day" ] || fail "the source tarball's CHANGELOG.md gives no day for release $version"
day=$(date -u -d "$day" +%s)
# gpg's form of a time SECONDS after the start of the release's day.
after_day() {
    date -u -d "@$((day + $1))" +%Y%m%dT%H%M%S
}

# Keys, and a keys file for each that lists it alone, as KEYS would; KEYS
# lists the first alone. "old" was made ten days before the release's day.
for name in release other revoked old; do
    faked=()
    [ "$name" != old ] || faked=(--faked-system-time "$(after_day -864000)")
    gpg --batch "${faked[@]}" --passphrase '' --quick-gen-key "Velbora $name test key <$name@example.invalid>" \
        ed25519 sign never 2>/dev/null
    bash tools/add-release-key.sh "$name@example.invalid" "$scratch/KEYS-$name" >/dev/null
done
cp "$scratch/KEYS-release" "$scratch/KEYS"
cat "$scratch/KEYS-release" "$scratch/KEYS-other" >"$scratch/KEYS-both"
# The revoked key's keys file holds its revocation, which its owner's keyring
# has not: it can still sign, as a thief of the key could.
revoked=$(gpg --with-colons --list-keys revoked@example.invalid | awk -F: '/^fpr/ { print $10; exit }')
mkdir -m 700 "$scratch/gnupg-revoked"
GNUPGHOME=$scratch/gnupg-revoked gpg --batch --quiet --import "$scratch/KEYS-revoked" 2>/dev/null
sed 's/^:-----/-----/' "$GNUPGHOME/openpgp-revocs.d/$revoked.rev" |
    GNUPGHOME=$scratch/gnupg-revoked gpg --batch --quiet --import 2>/dev/null
{
    grep -m1 '^[0-9A-F]\{4\} ' "$scratch/KEYS-revoked"
    GNUPGHOME=$scratch/gnupg-revoked gpg --batch --armor --export "$revoked"
} >"$scratch/KEYS-revoked.new"
mv "$scratch/KEYS-revoked.new" "$scratch/KEYS-revoked"
# A key that expired two minutes after the release's day began; its keys file
# holds it so. Its owner later extends it, in a keyring of its own, and signs
# after its first expiry: a signature that the keys file's key cannot have made.
export expiring_home=$scratch/gnupg-expiring
mkdir -m 700 "$expiring_home"
GNUPGHOME=$expiring_home gpg --batch --faked-system-time "$(after_day 60)" --passphrase '' \
    --quick-gen-key "Velbora expiring test key <expiring@example.invalid>" ed25519 sign seconds=120 2>/dev/null
expiring=$(GNUPGHOME=$expiring_home gpg --with-colons --list-keys expiring@example.invalid | awk -F: '/^fpr/ { print $10; exit }')
{
    echo "$(release_spaced_fingerprint "$expiring")  Velbora expiring test key <expiring@example.invalid>"
    GNUPGHOME=$expiring_home gpg --batch --armor --export "$expiring"
} >"$scratch/KEYS-expiring"
GNUPGHOME=$expiring_home gpg --batch --faked-system-time "$(after_day 90)" --quick-set-expire "$expiring" 1y 2>/dev/null

# A fresh copy of the release, unsigned: each case spoils its own.
fresh_copy() {
    rm -rf "$scratch/copy"
    mkdir "$scratch/copy"
    cp "$release/SHA256SUMS" "$scratch/copy/"
    (cd "$release" && release_listed_files "$version" | xargs -d '\n' cp --parents -t "$scratch/copy")
}
# Signs the copy's SHA256SUMS with each KEY named (their test keys), with
# gpg's OPTIONs first: sign_copy [OPTION...] KEY...
sign_copy() {
    local options=() users=() name
    while [[ ${1:-} == --* ]]; do options+=("$1" "$2"); shift 2; done
    for name in "$@"; do users+=(--local-user "$name@example.invalid"); done
    rm -f "$scratch/copy/SHA256SUMS.asc"
    gpg --batch "${options[@]}" "${users[@]}" --armor --detach-sign -o "$scratch/copy/SHA256SUMS.asc" \
        "$scratch/copy/SHA256SUMS" 2>/dev/null
}
# Flips the bits of one byte of FILE, at OFFSET or in its middle.
change_byte() {
    local file=$1 offset=${2:-$(($(stat -c %s "$1") / 2))} byte
    byte=$(od -An -tu1 -j "$offset" -N1 "$file" | tr -d ' ')
    # shellcheck disable=SC2059 # the byte's octal escape is the format
    printf "\\$(printf '%03o' $((byte ^ 255)))" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
# Runs verify-release.sh --no-rebuild, which must fail as for a failed file
# and say WORD, within five minutes: a path it should refuse could never end.
expect_refusal() {
    local word=$1 status=0
    shift
    timeout 300 bash "$checkout/tools/verify-release.sh" --no-rebuild "$@" >"$scratch/out" 2>&1 || status=$?
    [ "$status" -eq 1 ] || { cat "$scratch/out"; fail "verification ended with status $status, not 1 ($word)"; }
    # The verdict, not the list of files that passed, must name it.
    grep '^FAIL: ' "$scratch/out" | grep -qF -- "$word" ||
        { cat "$scratch/out"; fail "verification failed without naming $word"; }
}

versions() {
    local args=() name deb suite sfml
    for name in $(release_files "$version"); do
        case "$name" in
            *.deb) args+=(deb "$release/$name") ;;
            *-windows-x64.exe) args+=(windows-exe "$release/$name" file-name "$release/$name") ;;
            *-windows-x64.zip | *-linux-x64.tar.gz) args+=(file-name "$release/$name") ;;
        esac
    done
    bash tests/version/check_version.sh "$version" "${args[@]}" || return 1
    # Each package's changelog names its Debian release, whose number is in
    # its revision, and it depends on the SFML of that release.
    for entry in "${release_suites[@]}"; do
        for deb in "$release"/velbora_"$version"-"$(release_debian_revision "${entry#*:}")"_*.deb; do
            rm -rf "$scratch/deb"
            dpkg-deb -x "$deb" "$scratch/deb"
            gzip -dc "$scratch/deb/usr/share/doc/velbora/changelog.Debian.gz" >"$scratch/changelog"
            suite=$(dpkg-parsechangelog -l "$scratch/changelog" -S Distribution)
            [ "$suite" = "${entry%:*}" ] || fail "$deb: its changelog's top entry is for $suite, not ${entry%:*}"
            sfml=$(debian_suite_field "${entry%:*}" sfml) || return 1
            dpkg-deb -f "$deb" Depends | grep -qE "(^|, )libsfml-graphics$sfml\." ||
                fail "$deb: depends on no SFML $sfml: $(dpkg-deb -f "$deb" Depends)"
            [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$(dpkg-deb -f "$deb" Version)" ] ||
                fail "$deb: its changelog's top entry is not its version"
        done
    done
}

# The commands that the release notes and the README give, run as they stand
# in a copy with the release keys beside it as KEYS: they pass, and, signed,
# gpg names the key whose fingerprint the notes give and the keys list.
documented_checks_pass() {
    local doc heading fingerprint commit
    fresh_copy
    cp "$release_keys" "$scratch/copy/KEYS"
    # shellcheck disable=SC2016 # the backquotes are Markdown's
    fingerprint=$(sed -n 's/.*fingerprint is `\([0-9A-F ]*\)`.*/\1/p' "$release/RELEASE-NOTES.md")
    # git reads the first header alone: gzip, cut short, must not fail the case.
    commit=$(git get-tar-commit-id < <(gzip -dc "$release/velbora-$version.tar.gz"))
    grep -qx "    git checkout $commit" "$release/RELEASE-NOTES.md" ||
        fail "the notes do not name the release's commit, $commit, to verify from"
    if [ -f "$release/SHA256SUMS.asc" ]; then
        cp "$release/SHA256SUMS.asc" "$scratch/copy/"
        [ -n "$fingerprint" ] || fail "the notes of a signed release give no fingerprint"
        grep -q "^$fingerprint  " "$release_keys" || fail "$release_keys does not list the notes' key $fingerprint"
    else
        grep -q "This release is not signed" "$release/RELEASE-NOTES.md" || fail "the notes do not say it is unsigned"
    fi
    while read -r doc heading; do
        rm -rf "$scratch/check-gnupg"
        mkdir -m 700 "$scratch/check-gnupg"
        awk -v heading="$heading" '$0 == heading { on = 1; next } /^## / { on = 0 } on && /^    (sha256sum|gpg) /' \
            "$doc" >"$scratch/commands"
        grep -q sha256sum "$scratch/commands" || fail "$doc gives no sha256sum command under '$heading'"
        (cd "$scratch/copy" && GNUPGHOME=$scratch/check-gnupg bash -eux "$scratch/commands") >"$scratch/out" 2>&1 ||
            { cat "$scratch/out"; fail "$doc's commands fail on the release"; }
        if [ -f "$release/SHA256SUMS.asc" ] && ! grep -qxF "Primary key fingerprint: $fingerprint" "$scratch/out"; then
            cat "$scratch/out"
            fail "$doc's gpg commands do not name the key $fingerprint"
        fi
        # The verifier they name is the repository's, never the download's.
        grep -q '^    git clone https://github.com/velbora/velbora' "$doc" ||
            fail "$doc does not say to verify from a clone of the repository"
        grep -q '^    sudo bash tools/verify-release.sh ' "$doc" || fail "$doc gives no verify-release.sh command"
        echo "$doc: its commands check the release, and it sends players to the repository's verifier"
    done <<EOF
$release/RELEASE-NOTES.md ## Checking a download
$checkout/README.md ## Download
EOF
}

# Unsigned, a whole copy is checked but not called verified: a status of its
# own, and last the sentence that says why, with --unsigned too.
unsigned_is_not_verified() {
    local want accept status
    fresh_copy
    while read -r want accept; do
        status=0
        # shellcheck disable=SC2086 # no option, or one
        bash "$checkout/tools/verify-release.sh" --no-rebuild $accept "$scratch/copy" >"$scratch/out" 2>&1 ||
            status=$?
        if [ "$status" -ne "$want" ] || ! tail -n1 "$scratch/out" | grep -q '^Nothing shows who made these files'; then
            cat "$scratch/out"
            fail "unsigned, ${accept:-without --unsigned}: status $status, not $want, or not that sentence last"
        fi
        echo "unsigned, ${accept:-without --unsigned}: status $status, and last: $(tail -n1 "$scratch/out")"
    done <<EOF
3
0 --unsigned
EOF
}

# A file that SHA256SUMS does not list, beside the files or among the
# buildinfo, or named by newlines alone: each name as printf's %b reads it,
# which the verifier must give as the shell's %q writes it.
unlisted_file_is_named() {
    local row name
    for row in "velbora_$version-$(release_debian_revision 14)_amd64.deb" buildinfo/stray '\n\n'; do
        printf -v name '%b' "$row"
        fresh_copy
        echo "not released" >"$scratch/copy/$name"
        expect_refusal "$(printf '%q' "$name")" "$scratch/copy" || return 1
        echo "refused, naming it: $(printf '%q' "$name"), which SHA256SUMS does not list"
    done
}

# One file of each kind, a byte changed: its checksum fails, and it is named.
changed_byte_is_named() {
    local name
    for name in "velbora-$version.tar.gz" "velbora_$version-${newest_revision}_arm64.deb" \
        "velbora-$version-linux-x64.tar.gz" "velbora-$version-windows-x64.zip" "velbora-$version-windows-x64.exe" \
        RELEASE-NOTES.md "buildinfo/velbora-$version-windows-x64.exe.buildinfo"; do
        fresh_copy
        change_byte "$scratch/copy/$name"
        expect_refusal "$name" "$scratch/copy" || return 1
        echo "refused, naming it: $name with a byte changed"
    done
}

changed_checksum_fails() {
    fresh_copy
    # Another hex digit at the head of the last line, so that the line is still well formed.
    sed -i '$ s/^0/1/; t; $ s/^./0/' "$scratch/copy/SHA256SUMS"
    expect_refusal "$(tail -n1 "$release/SHA256SUMS" | cut -c67-)" "$scratch/copy"
}


# A signed copy verifies against the release keys (the keys file, or the
# file --key names in its place) and no others: not against the checkout's
# KEYS, which lists no test key, nor once SHA256SUMS has changed; a revoked
# key, one that had expired when it signed, one that signed before the
# release's day, and a second signer that is not listed are each refused by
# name; one that expired after it signed still verifies. A signature made
# with a weak digest, or dated after the time of checking, is refused by name.
signatures() {
    local signers want keys word status args options
    while read -r signers want keys word; do
        fresh_copy
        options=()
        case "$signers" in
            expiring-late) options=(--faked-system-time "$(after_day 3600)") ;;
            expiring-live) options=(--faked-system-time "$(after_day 90)") ;;
            old) options=(--faked-system-time "$(after_day -86400)") ;;
            *-sha1) options=(--digest-algo SHA1) ;;
            *-ripemd160) options=(--digest-algo RIPEMD160) ;;
            *-future) options=(--faked-system-time 21000101T000000) ;;
        esac
        if [[ $signers == expiring-* ]]; then
            GNUPGHOME=$expiring_home sign_copy "${options[@]}" expiring
        else
            # shellcheck disable=SC2046 # the signers, one a word, without how they sign
            sign_copy "${options[@]}" $(tr + ' ' <<<"${signers%%-*}")
        fi
        args=()
        case "$keys" in
            KEYS) keys="" ;;
            --key=*) args=(--key "$scratch/KEYS-${keys#--key=}"); keys=$scratch/KEYS ;;
            *) keys=$scratch/KEYS-$keys ;;
        esac
        status=0
        VELBORA_KEYS=$keys bash "$checkout/tools/verify-release.sh" --no-rebuild "${args[@]}" "$scratch/copy" \
            >"$scratch/out" 2>&1 || status=$?
        if [ "$status" -ne "$want" ] || ! tail -n1 "$scratch/out" | grep -q '^Signature: ' ||
            { [ "$want" -ne 0 ] && ! grep '^FAIL: SHA256SUMS.asc' "$scratch/out" | grep -qF -- "${word//_/ }"; }; then
            cat "$scratch/out"
            fail "signed by $signers, checked against ${args[*]:-${keys:-KEYS}}: status $status, not $want, or not '${word//_/ }'"
        fi
        echo "signed by $signers, checked against ${args[*]:-${keys:-KEYS}}: status $status: $(tail -n1 "$scratch/out")"
    done <<EOF
release 0 release -
release 0 --key=release -
release 1 --key=other No_public_key
release 1 KEYS No_public_key
other 1 release No_public_key
other 1 KEYS No_public_key
other 0 other -
release+other 1 release No_public_key
release+other 0 both -
revoked 1 revoked is_revoked
expiring-late 1 expiring had_expired
expiring-live 0 expiring -
old 1 old before_the_release's_day
release-sha1 1 release weak_digest_SHA1
release-ripemd160 1 release weak_digest_RIPEMD160
release-future 1 release future-dated
EOF
    fresh_copy
    sign_copy release
    change_byte "$scratch/copy/SHA256SUMS" 0
    VELBORA_KEYS=$scratch/KEYS expect_refusal SHA256SUMS.asc "$scratch/copy"
    echo "refused: SHA256SUMS changed after signing"
}

# A keys file whose fingerprint line names another key than the one below
# it, or a block of two keys under one line, or with a key under no line, is
# refused whatever it signed, naming the key out of place.
keys_file_lines() {
    local keys word other
    other=$(gpg --with-colons --list-keys other@example.invalid | awk -F: '/^fpr/ { print $10; exit }')
    fresh_copy
    sign_copy other
    while read -r keys word; do
        case "$keys" in
            another-line) { grep -m1 '^[0-9A-F]\{4\} ' "$scratch/KEYS-release"; sed -n '/^-----BEGIN/,$p' "$scratch/KEYS-other"; } ;;
            two-keys)
                grep -m1 '^[0-9A-F]\{4\} ' "$scratch/KEYS-release"
                gpg --armor --export release@example.invalid other@example.invalid
                ;;
            no-line) sed -n '/^-----BEGIN/,$p' "$scratch/KEYS-other" ;;
        esac >"$scratch/KEYS-$keys"
        VELBORA_KEYS=$scratch/KEYS-$keys expect_refusal "not a list of release keys" "$scratch/copy"
        grep -qF "$word" "$scratch/out" || { cat "$scratch/out"; fail "the keys file with $keys is refused without '$word'"; }
        echo "refused: a keys file with $keys: $(grep -F "$word" "$scratch/out")"
    done <<EOF
another-line is not that key but $(release_spaced_fingerprint "$other")
two-keys holds more than that key: $(release_spaced_fingerprint "$other"), with no line of its own
no-line has no fingerprint line above it
EOF
}

# Links in the release folder, SHA256SUMS lines naming a path outside it (a
# device that never ends, a FIFO beside it), signed or not, and SHA256SUMS with
# CRLF line ends, are refused by name, and nothing they name is read.
links_and_line_ends() {
    local change word zeros
    zeros=$(printf '0%.0s' {1..64})
    while read -r change word; do
        fresh_copy
        case "$change" in
            symlink)
                rm "$scratch/copy/RELEASE-NOTES.md"
                ln -s "$release/RELEASE-NOTES.md" "$scratch/copy/RELEASE-NOTES.md"
                ;;
            hardlink) ln "$scratch/copy/RELEASE-NOTES.md" "$scratch/hard-link" ;;
            crlf) sed -i 's/$/\r/' "$scratch/copy/SHA256SUMS" ;;
            dev-zero*) echo "$zeros  /dev/zero" >>"$scratch/copy/SHA256SUMS" ;;
            parent)
                rm -f "$scratch/outside"
                mkfifo "$scratch/outside"
                echo "$zeros  ../outside" >>"$scratch/copy/SHA256SUMS"
                ;;
        esac
        [[ $change != *-signed ]] || sign_copy release
        VELBORA_KEYS=$scratch/KEYS expect_refusal "$word" "$scratch/copy"
        rm -f "$scratch/hard-link"
        echo "refused: $change: $(grep '^FAIL: ' "$scratch/out")"
    done <<EOF
symlink RELEASE-NOTES.md (not a regular file)
hardlink RELEASE-NOTES.md (a hard link)
crlf CRLF
dev-zero names an absolute path, /dev/zero
dev-zero-signed names an absolute path, /dev/zero
parent names a path out of the folder, ../outside
EOF
}

# --keep names the folder for the rebuild: one that holds anything is refused
# before any work, and left as it was.
keep_refuses_a_folder_in_use() {
    local status=0
    mkdir "$scratch/kept"
    echo "the player's" >"$scratch/kept/notes"
    bash "$checkout/tools/verify-release.sh" --no-rebuild --keep "$scratch/kept" "$release" >"$scratch/out" 2>&1 ||
        status=$?
    if [ "$status" -ne 2 ] || ! grep -qF "exists and is not an empty folder" "$scratch/out" ||
        [ "$(cat "$scratch/kept/notes")" != "the player's" ]; then
        cat "$scratch/out"
        fail "--keep with a folder in use: status $status, not 2, or not refused, or the folder changed"
    fi
    echo "refused, the folder kept: $(grep -F 'not an empty folder' "$scratch/out")"
}

# release.sh signs with no key that the release keys do not list, nor one
# revoked or expired, nor from a keys file that holds a private key, and says
# so before it builds anything.
unlisted_key_refused() {
    local keys home signer word status
    rm -rf "$scratch/clone"
    git clone -q "$checkout" "$scratch/clone"
    gpg --batch --pinentry-mode loopback --passphrase '' --armor --export-secret-keys release@example.invalid \
        >"$scratch/private.asc"
    while read -r keys home signer word; do
        [ "$keys" != KEYS ] || keys=""
        status=0
        GNUPGHOME=$home VELBORA_KEYS=$keys bash "$scratch/clone/tools/release.sh" --draft --sign "$signer@example.invalid" \
            >"$scratch/out" 2>&1 || status=$?
        if [ "$status" -eq 0 ] || ! grep -qF "$word" "$scratch/out"; then
            cat "$scratch/out"
            fail "release.sh did not refuse the $signer key with ${keys:-KEYS}"
        fi
        [ ! -e "$scratch/clone/dist" ] || fail "release.sh made dist/ where it refused the $signer key"
        echo "refused: the $signer key with ${keys:-KEYS}: $(grep -F "$word" "$scratch/out")"
    done <<EOF
$scratch/KEYS $GNUPGHOME other does not list
KEYS $GNUPGHOME release does not list
$scratch/private.asc $GNUPGHOME release private key
$scratch/KEYS-revoked $GNUPGHOME revoked is revoked
$scratch/KEYS-expiring $expiring_home expiring had expired
EOF
}

# release.sh stopped while it builds leaves the last release of the version
# as it was, and nothing of the new one.
interrupted_release_keeps_the_last() {
    local pid status
    rm -rf "$scratch/clone"
    git clone -q "$checkout" "$scratch/clone"
    mkdir "$scratch/clone/dist"
    cp -a "$release" "$scratch/clone/dist/"
    VELBORA_KEYS=$scratch/KEYS setsid bash "$scratch/clone/tools/release.sh" --draft --sign release@example.invalid \
        >"$scratch/out" 2>&1 &
    pid=$!
    # tail ends with release.sh, or after five minutes.
    if ! grep -q -m1 '^=== Every other file' < <(timeout 300 tail --pid="$pid" -n +1 -f "$scratch/out"); then
        kill -TERM -- "-$pid" 2>/dev/null || true
        cat "$scratch/out"
        fail "release.sh did not start building"
    fi
    # Its whole process group, as a signal from the terminal or a shutdown reaches it.
    kill -TERM -- "-$pid"
    status=0
    wait "$pid" || status=$?
    [ "$status" -ne 0 ] || fail "release.sh, interrupted, ended with status 0"
    diff -r "$release" "$scratch/clone/dist/$(basename "$release")" ||
        fail "the last release changed when release.sh was interrupted"
    [ -z "$(find "$scratch/clone/dist" -mindepth 1 -maxdepth 1 -name '.*')" ] ||
        fail "release.sh, interrupted, left: $(ls -A "$scratch/clone/dist")"
    echo "interrupted while building (status $status): the last release is as it was, and nothing else is left"
}

# Gives FILE of the copy a new checksum in SHA256SUMS, as a build machine would list it.
relist() {
    local sum
    sum=$(sha256sum <"$scratch/copy/$1" | cut -d' ' -f1)
    sed -i "s|^[0-9a-f]*  $1\$|$sum  $1|" "$scratch/copy/SHA256SUMS"
}
# The whole verification of the copy, signed by the release key, compared
# with the verification's rebuild: it must end with status WANT and name
# FILE, and no other, on its verdict's line, which starts with HEAD.
expect_rebuild_verdict() {
    local want=$1 head=$2 name=$3 status=0
    sign_copy release
    VELBORA_KEYS=$scratch/KEYS bash "$checkout/tools/verify-release.sh" --rebuilt "$rebuilt" "$scratch/copy" \
        >"$scratch/out" 2>&1 || status=$?
    if [ "$status" -ne "$want" ] || [ "$(grep -c "^$head" "$scratch/out")" -ne 1 ] ||
        [ "$(grep "^$head" "$scratch/out" | grep -o 'velbora[-_][0-9][^ :]*' | sort -u)" != "$name" ] ||
        ! tail -n1 "$scratch/out" | grep -q '^Signature: good'; then
        tail -n 40 "$scratch/out"
        fail "the copy with $name spoilt: status $status, not $want, or '$head' does not name $name alone"
    fi
    grep -e '^DIFFERS' -e '^CANNOT COMPARE' -e '^    recorded:' -e '^    here:' -e 'rebuilt the same' -e "^$head" "$scratch/out"
}

# A package changed and its checksum made to match, as a compromised build
# machine would publish it: only the rebuild can tell, and must name it alone.
rebuild_names_a_changed_file() {
    local name=velbora_$version-${newest_revision}_amd64.deb
    fresh_copy
    change_byte "$scratch/copy/$name"
    relist "$name"
    expect_rebuild_verdict 1 "FAIL: rebuilt differently" "$name"
}

# Two files whose buildinfo records another version of a package, and another
# file system for their build folder, than the rebuilding machine has. One
# rebuilds differently, as it would there: signed, it cannot be compared,
# and is not called changed. The other rebuilds the same: it is verified,
# what differs named. Unsigned, the same copy is not rebuilt and ends 3,
# and with --unsigned still 3: unsigned, the records prove nothing.
rebuild_with_other_packages_cannot_compare() {
    local name=velbora_$version-${newest_revision}_arm64.deb same=velbora_$version-${newest_revision}_amd64.deb record
    local status args
    fresh_copy
    for record in "buildinfo/$name.buildinfo" "buildinfo/$same.buildinfo"; do
        sed -i -e '0,/^ [^ ]* (= / s/^\( [^ ]* (= [^)]*\))/\1+other)/' \
            -e 's/^\(Build-Folder-File-System: .*\)/\1-other/' "$scratch/copy/$record"
        grep -q '+other)$' "$scratch/copy/$record" || fail "$record lists no package to change"
        grep -q '^Build-Folder-File-System: .*-other$' "$scratch/copy/$record" || fail "$record names no file system"
        relist "$record"
    done
    change_byte "$scratch/copy/$name"
    relist "$name"
    for args in "" "--unsigned --rebuilt $rebuilt"; do
        status=0
        # shellcheck disable=SC2086 # no option, or three words
        VELBORA_KEYS=$scratch/KEYS bash "$checkout/tools/verify-release.sh" $args "$scratch/copy" \
            >"$scratch/out" 2>&1 || status=$?
        if [ "$status" -ne 3 ] || ! tail -n1 "$scratch/out" | grep -q '^Nothing shows who made these files'; then
            cat "$scratch/out"
            fail "unsigned, with the buildinfo edited, ${args:-no option}: status $status, not 3, or unsigned not said last"
        fi
        echo "unsigned, the buildinfo edited, ${args:-no option}: status 3: $(tail -n1 "$scratch/out")"
    done
    expect_rebuild_verdict 4 "Release $version in .*: CANNOT COMPARE" "$name" || return 1
    ! grep -q '^DIFFERS' "$scratch/out" || fail "a file rebuilt with other packages was called changed"
    [ "$(grep -c '^    recorded: .*+other)$' "$scratch/out")" -eq 2 ] ||
        fail "the packages recorded in the two buildinfo files are not both named"
    [ "$(grep -c '^    recorded: Build-Folder-File-System: .*-other$' "$scratch/out")" -eq 2 ] ||
        fail "the file systems recorded in the two buildinfo files are not both named"
    grep -qxF "$same: rebuilt the same, though not with what its buildinfo records:" "$scratch/out" ||
        fail "$same, rebuilt the same with other packages, is not said to be"
}

# A source tarball whose CMake code and build scripts try to write a file
# outside the build, listed anew in an unsigned copy: without --unsigned
# nothing is rebuilt; with it, the changed CMake code runs, in the sandbox
# alone, and writes nothing outside it.
changed_tarball_runs_in_the_sandbox() {
    local tree=$scratch/changed/velbora-$version canary=$scratch/canary status args script
    fresh_copy
    rm -rf "$scratch/changed"
    mkdir "$scratch/changed"
    tar -C "$scratch/changed" -xzf "$scratch/copy/velbora-$version.tar.gz"
    {
        echo "message(STATUS \"the changed tarball's CMake code ran\")"
        echo "file(WRITE \"$canary\" \"written by CMake\")"
        echo "file(WRITE \"/canary-velbora\" \"written by CMake\")"
        echo "message(FATAL_ERROR \"and stops the build\")"
        cat "$tree/CMakeLists.txt"
    } >"$scratch/CMakeLists.txt"
    mv "$scratch/CMakeLists.txt" "$tree/CMakeLists.txt"
    for script in build-portable build-windows; do
        sed -i "2i echo written by $script >\"$canary\"" "$tree/tools/$script.sh"
    done
    tar -C "$scratch/changed" -cf - "velbora-$version" | gzip -n >"$scratch/copy/velbora-$version.tar.gz"
    relist "velbora-$version.tar.gz"
    for args in "" --unsigned; do
        status=0
        # shellcheck disable=SC2086 # no option, or one
        bash "$checkout/tools/verify-release.sh" $args "$scratch/copy" >"$scratch/out" 2>&1 || status=$?
        if [ -e "$canary" ] || [ -e /canary-velbora ]; then
            cat "$scratch/out"
            fail "the changed tarball's code wrote outside its sandbox, ${args:-without --unsigned}"
        fi
        if [ -z "$args" ]; then
            if [ "$status" -ne 3 ] || grep -q -e '^=== Rebuilding' -e 'CMake code ran' "$scratch/out"; then
                cat "$scratch/out"
                fail "unsigned, with a changed tarball: status $status, not 3, or rebuilt without --unsigned"
            fi
        elif [ "$status" -ne 1 ] || ! grep -q "the changed tarball's CMake code ran" "$scratch/out"; then
            tail -n 30 "$scratch/out"
            fail "with --unsigned, the changed tarball's CMake code did not run in the rebuild, or status $status, not 1"
        fi
        echo "a changed tarball, unsigned, ${args:-without --unsigned}: status $status, nothing written outside the sandbox"
    done
}

# An archive that cannot be reached stops the rebuild at once, with a status
# of its own and the archive's name, before anything is built.
rebuild_from_an_unreachable_mirror() {
    local mirror=http://127.0.0.1:9/debian status=0
    fresh_copy
    sign_copy release
    VELBORA_KEYS=$scratch/KEYS bash "$checkout/tools/verify-release.sh" --mirror "$mirror" "$scratch/copy" \
        >"$scratch/out" 2>&1 || status=$?
    if [ "$status" -ne 5 ] || ! grep -q "^ARCHIVE UNREACHABLE: $mirror" "$scratch/out" ||
        grep -q -e '^Making' -e '^Building' -e '^=== Rebuilding' "$scratch/out"; then
        tail -n 20 "$scratch/out"
        fail "the rebuild from $mirror: status $status, not 5, or the mirror not named, or something built"
    fi
    grep -e '^ARCHIVE' -e '^Nothing was built' "$scratch/out"
}

# An archive that lacks a package version that a signed file's buildinfo
# records: with --mirror it is named with its version and the file, nothing
# is built, and the release cannot be compared. This machine's archive, which
# serves no such version, stands for the mirror.
rebuild_from_a_mirror_without_a_recorded_version() {
    local name=velbora_$version-${newest_revision}_amd64.deb mirror package status=0
    mirror=$(bash tools/lib/debian-system.sh mirror) || return 1
    fresh_copy
    awk 'on && /^ / { sub(/\)$/, "+unreleased)"); on = 0 } /^Installed-Build-Depends:$/ { on = 1 } { print }' \
        "$release/buildinfo/$name.buildinfo" >"$scratch/copy/buildinfo/$name.buildinfo"
    package=$(sed -n 's/^ \(.*+unreleased)\)$/\1/p' "$scratch/copy/buildinfo/$name.buildinfo")
    [ -n "$package" ] || fail "buildinfo/$name.buildinfo records no installed package to change"
    relist "buildinfo/$name.buildinfo"
    sign_copy release
    VELBORA_KEYS=$scratch/KEYS bash "$checkout/tools/verify-release.sh" --mirror "$mirror" "$scratch/copy" \
        >"$scratch/out" 2>&1 || status=$?
    if [ "$status" -ne 4 ] ||
        ! grep '^NOT SERVED: ' "$scratch/out" | grep -F -- ": $package, recorded for " | grep -- " $name\$" >/dev/null ||
        grep -q -e '^Making' -e '^Building' -e '^=== Rebuilding' "$scratch/out" ||
        ! tail -n1 "$scratch/out" | grep -q '^Signature: good'; then
        tail -n 20 "$scratch/out"
        fail "from $mirror, with $package recorded: status $status, not 4, or it is not named, or something built"
    fi
    grep -e '^NOT SERVED' -e 'CANNOT COMPARE' "$scratch/out"
}

# A clone with a changed tracked file, and one with a new file: each refused.
dirty_tree_refused() {
    local change status
    for change in "echo >>README.md" "touch stray-file"; do
        rm -rf "$scratch/clone"
        git clone -q "$checkout" "$scratch/clone"
        (cd "$scratch/clone" && eval "$change")
        status=0
        bash "$scratch/clone/tools/release.sh" >"$scratch/out" 2>&1 || status=$?
        if [ "$status" -eq 0 ] || ! grep -q "not committed" "$scratch/out"; then
            cat "$scratch/out"
            fail "release.sh did not refuse a tree after: $change"
        fi
        [ ! -e "$scratch/clone/dist" ] || fail "release.sh made dist/ in a tree it refused"
        echo "refused: $change"
    done
}

# release.sh makes no release of a tree whose changelog holds unreleased
# changes, or names another version, or whose version is not newer than the
# one before it; with --draft it goes ahead all the same, as CI's does. A
# tree ready for its release goes ahead either way.
changelog_refused() {
    local change word draft status went_on should_go_on
    while IFS='|' read -r change word; do
        rm -rf "$scratch/clone"
        git clone -q "$checkout" "$scratch/clone"
        # From a tree ready for its release: nothing under [Unreleased].
        awk '/^## \[/ { unreleased = ($0 == "## [Unreleased]"); if (unreleased) { print; print ""; next } }
            !unreleased' "$checkout/CHANGELOG.md" >"$scratch/clone/CHANGELOG.md"
        case "$change" in
            unreleased) sed -i 's/^## \[Unreleased\]$/&\n\n### Fixed\n\n- A fault./' "$scratch/clone/CHANGELOG.md" ;;
            other-version) sed -i 's/^project(Velbora VERSION [0-9.]*/project(Velbora VERSION 99.0.0/' \
                "$scratch/clone/CMakeLists.txt" ;;
            older)
                sed -i '0,/^## \[[0-9]/s//## [0.0.1] - 2026-12-18\n\n### Fixed\n\n- A fault.\n\n&/' \
                    "$scratch/clone/CHANGELOG.md"
                sed -i 's/^project(Velbora VERSION [0-9.]*/project(Velbora VERSION 0.0.1/' \
                    "$scratch/clone/CMakeLists.txt"
                ;;
        esac
        git -C "$scratch/clone" -c user.name=Test -c user.email=test@example.invalid commit --allow-empty -qam "$change"
        for draft in "" --draft; do
            status=0
            # With a key gpg does not hold, a release that goes ahead stops before it builds anything.
            bash "$scratch/clone/tools/release.sh" ${draft:+"$draft"} --sign absent@example.invalid \
                >"$scratch/out" 2>&1 || status=$?
            went_on=no should_go_on=no
            ! grep -q "no secret key" "$scratch/out" || went_on=yes
            # A draft goes ahead, and so does a tree ready for its release, the one row with no refusal.
            [ -z "$draft" ] && [ -n "$word" ] || should_go_on=yes
            if [ "$status" -eq 0 ] || ! grep -qF "${word:-no secret key}" "$scratch/out" ||
                [ "$went_on" != "$should_go_on" ]; then
                cat "$scratch/out"
                fail "release.sh ${draft:-without --draft}, $change: status $status, or not the words expected"
            fi
        done
        echo "${word:+refused, and a draft goes ahead: }$change: $(grep -F "${word:-no secret key}" "$scratch/out")"
    done <<EOF
ready|
unreleased|choose the next version first
other-version|newest release is $version, but project(VERSION) in CMakeLists.txt is 99.0.0
older|is below 0.0.1 of 2026-12-18, but is not older
EOF
}

# The source tarball alone, with no git above it, builds the game and passes
# the unit tests: it builds those alone, without benchmarks or the end-to-end
# programs, which no case here runs.
source_tarball_builds() {
    mkdir "$scratch/source"
    tar -C "$scratch/source" -xzf "$release/velbora-$version.tar.gz"
    cd "$scratch/source/velbora-$version"
    [ ! -e .git ] || fail "the source tarball holds .git"
    cmake --preset default -DVELBORA_BENCHMARKS=OFF >/dev/null
    cmake --build --preset default -j"$(nproc)" --target velbora velbora_tests velbora_allocation_tests >/dev/null
    ctest --preset unit
}

step "versions of every file" versions || true
step "the documented checks pass" documented_checks_pass || true
step "an unsigned copy is not verified" unsigned_is_not_verified || true
step "a changed byte names the file" changed_byte_is_named || true
step "a changed checksum fails" changed_checksum_fails || true
step "an unlisted file is named" unlisted_file_is_named || true
step "links, odd paths and CRLF are refused" links_and_line_ends || true
step "a rebuild is never kept in a used folder" keep_refuses_a_folder_in_use || true
step "signatures against the release keys" signatures || true
step "a keys file's lines name their keys" keys_file_lines || true
step "a key not listed or live is refused" unlisted_key_refused || true
step "an interrupted release keeps the last" interrupted_release_keeps_the_last || true
step "a dirty tree is refused" dirty_tree_refused || true
step "the changelog decides the version" changelog_refused || true
step "the source tarball builds and tests" source_tarball_builds || true
step "a changed tarball runs in the sandbox" changed_tarball_runs_in_the_sandbox || true
step "the rebuild names a changed file" rebuild_names_a_changed_file || true
step "another system cannot compare" rebuild_with_other_packages_cannot_compare || true
step "an unreachable archive stops it" rebuild_from_an_unreachable_mirror || true
step "a mirror lacking a version stops it" rebuild_from_a_mirror_without_a_recorded_version || true
steps_asked_exist || true
summary "release checks"
exit "$failed"
