#!/usr/bin/env bash
# Checks a release folder that tools/release.sh made, trusting nothing in it:
# that it holds regular files alone; the signature of SHA256SUMS, against the
# keys in KEYS (or in the file VELBORA_KEYS names, or with --key in KEYFILE
# alone, each read as tools/lib/release.sh's release_read_keys reads KEYS):
# every signer must be listed, and live (not revoked, not expired) when it
# signed, on or after the release's day in its CHANGELOG.md and not after the
# time of checking, with a SHA-2 digest (SHA1, MD5 and RIPEMD160 are
# refused); that each line of SHA256SUMS names a file of the release in the
# folder (never an absolute path, nor one through ..), and that the folder
# holds nothing else, each name compared whole, whatever bytes it holds, all
# before any file it lists is opened; then each file's checksum. Only
# then, and only if signed (or with --unsigned), it rebuilds every file but
# the source tarball from that tarball, with this checkout's recipe (never
# the tarball's), the tarball's code running in sandboxes with no network,
# and compares each with SHA256SUMS byte for byte. Names each file that
# fails; with diffoscope installed, shows how the first rebuilt file
# differs. A rebuilt file that differs where this rebuild's packages, or its
# build folder's file system, are not those its buildinfo records cannot be
# compared: it is named with what differs, never called changed. One rebuilt
# the same is verified, whatever it was rebuilt with. The rebuild needs root;
# --no-rebuild skips it. --mirror URL makes every rebuild system from that
# Debian archive in place of this machine's: one of the release's day, such
# as snapshot.debian.org's, where the archive has moved on since. Each then
# holds exactly the packages, at the versions, that its file's buildinfo
# records as installed: where the archive lacks one, nothing is rebuilt,
# each such package named with its version, and it cannot compare (the
# arm64 sysroots and static libraries come from the archive as it stands,
# compared with their records as before). --keep DIR, a new or empty folder
# (one that holds anything is refused, status 2, and left as it was), keeps
# the rebuilt files in DIR/files and their buildinfo in DIR/buildinfo;
# --rebuilt DIR compares with such a kept rebuild of the same source tarball
# in place of rebuilding. The last line always says what the signature showed.
# Exit status, the worst first: 1 the signature is bad or refused, or a file
# or a line of SHA256SUMS failed (changed, missing, unexpected, a link, a
# path out of the folder), signed or not; 2 usage; 5 the Debian
# archive cannot be reached: nothing was rebuilt; 3 unsigned: nothing shows
# who made the files, nothing was rebuilt (with --unsigned: rebuilt, no file
# differs, but some could not be compared); 4 cannot compare: signed by a
# live listed key, every file checked, but some were rebuilt with other
# packages or on another file system, or --mirror's archive lacks a version
# a buildinfo records; 0 verified (unsigned, with --unsigned).
# Usage: [sudo] bash tools/verify-release.sh [--key KEYFILE] [--unsigned] [--no-rebuild] [--mirror URL]
#            [--keep DIR | --rebuilt DIR] DIR
set -euo pipefail
# A function that fails inside $(...) fails its caller too.
shopt -s inherit_errexit

usage() {
    echo "usage: $0 [--key KEYFILE] [--unsigned] [--no-rebuild] [--mirror URL] [--keep DIR | --rebuilt DIR] DIR" >&2
    exit 2
}
key="" rebuild=yes accept_unsigned=no keep="" rebuilt=""
while [ $# -gt 1 ]; do
    case "$1" in
        --key) key=$(realpath "${2:?}"); shift 2 ;;
        --unsigned) accept_unsigned=yes; shift ;;
        --no-rebuild) rebuild=no; shift ;;
        --mirror) export VELBORA_MIRROR=${2:?}; shift 2 ;;
        --keep) keep=$(realpath -m "${2:?}"); shift 2 ;;
        --rebuilt) rebuilt=$(realpath "${2:?}"); shift 2 ;;
        *) usage ;;
    esac
