#!/usr/bin/env bash
# Checks a release folder that tools/release.sh made, on a copy in a scratch
# folder: each file's version; that the commands its notes and the README give
# check it; that an unsigned copy is not called verified; that a changed byte
# in any kind of file, or in SHA256SUMS, a file SHA256SUMS does not list, and
# a signature by a key that is not among the release keys each fail
# verification, naming what failed; that release.sh refuses a tree with
# uncommitted changes and a key that the release keys do not hold; that the
# source tarball, where there is no git, builds the game and passes the unit
# tests; that a file changed along with its checksum fails the rebuild, named
# alone, and that one whose buildinfo records other packages and another file
# system than the rebuild's is named as one that cannot be compared (and one
# rebuilt the same in spite of them is verified, naming them); and that
# --mirror makes the rebuild's systems from the archive it names. Needs
# root, for the rebuilds.
# Usage: check_release.sh RELEASE_DIR, from the checkout's top folder.
set -euo pipefail
release=$(realpath "${1:?usage: $0 RELEASE_DIR}")
source tools/lib/common.sh
source tools/lib/release.sh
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

# Two keys, and a keys file that lists the first alone, as KEYS would.
for name in release other; do
    gpg --batch --passphrase '' --quick-gen-key "Velbora $name test key <$name@example.invalid>" ed25519 sign never \
        2>/dev/null
    gpg --batch --armor --export "$name@example.invalid" >"$scratch/$name.asc"
done
bash tools/add-release-key.sh release@example.invalid "$scratch/KEYS" >/dev/null

# A fresh copy of the release, unsigned: each case spoils its own.
fresh_copy() {
    rm -rf "$scratch/copy"
    mkdir "$scratch/copy"
    cp "$release/SHA256SUMS" "$scratch/copy/"
    (cd "$release" && release_listed_files "$version" | xargs -d '\n' cp --parents -t "$scratch/copy")
}
sign_copy() {
    gpg --batch --local-user "$1@example.invalid" --armor --detach-sign -o "$scratch/copy/SHA256SUMS.asc" \
        "$scratch/copy/SHA256SUMS"
}
# Flips the bits of one byte of FILE, at OFFSET or in its middle.
change_byte() {
    local file=$1 offset=${2:-$(($(stat -c %s "$1") / 2))} byte
    byte=$(od -An -tu1 -j "$offset" -N1 "$file" | tr -d ' ')
    # shellcheck disable=SC2059 # the byte's octal escape is the format
    printf "\\$(printf '%03o' $((byte ^ 255)))" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
# Runs verify-release.sh --no-rebuild, which must fail as for a failed file and say WORD.
expect_refusal() {
    local word=$1 status=0
    shift
    bash "$checkout/tools/verify-release.sh" --no-rebuild "$@" >"$scratch/out" 2>&1 || status=$?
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
    local doc heading fingerprint
    fresh_copy
    cp "$release_keys" "$scratch/copy/KEYS"
    # shellcheck disable=SC2016 # the backquotes are Markdown's
    fingerprint=$(sed -n 's/.*fingerprint is `\([0-9A-F ]*\)`.*/\1/p' "$release/RELEASE-NOTES.md")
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
        echo "$doc: its commands check the release"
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

# A file that SHA256SUMS does not list, beside the files or among the buildinfo.
unlisted_file_is_named() {
    local name
    for name in "velbora_$version-$(release_debian_revision 14)_amd64.deb" buildinfo/stray; do
        fresh_copy
        echo "not released" >"$scratch/copy/$name"
        expect_refusal "$name" "$scratch/copy" || return 1
        echo "refused, naming it: $name, which SHA256SUMS does not list"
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
# KEYS, which lists neither test key, nor once SHA256SUMS has changed.
signatures() {
    local signer want keys status args
    while read -r signer want keys; do
        fresh_copy
        sign_copy "$signer"
        args=()
        case "$keys" in
            listed) keys=$scratch/KEYS ;;
            KEYS) keys="" ;;
            *) args=(--key "$scratch/$keys.asc"); keys=$scratch/KEYS ;;
        esac
        status=0
        VELBORA_KEYS=$keys bash "$checkout/tools/verify-release.sh" --no-rebuild "${args[@]}" "$scratch/copy" \
            >"$scratch/out" 2>&1 || status=$?
        if [ "$status" -ne "$want" ] || { [ "$want" -ne 0 ] && ! grep '^FAIL: ' "$scratch/out" | grep -qF SHA256SUMS.asc; }; then
            cat "$scratch/out"
            fail "signed by the $signer key, checked against ${args[*]:-${keys:-KEYS}}: status $status, not $want"
        fi
        echo "signed by the $signer key, checked against ${args[*]:-${keys:-KEYS}}: status $status"
    done <<EOF
release 0 listed
release 0 release
release 1 other
release 1 KEYS
other 1 listed
other 1 KEYS
other 0 other
EOF
    fresh_copy
    sign_copy release
    change_byte "$scratch/copy/SHA256SUMS" 0
    VELBORA_KEYS=$scratch/KEYS expect_refusal SHA256SUMS.asc "$scratch/copy"
    echo "refused: SHA256SUMS changed after signing"
}

