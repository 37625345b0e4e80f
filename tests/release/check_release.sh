#!/usr/bin/env bash
# Checks a release folder that tools/release.sh made, on a copy in a scratch
# folder: each file's version; that a changed byte in any kind of file, or in
# SHA256SUMS, and a signature by another key each fail verification, naming
# what failed; that release.sh refuses a tree with uncommitted changes; and
# that the source tarball, where there is no git, builds the game and passes
# the unit tests; that a file changed along with its checksum fails the
# rebuild. Needs root, for the rebuild.
# Usage: check_release.sh RELEASE_DIR, from the checkout's top folder.
set -euo pipefail
release=$(realpath "${1:?usage: $0 RELEASE_DIR}")
source tools/lib/common.sh
source tools/lib/release.sh
checkout=$PWD
scratch=$(mktemp -d /var/tmp/velbora-check-release.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
use_scratch_home "$scratch/home"
export GNUPGHOME=$scratch/gnupg
mkdir -m 700 "$GNUPGHOME"

version=$(release_version_listed "$release/SHA256SUMS")
[ -n "$version" ] || fail "$release/SHA256SUMS lists no source tarball"
# The newest Debian release's packages stand for all in the cases that spoil one.
newest_revision=$(release_debian_revision "${release_suites[-1]#*:}")

# A fresh copy of the release, unsigned: each case spoils its own.
fresh_copy() {
    rm -rf "$scratch/copy"
    mkdir "$scratch/copy"
    cp "$release/SHA256SUMS" "$scratch/copy/"
    release_files "$version" | while read -r name; do cp "$release/$name" "$scratch/copy/"; done
}
# Flips the bits of one byte of FILE, at OFFSET or in its middle.
change_byte() {
    local file=$1 offset=${2:-$(($(stat -c %s "$1") / 2))} byte
    byte=$(od -An -tu1 -j "$offset" -N1 "$file" | tr -d ' ')
    # shellcheck disable=SC2059 # the byte's octal escape is the format
    printf "\\$(printf '%03o' $((byte ^ 255)))" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}
# Runs verify-release.sh --no-rebuild, which must fail and say WORD.
expect_refusal() {
    local word=$1 status=0
    shift
    bash "$checkout/tools/verify-release.sh" --no-rebuild "$@" >"$scratch/out" 2>&1 || status=$?
    [ "$status" -ne 0 ] || { cat "$scratch/out"; fail "verification passed where it must fail ($word)"; }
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

intact_copy_verifies() {
    fresh_copy
    bash "$checkout/tools/verify-release.sh" --no-rebuild "$scratch/copy"
}

# One file of each kind, a byte changed: its checksum fails, and it is named.
changed_byte_is_named() {
    local name
    for name in "velbora-$version.tar.gz" "velbora_$version-${newest_revision}_arm64.deb" \
        "velbora-$version-linux-x64.tar.gz" "velbora-$version-windows-x64.zip" "velbora-$version-windows-x64.exe"; do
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

# Signed by the release key the copy verifies against that key; signed by
# another, or changed after signing, it fails.
signatures() {
    local name
    for name in release other; do
        gpg --batch --passphrase '' --quick-gen-key "Velbora $name test key <$name@example.invalid>" ed25519 sign never \
            2>/dev/null
        gpg --batch --armor --export "$name@example.invalid" >"$scratch/$name.asc"
    done
    fresh_copy
    gpg --batch --local-user release@example.invalid --armor --detach-sign -o "$scratch/copy/SHA256SUMS.asc" \
        "$scratch/copy/SHA256SUMS"
    bash "$checkout/tools/verify-release.sh" --no-rebuild --key "$scratch/release.asc" "$scratch/copy" >/dev/null ||
        fail "a release signed by its key does not verify against it"
    expect_refusal "SHA256SUMS.asc" --key "$scratch/other.asc" "$scratch/copy"
    echo "refused: signed by the release key, checked against another"
    change_byte "$scratch/copy/SHA256SUMS" 0
    expect_refusal "SHA256SUMS.asc" --key "$scratch/release.asc" "$scratch/copy"
    echo "refused: SHA256SUMS changed after signing"
    fresh_copy
    gpg --batch --local-user other@example.invalid --armor --detach-sign -o "$scratch/copy/SHA256SUMS.asc" \
        "$scratch/copy/SHA256SUMS"
    expect_refusal "SHA256SUMS.asc" --key "$scratch/release.asc" "$scratch/copy"
    echo "refused: signed by another key"
}

# A package changed and its checksum made to match, as a compromised build
# machine would publish it: only the rebuild can tell, and must name it.
rebuild_names_a_changed_file() {
    local name sum status=0
    name=velbora_$version-${newest_revision}_amd64.deb
    fresh_copy
    change_byte "$scratch/copy/$name"
    sum=$(sha256sum <"$scratch/copy/$name" | cut -d' ' -f1)
    sed -i "s/^[0-9a-f]*  $name\$/$sum  $name/" "$scratch/copy/SHA256SUMS"
    bash "$checkout/tools/verify-release.sh" "$scratch/copy" >"$scratch/out" 2>&1 || status=$?
    if [ "$status" -eq 0 ] || ! grep '^FAIL: rebuilt differently' "$scratch/out" | grep -qF -- "$name"; then
        tail -n 30 "$scratch/out"
        fail "the rebuild did not refuse $name, changed with a matching checksum"
    fi
    grep -e '^DIFFERS' -e 'rebuilt the same' "$scratch/out"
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

step "versions of every file" versions
step "an intact copy verifies" intact_copy_verifies
step "a changed byte names the file" changed_byte_is_named
step "a changed checksum fails" changed_checksum_fails
step "signatures against one key" signatures
step "a dirty tree is refused" dirty_tree_refused
step "the source tarball builds and tests" source_tarball_builds
step "the rebuild names a changed file" rebuild_names_a_changed_file
summary "release checks"
exit "$failed"