done
if [ $# -ne 1 ] || [ ! -d "$1" ] || { [ -n "$keep" ] && [ -n "$rebuilt" ]; }; then
    usage
fi
# A folder the player named may hold anything of theirs: it is never emptied.
if [ -n "$keep" ] && [ -e "$keep" ] && { [ ! -d "$keep" ] || [ -n "$(ls -A -- "$keep")" ]; }; then
    echo "$0: --keep $keep: it exists and is not an empty folder; name a new or empty one" >&2
    exit 2
fi
dir=$(realpath "$1")
[ -z "${VELBORA_KEYS:-}" ] || VELBORA_KEYS=$(realpath "$VELBORA_KEYS")
cd "$(dirname "$0")/.."
source tools/lib/common.sh
source tools/lib/release.sh
bash tools/lib/install-packages.sh release
scratch=$(mktemp -d /var/tmp/velbora-verify.XXXXXX)
# A name as the shell would write it: odd bytes escaped, so that each is seen.
shown() {
    printf '%q' "$1"
}
# The signature's verdict is the last line, whatever ended the check; a
# rebuild that stops, as any failed command stops it, fails as a file does.
signature="Signature: not checked: the release failed before it."
rebuilding=no
on_exit() {
    local status=$?
    rm -rf "$scratch"
    if [ "$status" -ne 0 ] && [ "$rebuilding" = yes ]; then
        echo "FAIL: the rebuild failed; see above" >&2
        status=1
    fi
    echo "$signature"
    exit "$status"
}
trap on_exit EXIT

echo "=== Files"
[ -f "$dir/SHA256SUMS" ] || fail "$dir holds no SHA256SUMS"
# NUL-separated, so that every byte of every name survives: a name made of
# newlines is seen and named. A link could make a listed name read a file of
# this machine, or of another release; a device or a FIFO could never end.
(cd "$dir" && find . -mindepth 1 \( -type f -links +1 -printf 'H %P\0' \) -o -printf '%y %P\0') >"$scratch/entries"
entries=() odd=()
while IFS= read -r -d '' entry; do
    case "${entry:0:1}" in
        d) entries+=("${entry:2}/") ;;
        f) entries+=("${entry:2}") ;;
        H) odd+=("$(shown "${entry:2}") (a hard link)") ;;
        *) odd+=("$(shown "${entry:2}") (not a regular file)") ;;
    esac