# release.sh signs with no key that the release keys do not list, nor from a
# keys file that holds a private key, and says so before it builds anything.
unlisted_key_refused() {
    local keys signer word status
    rm -rf "$scratch/clone"
    git clone -q "$checkout" "$scratch/clone"
    gpg --batch --pinentry-mode loopback --passphrase '' --armor --export-secret-keys release@example.invalid \
        >"$scratch/private.asc"
    while read -r keys signer word; do
        [ "$keys" != KEYS ] || keys=""
        status=0
        VELBORA_KEYS=$keys bash "$scratch/clone/tools/release.sh" --sign "$signer@example.invalid" >"$scratch/out" 2>&1 ||
            status=$?
        if [ "$status" -eq 0 ] || ! grep -qF "$word" "$scratch/out"; then
            cat "$scratch/out"
            fail "release.sh did not refuse the $signer key with ${keys:-KEYS}"
        fi
        [ ! -e "$scratch/clone/dist" ] || fail "release.sh made dist/ where it refused the $signer key"
        echo "refused: the $signer key with ${keys:-KEYS}: $(grep -F "$word" "$scratch/out")"
    done <<EOF
$scratch/KEYS other does not list
KEYS release does not list
$scratch/private.asc release private key
EOF
}
# Gives FILE of the copy a new checksum in SHA256SUMS, as a build machine would list it.
relist() {
    local sum
    sum=$(sha256sum <"$scratch/copy/$1" | cut -d' ' -f1)
    sed -i "s|^[0-9a-f]*  $1\$|$sum  $1|" "$scratch/copy/SHA256SUMS"
}
# Runs the whole verification, rebuild included, on the copy: it must end with
# status WANT and name FILE, and no other, on its verdict's line, which starts with HEAD.
expect_rebuild_verdict() {
    local want=$1 head=$2 name=$3 status=0
    bash "$checkout/tools/verify-release.sh" "$scratch/copy" >"$scratch/out" 2>&1 || status=$?
    if [ "$status" -ne "$want" ] || [ "$(grep -c "^$head" "$scratch/out")" -ne 1 ] ||
        [ "$(grep "^$head" "$scratch/out" | grep -o 'velbora[-_][0-9][^ :]*' | sort -u)" != "$name" ]; then
        tail -n 40 "$scratch/out"
        fail "the rebuild of a copy with $name spoilt: status $status, not $want, or '$head' does not name $name alone"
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
# rebuilds differently, as it would there: it cannot be compared, and is not
# called changed. The other rebuilds the same: it is verified, what differs
# named.
rebuild_with_other_packages_cannot_compare() {
    local name=velbora_$version-${newest_revision}_arm64.deb same=velbora_$version-${newest_revision}_amd64.deb record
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
    expect_rebuild_verdict 4 "Release $version in .*: CANNOT COMPARE" "$name" || return 1
    ! grep -q '^DIFFERS' "$scratch/out" || fail "a file rebuilt with other packages was called changed"
    [ "$(grep -c '^    recorded: .*+other)$' "$scratch/out")" -eq 2 ] ||
        fail "the packages recorded in the two buildinfo files are not both named"
    [ "$(grep -c '^    recorded: Build-Folder-File-System: .*-other$' "$scratch/out")" -eq 2 ] ||
        fail "the file systems recorded in the two buildinfo files are not both named"
    grep -qxF "$same: rebuilt the same, though not with what its buildinfo records:" "$scratch/out" ||
        fail "$same, rebuilt the same with other packages, is not said to be"
}

# --mirror makes the rebuild's systems from that archive alone: one that
# cannot be reached fails the rebuild, naming it, and is never verified.
rebuild_from_another_mirror() {
    local mirror=http://127.0.0.1:9/debian status=0
    fresh_copy
    bash "$checkout/tools/verify-release.sh" --unsigned --mirror "$mirror" "$scratch/copy" >"$scratch/out" 2>&1 ||
        status=$?
    if [ "$status" -ne 1 ] || ! grep -q "^=== Rebuilding .* in systems from $mirror\$" "$scratch/out" ||
        ! grep -qF "from $mirror; has the archive" "$scratch/out"; then
        tail -n 20 "$scratch/out"
        fail "the rebuild from $mirror: status $status, not 1, or the mirror not named"
    fi
    grep -e '^===' -e "$mirror" "$scratch/out"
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

# The source tarball alone, with no git above it, builds and passes the unit tests.
source_tarball_builds() {
    mkdir "$scratch/source"
    tar -C "$scratch/source" -xzf "$release/velbora-$version.tar.gz"
    cd "$scratch/source/velbora-$version"
    [ ! -e .git ] || fail "the source tarball holds .git"
    cmake --preset default >/dev/null
    cmake --build --preset default -j"$(nproc)" >/dev/null
    ctest --preset unit
}

step "versions of every file" versions || true
step "the documented checks pass" documented_checks_pass || true
step "an unsigned copy is not verified" unsigned_is_not_verified || true
step "a changed byte names the file" changed_byte_is_named || true
step "a changed checksum fails" changed_checksum_fails || true
step "an unlisted file is named" unlisted_file_is_named || true
step "signatures against the release keys" signatures || true
step "a key not listed is refused" unlisted_key_refused || true
step "a dirty tree is refused" dirty_tree_refused || true
step "the source tarball builds and tests" source_tarball_builds || true
step "the rebuild names a changed file" rebuild_names_a_changed_file || true
step "another system cannot compare" rebuild_with_other_packages_cannot_compare || true
step "the rebuild uses --mirror" rebuild_from_another_mirror || true
summary "release checks"
exit "$failed"