done <"$scratch/entries"
if [ ${#odd[@]} -ne 0 ]; then
    printf 'LINK: %s\n' "${odd[@]}"
    fail "the release folder holds links or special files: $(printf '%s; ' "${odd[@]}" | sed 's/; $//')"
fi
echo "regular files only"

echo "=== Signature"
keys=${key:-$(release_keys_file)}
release_read_keys "$keys" "$scratch/keys" || fail "$keys: not a list of release keys; see above"
signed=no signers=() times=()
now=$(date -u +%s)
# A signature's digest, by its OpenPGP number, where it is weak: SHA-1 has
# had chosen-prefix collisions since 2020, and MD5 and RIPEMD-160 are weaker
# still; SHA-2 alone is trusted.
weak_digest() {
    case "$1" in
        "" | 8 | 9 | 10 | 11) ;;
        1) echo "the weak digest MD5" ;;
        2) echo "the weak digest SHA1" ;;
        3) echo "the weak digest RIPEMD160" ;;
        *) echo "the digest numbered $1, which is not SHA-2" ;;
    esac
}
if [ -f "$dir/SHA256SUMS.asc" ]; then
    gpgv --status-fd 3 --keyring "$scratch/keys/keyring.gpg" "$dir/SHA256SUMS.asc" "$dir/SHA256SUMS" \
        3>"$scratch/status" 2>"$scratch/gpgv" || true
    # One line for each signature: what gpgv says of it, its key ID, the
    # signing key, when it was made, the primary key, ERRSIG's reason and the digest.
    awk '$2 == "NEWSIG" { n++ }
        $2 ~ /^(GOODSIG|EXPSIG|EXPKEYSIG|REVKEYSIG|BADSIG|ERRSIG)$/ {
            if (!n) n = 1
            kind[n] = $2; id[n] = $3; if ($2 == "ERRSIG") { rc[n] = $8; digest[n] = $5 }
        }
        $2 == "VALIDSIG" { if (!n) n = 1; fpr[n] = $3; ts[n] = $5; digest[n] = $10; primary[n] = $NF }
        END {
            for (i = 1; i <= n; i++) print kind[i], id[i], fpr[i] "-", ts[i] "-", primary[i] "-", rc[i] "-", digest[i] "-"
        }' \
        "$scratch/status" >"$scratch/signatures"
    refusals=()
    [ -s "$scratch/signatures" ] || refusals+=("it holds no signature that gpgv can read: $(tr '\n' ' ' <"$scratch/gpgv")")
    while read -r kind id fingerprint when primary rc digest; do
        fingerprint=${fingerprint%-} when=${when%-} primary=${primary%-} rc=${rc%-} digest=${digest%-}
        weak=$(weak_digest "$digest")
        if [ -n "$weak" ]; then
            refusals+=("the signature by the key $id is made with $weak, which is refused")
            continue
        fi
        case "$kind" in
            ERRSIG)
                if [ "$rc" = 9 ]; then
                    refusals+=("a signature by the key $id, which $keys does not list (No public key)")
                elif [ "$rc" = 39 ]; then
                    refusals+=("a signature by the key $id dated before the key was made (Time conflict)")
                else
                    refusals+=("a signature by the key $id that gpgv cannot check (error $rc)")
                fi
                continue ;;
            BADSIG) refusals+=("a BAD signature by the key $id: SHA256SUMS is not what it signed"); continue ;;
            EXPSIG) refusals+=("the signature by the key $id has expired"); continue ;;
        esac
        if [ -z "$fingerprint" ] || [ -z "$when" ]; then
            refusals+=("a signature by the key $id that gpgv does not call valid ($kind)")
            continue
        fi
        owner=$(release_key_owner "$scratch/keys" "$primary")
        made=$(date -u -d "@$when" +%Y-%m-%dT%H:%M:%SZ)
        if [ "$when" -gt "$now" ]; then
            refusal="it is future-dated, made after the time of checking, $(date -u -d "@$now" +%Y-%m-%dT%H:%M:%SZ)"
        else
            refusal=$(release_key_refusal "$scratch/keys/listing" "$fingerprint" "$when")
        fi
        [ -n "$refusal" ] || [ "$kind" != REVKEYSIG ] || refusal="gpgv says its key is revoked"
        if [ -n "$refusal" ]; then
            echo "REFUSED: the signature by $(release_spaced_fingerprint "$primary")  $owner, made $made: $refusal"
            refusals+=("the signature by $primary, made $made: $refusal")
            continue
        fi
        echo "SHA256SUMS: good signature by $(release_spaced_fingerprint "$primary")  $owner, made $made"
        signers+=("$(release_spaced_fingerprint "$primary")  $owner") times+=("$when")
    done <"$scratch/signatures"
    if [ ${#refusals[@]} -ne 0 ]; then
        signature="Signature: REFUSED: $(printf '%s; ' "${refusals[@]}" | sed 's/; $//')."
        fail "SHA256SUMS.asc: $(printf '%s; ' "${refusals[@]}" | sed 's/; $//')"
    fi
    signed=yes
    signature="Signature: good, by $(printf '%s; ' "${signers[@]}" | sed 's/; $//'), each listed in $keys and live when it signed."
else
    echo "UNSIGNED: $dir has no SHA256SUMS.asc"
    signature="Nothing shows who made these files: SHA256SUMS.asc is missing."
    [ "$accept_unsigned" = no ] || signature="Nothing shows who made these files: SHA256SUMS.asc is missing (accepted: --unsigned)."
fi

echo "=== Listing"
! grep -q $'\r' "$dir/SHA256SUMS" || fail "SHA256SUMS has CRLF (Windows) line ends, which sha256sum does not read"
cmp -s "$dir/SHA256SUMS" <(tr -d '\000' <"$dir/SHA256SUMS") || fail "SHA256SUMS holds NUL bytes, which no name may hold"
# Each line is judged by its form before any name in it is opened: a name
# that leaves the folder could read this machine's files, or a device that never ends.
listed=() number=0
while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    [[ $line =~ ^[0-9a-f]{64}\ \ (.+)$ ]] ||
        fail "SHA256SUMS line $number is not a checksum, two spaces and a name: $(shown "$line")"
    name=${BASH_REMATCH[1]}
    case "/$name/" in
        //*) fail "SHA256SUMS line $number names an absolute path, $(shown "$name"): only the folder's files belong" ;;
        */../*) fail "SHA256SUMS line $number names a path out of the folder, $(shown "$name"), through .." ;;
    esac
    listed+=("$name")
done <"$dir/SHA256SUMS"
version=$(release_version_listed "$dir/SHA256SUMS")
[ -n "$version" ] || fail "SHA256SUMS lists no source tarball velbora-VERSION.tar.gz"
# No line holds a newline: one a line, sorted alike, they compare exactly.
expected=$(release_listed_files "$version" | LC_ALL=C sort)
lacking=$(printf '%s\n' "${listed[@]}" | LC_ALL=C sort | LC_ALL=C comm -23 <(echo "$expected") -)
extra=$(printf '%s\n' "${listed[@]}" | LC_ALL=C sort | LC_ALL=C comm -13 <(echo "$expected") -)
if [ -n "$lacking$extra" ]; then
    problems=()
    [ -z "$lacking" ] || problems+=("it lacks $(paste -sd' ' <<<"$lacking")")
    [ -z "$extra" ] ||
        problems+=("it lists more than the release's files, each once: $(while IFS= read -r name; do
            printf '%s ' "$(shown "$name")"
        done <<<"$extra" | sed 's/ $//')")
    fail "SHA256SUMS does not list the files of release $version: $(printf '%s; ' "${problems[@]}" | sed 's/; $//')"
fi
# Anything else in the folder would reach players unchecked: each name, as it is, against the listed ones.
unexpected=()
for entry in "${entries[@]}"; do
    known=no
    for name in "${listed[@]}" SHA256SUMS SHA256SUMS.asc buildinfo/; do
        [ "$entry" != "$name" ] || { known=yes; break; }
    done
    [ "$known" = yes ] || unexpected+=("$(shown "$entry")")
done
if [ ${#unexpected[@]} -ne 0 ]; then
    printf "UNEXPECTED: %s: not part of release $version\n" "${unexpected[@]}"
    fail "files that SHA256SUMS does not list: ${unexpected[*]}"
fi
absent=()
for name in "${listed[@]}"; do
    [ -f "$dir/$name" ] && [ ! -L "$dir/$name" ] || absent+=("$name")
done
[ ${#absent[@]} -eq 0 ] || fail "files that SHA256SUMS lists are missing: ${absent[*]}"
echo "SHA256SUMS lists the release's files, and the folder holds those alone"

echo "=== Checksums"
if ! (cd "$dir" && sha256sum --strict -c SHA256SUMS) >"$scratch/sums" 2>&1; then
    cat "$scratch/sums"
    bad=$(sed -n 's/: FAILED.*$//p' "$scratch/sums" | sort -u)
    fail "checksums do not match: ${bad:-SHA256SUMS itself is malformed}"
fi
cat "$scratch/sums"
tarball=$dir/velbora-$version.tar.gz

# No honest signature is older than the release's own day.
if [ "$signed" = yes ]; then
    # Data only: read by this checkout's parser, never by the tarball's code.
    tar -xzOf "$tarball" "velbora-$version/CHANGELOG.md" >"$scratch/CHANGELOG.md" 2>/dev/null ||
        fail "the source tarball holds no velbora-$version/CHANGELOG.md"
    day=$(changelog_release_day "$scratch/CHANGELOG.md" "$version") ||
        fail "the source tarball's CHANGELOG.md cannot be read as a changelog"
    [ -n "$day" ] || fail "the source tarball's CHANGELOG.md gives no day for release $version"
    for i in "${!times[@]}"; do
        if [ "${times[$i]}" -lt "$(date -u -d "$day" +%s)" ]; then
            signature="Signature: REFUSED: the signature by ${signers[$i]} is dated before the release's day, $day."
            fail "SHA256SUMS.asc: the signature by ${signers[$i]} is dated" \
                "$(date -u -d "@${times[$i]}" +%Y-%m-%dT%H:%M:%SZ), before the release's day in its CHANGELOG.md," \
                "$day: no honest signature can be"
        fi
    done
fi

# The last word, once every other check has passed.
verdict() {
    if [ "$signed" = yes ]; then
        echo "Release $version in $dir: verified$1"
        exit 0
    fi
    echo "Release $version in $dir: every file checked$1, but it is UNSIGNED."
    [ "$accept_unsigned" = yes ] || exit 3
    exit 0
}

[ "$rebuild" = yes ] || { echo "=== Rebuild skipped (--no-rebuild)"; verdict " (not rebuilt)"; }
if [ "$signed" = no ] && [ "$accept_unsigned" = no ]; then
    echo "=== Not rebuilt: the rebuild would run the download's code, which nothing shows to be ours (--unsigned rebuilds it)"
    verdict " (not rebuilt)"
fi

# Ends the script where some files could not be compared: 4, signed; 3, unsigned.
cannot_compare() {
    # Only a signature tells a record that the archive moved on from one edited to hide a change.
    [ "$signed" = yes ] || { echo "It is UNSIGNED: nothing shows that those records are the release's own."; exit 3; }
    exit 4
}

# With --mirror, each file is rebuilt in systems holding the very packages
# its buildinfo records (VELBORA_RECORDED, for tools/lib/release.sh): the
# archive must serve every one, or nothing is rebuilt, each missing one named.
served_as_recorded() {
    local mirror name list suite missing=no
    mirror=$(bash tools/lib/debian-system.sh mirror)
    echo "=== Checking that $mirror serves every package version the buildinfo records"
    mkdir "$scratch/recorded" "$scratch/served"
    for name in $(release_files "$version" | tail -n +2); do
        suite=$({ buildinfo_field "$dir/buildinfo/$name.buildinfo" Archive || true; } |
            sed -n 's/^[^ ]* \([a-z]\{1,\}\) (.*/\1/p')
        [ -n "$suite" ] || fail "buildinfo/$name.buildinfo names no suite on its Archive line"
        bash tools/lib/debian-system.sh recorded "$dir/buildinfo/$name.buildinfo" | sed "s/\$/ $name/" \
            >>"$scratch/recorded/$suite"
    done
    for list in "$scratch/recorded"/*; do
        suite=$(basename "$list")
        cut -d' ' -f1,2 "$list" | sort -u >"$scratch/served/$suite.wanted"
        if ! bash tools/lib/debian-system.sh missing "$suite" "$scratch/served/$suite.wanted" \
            >"$scratch/served/$suite.missing"; then
            echo "ARCHIVE UNREACHABLE: $mirror: cannot read Debian $suite's index there" >&2
            echo "Nothing was built: every build system comes from that archive." >&2
            exit 5
        fi
        [ -s "$scratch/served/$suite.missing" ] || continue
        missing=yes
        awk 'NR == FNR { gone[$0]; next }
            ($1 " " $2) in gone { files[$1 " (= " $2 ")"] = files[$1 " (= " $2 ")"] " " $3 }
            END { for (package in files) print package ", recorded for" files[package] }' \
            "$scratch/served/$suite.missing" "$list" | sort | sed "s|^|NOT SERVED: $suite: |"
    done
    if [ "$missing" = yes ]; then
        echo "Release $version in $dir: CANNOT COMPARE: $mirror does not serve the package versions named above,"
        echo "which the buildinfo records, and the rebuild installs those alone: nothing was rebuilt. An archive"
        echo "of the release's day serves them (the buildinfo's Archive lines give the day)."
        cannot_compare
    fi
    export VELBORA_RECORDED=$dir/buildinfo
}

if [ -n "$rebuilt" ]; then
    echo "=== Comparing with the rebuild kept in $rebuilt"
    built_from="velbora-$version.tar.gz (SHA256 $(sha256sum <"$tarball" | cut -d' ' -f1))"
    for name in $(release_files "$version" | tail -n +2); do
        [ "$(buildinfo_field "$rebuilt/buildinfo/$name.buildinfo" Built-From 2>/dev/null)" = "$built_from" ] ||
            fail "$rebuilt holds no rebuild of $name from this source tarball"
    done
    ln -s "$rebuilt/files" "$scratch/rebuilt"
    ln -s "$rebuilt/buildinfo" "$scratch/buildinfo"
else
    [ "$(id -u)" -eq 0 ] || fail "the rebuild needs root, to make and enter the Debian systems; or give --no-rebuild"
    commit=$(git get-tar-commit-id < <(gzip -dc "$tarball") || true)
    if [ -n "$commit" ] && [ "$commit" != "$(git rev-parse HEAD 2>/dev/null || true)" ]; then
        echo "NOTE: the release is commit $commit; this checkout, whose recipe rebuilds it, is not:"
        echo "    where a file differs, git checkout $commit and verify again."
    fi
    release_check_archive
    if [ -n "${VELBORA_MIRROR:-}" ]; then
        served_as_recorded
    fi
    echo "=== Rebuilding every file from velbora-$version.tar.gz, in systems from $(bash tools/lib/debian-system.sh mirror)"
    started=$SECONDS
    rebuilding=yes
    release_build_all "$tarball" "$scratch" "$scratch/rebuilt" "$scratch/buildinfo"
    rebuilding=no
    echo "Rebuilt in $((SECONDS - started)) s"
    if [ -n "$keep" ]; then
        # Refused at the start where it held anything; mkdir fails where it has filled since.
        mkdir -p "$keep"
        mkdir "$keep/files" "$keep/buildinfo"
        cp -r "$scratch/rebuilt/." "$keep/files/"
        cp -r "$scratch/buildinfo/." "$keep/buildinfo/"
    fi
fi
# What two buildinfo files disagree on of what shapes the bytes: the packages
# (lines " NAME (= VERSION)") and the build folder's file system, whose folder
# sizes and order of files CPack writes into the packages.
environment_differences() {
    { diff <(buildinfo_compared "$1") <(buildinfo_compared "$2") || true; } |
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
[ ${#differ[@]} -eq 0 ] || fail "rebuilt differently: ${differ[*]} (what each was built with: buildinfo/ in the release)"
if [ ${#uncompared[@]} -ne 0 ]; then
    echo "Release $version in $dir: CANNOT COMPARE ${uncompared[*]}: this machine built them with other packages,"
    echo "or on another file system, than the release's buildinfo records (named above), so a difference says"
    echo "nothing of the files. Where Debian's archive has moved on since, --mirror with an archive of the"
    echo "release's day (the buildinfo's Archive lines give it) can compare them."
    cannot_compare
fi
verdict ""
