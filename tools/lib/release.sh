# shellcheck shell=bash
# What a release holds and how each of its files is built from the source
# tarball: the one place that tools/release.sh, which makes a release, and
# tools/verify-release.sh, which rebuilds one to check it, both read.
# Sourced, from the checkout's top folder, after common.sh. Needs root.

# The Debian releases that packages are built for, as SUITE:NUMBER, from
# tools/lib/debian-suites.sh. The number makes the revision, 1~deb12, as
# third-party archives do, so that a package for a newer release is a newer
# version of the same game.
source tools/lib/debian-suites.sh
source tools/lib/buildinfo.sh
mapfile -t release_suites < <(debian_suites_table | awk 'NR > 1 { print $1 ":" $2 }')
release_debian_revision() {
    echo "1~deb$1"
}
# Every release made, oldest first, as "VERSION COMMIT" lines: RELEASES, at
# the top of the checkout, the one record of which releases exist and the
# commit each was made from. Fails, naming the line, on one that is not so.
release_history() {
    awk '/^#/ || /^$/ { next }
        $0 !~ /^[0-9]+(\.[0-9]+)* [0-9a-f]+$/ || length($2) != 40 { print "RELEASES, line " NR ", is not VERSION COMMIT: " $0 > "/dev/stderr"; bad = 1; next }
        { print }
        END { exit bad }' RELEASES
}
# Why the release VERSION of COMMIT cannot be recorded, or nothing: a version
# is released once, newer than every release before it. Its own record again
# is no refusal.
release_history_refusal() {
    local version=$1 commit=$2 history recorded made
    history=$(release_history) || { echo "RELEASES cannot be read"; return 0; }
    while read -r recorded made; do
        [ -n "$recorded" ] || continue
        if [ "$recorded" = "$version" ] && [ "$made" != "$commit" ]; then
            echo "RELEASES records $version as made from $made already: choose a newer version"
        elif [ "$recorded" != "$version" ] && ! dpkg --compare-versions "$version" gt "$recorded"; then
            echo "RELEASES records $recorded, which $version is not newer than: choose a newer version"
        fi
    done <<<"$history" | head -n1
}

# A file of the release made from COMMIT, built once and kept in the cache:
# COMMAND gets a tree of that commit (and its SOURCE_DATE_EPOCH) as its last
# argument and builds FILE there, a path in that tree, by that commit's own
# scripts. Prints the kept file.
# Usage: release_old_file COMMIT FILE COMMAND...
release_old_file() (
    local commit=$1 file=$2 kept tree status=0
    shift 2
    kept=$(cache_dir)/${commit}_$(basename "$file")
    # In a subshell of its own, which the lock lasts for.
    hold_lock "$kept"
    if [ ! -s "$kept" ]; then
        tree=$(mktemp -d /var/tmp/velbora-old-release.XXXXXX)
        { git archive "$commit" | tar -x -C "$tree" &&
            SOURCE_DATE_EPOCH=$(git log -1 --format=%ct "$commit") "$@" "$tree" &&
            cp "$tree/$file" "$kept.$$" && mv "$kept.$$" "$kept"; } >"$tree.log" 2>&1 || status=$?
        [ "$status" -eq 0 ] || tail -n 20 "$tree.log" >&2
        rm -rf "$tree" "$tree.log"
        [ "$status" -eq 0 ] || return "$status"
    fi
    echo "$kept"
)
# The files of the release VERSION made from COMMIT, one a line, as that
# commit's own tools/lib/release.sh names them: the systems it was made for.
release_old_files() {
    local commit=$1 version=$2 tree status=0
    tree=$(mktemp -d)
    git archive "$commit" tools/lib | tar -x -C "$tree" || status=$?
    # shellcheck disable=SC2016 # expanded by that bash
    [ "$status" -ne 0 ] || env -C "$tree" bash -euc \
        'source tools/lib/common.sh && source tools/lib/release.sh && release_files "$1"' -- "$version" || status=$?
    rm -rf "$tree"
    return "$status"
}

# Each release's build system: the compilers for amd64 and for arm64, and lintian.
release_system_packages=(g++ g++-aarch64-linux-gnu cmake make dpkg-dev file lintian libsfml-dev libx11-dev)

# project(VERSION) of the tree at DIR.
release_version() {
    sed -n 's/^project(Velbora VERSION \([0-9.]*\).*/\1/p' "$1/CMakeLists.txt"
}

# What the changelog FILE says, as cmake/ChangelogQuery.cmake answers QUERY:
# releases, unreleased, or notes VERSION. The configure step's own parser, so
# that the tools read no changelog otherwise than the build; one it refuses
# fails here too, its message on standard error.
# Usage: changelog FILE QUERY [VERSION]
changelog() {
    local errors message status=0
    { errors=$(cmake -DVELBORA_CHANGELOG="$1" -DQUERY="$2" -DVERSION="${3:-}" -P cmake/ChangelogQuery.cmake 2>&1 >&3) ||
        status=$?; } 3>&1
    if [ "$status" -ne 0 ]; then
        # CMake's message alone, as one line, without where in CMake it was raised.
        message=$(sed -n '/^Call Stack/q; /^  /p' <<<"$errors" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')
        echo "${message:-$errors}" >&2
    elif [ -n "$errors" ]; then
        echo "$errors" >&2
    fi
    return "$status"
}

# The day of release VERSION in the changelog FILE, or nothing where it has no
# such release.
changelog_release_day() {
    local releases
    releases=$(changelog "$1" releases) || return
    awk -v version="$2" '$1 == version { print $2 }' <<<"$releases"
}

# Why the tree at DIR must not be released as it stands, or nothing: the
# changes under CHANGELOG.md's [Unreleased] heading belong to a version not
# yet chosen, and the newest release must be project(VERSION). A changelog
# whose releases are not newest first cannot be read, so the version is
# always newer than the one before it.
release_changelog_refusal() {
    local dir=$1 version unreleased releases newest
    version=$(release_version "$dir")
    if ! unreleased=$(changelog "$dir/CHANGELOG.md" unreleased 2>&1) ||
        ! releases=$(changelog "$dir/CHANGELOG.md" releases); then
        echo "CHANGELOG.md cannot be read: $unreleased"
        return 0
    fi
    if [ "$unreleased" -gt 0 ]; then
        echo "CHANGELOG.md holds changes under [Unreleased]: choose the next version first, set it in" \
            "CMakeLists.txt's project(VERSION), and move those changes under its heading, dated the day of the release"
        return 0
    fi
    read -r newest _ <<<"$releases" || true
    if [ "$newest" != "$version" ]; then
        echo "CHANGELOG.md's newest release is ${newest:-none}, but project(VERSION) in CMakeLists.txt is $version"
    fi
}

# The version of the release whose SHA256SUMS is FILE, from its source tarball's name.
release_version_listed() {
    sed -n 's/^[0-9a-f]\{64\}  velbora-\([0-9.]*\)\.tar\.gz$/\1/p' "$1"
}

# The version of the files in the folder DIR: its SHA256SUMS's, or where it
# has none (files built from this checkout, laid out as a release), this
# checkout's.
release_folder_version() {
    if [ -f "$1/SHA256SUMS" ]; then release_version_listed "$1/SHA256SUMS"; else release_version .; fi
}

# The release's files, one a line, but SHA256SUMS, its signature, the
# release notes and buildinfo/; file names follow from the version alone, so
# that CI can find them.
release_files() {
    local version=$1 entry arch
    echo "velbora-$version.tar.gz"
    for entry in "${release_suites[@]}"; do
        for arch in amd64 arm64; do
            echo "velbora_$version-$(release_debian_revision "${entry#*:}")_${arch}.deb"
        done
    done
    echo "velbora-$version-linux-x64.tar.gz"
    echo "velbora-$version-windows-x64.zip"
    echo "velbora-$version-windows-x64.exe"
}

# Every file that SHA256SUMS lists, one a line: the release's files, its notes
# and each built file's buildinfo, so that one signature covers every file the
# folder holds but itself.
release_listed_files() {
    local version=$1 name
    release_files "$version"
    echo RELEASE-NOTES.md
    release_files "$version" | while read -r name; do
        [ "$name" = "velbora-$version.tar.gz" ] || echo "buildinfo/$name.buildinfo"
    done
}

# The keys a release may be signed with: the file that VELBORA_KEYS names
# (an absolute path), else KEYS at the top of the checkout.
release_keys_file() {
    echo "${VELBORA_KEYS:-$PWD/KEYS}"
}
# Reads the release keys in FILE into DIR, the one reading of KEYS that
# every tool shares: DIR/keyring.gpg for gpgv, DIR/listing as gpg's colon
# listing of those keys, DIR/owners as "FINGERPRINT OWNER" lines. Each key
# block must sit under a line that names its own primary fingerprint, and
# hold that one public key; else the file is refused, saying why.
release_read_keys() {
    local file=$1 dir=$2 line number=0 named="" owner="" block="" count=0 listing primaries others
    # Its callers test it, so bash's set -e holds in none of its lines: each says what it ends on.
    mkdir -p "$dir/gnupg" "$dir/blocks" && chmod 700 "$dir/gnupg" || return 1
    : >"$dir/keyring.gpg" && : >"$dir/owners" || return 1
    while IFS= read -r line || [ -n "$line" ]; do
        number=$((number + 1))
        line=${line%$'\r'}
        if [ -n "$block" ]; then
            echo "$line" >>"$block"
            [ "$line" != "-----END PGP PUBLIC KEY BLOCK-----" ] || block=""
        elif [[ $line =~ ^(([0-9A-F]{4} ){4}[0-9A-F]{4}  ([0-9A-F]{4} ){4}[0-9A-F]{4})\ \ (.*[^ ].*)$ ]]; then
            named=${BASH_REMATCH[1]// /} owner=${BASH_REMATCH[4]}
        elif [ "$line" = "-----BEGIN PGP PUBLIC KEY BLOCK-----" ]; then
            [ -n "$named" ] || { echo "$file: the key at line $number has no fingerprint line above it" >&2; return 1; }
            count=$((count + 1))
            block=$dir/blocks/$count
            echo "$line" >"$block"
            echo "$named $owner" >"$dir/blocks/$count.named"
            named=""
        elif [[ $line == "-----BEGIN PGP "* ]]; then
            echo "$file holds at line $number something other than a public key ($line):" \
                "if it is a private key, remove it and make a new key, as this one is no longer private" >&2
            return 1
        fi
    done <"$file"
    : >"$dir/listing" || return 1
    for ((number = 1; number <= count; number++)); do
        read -r named owner <"$dir/blocks/$number.named"
        listing=$(gpg --batch --homedir "$dir/gnupg" --with-colons --show-keys "$dir/blocks/$number" 2>/dev/null || true)
        if grep -q '^sec' <<<"$listing"; then
            echo "$file holds a private key: remove it, and make a new key, as this one is no longer private" >&2
            return 1
        fi
        primaries=$(awk -F: '/^pub/ { primary = 1; next } /^fpr/ && primary { print $10 } { primary = 0 }' <<<"$listing")
        if [ "$primaries" != "$named" ]; then
            others=$({ grep -vxF "$named" <<<"$primaries" || true; } | while read -r other; do
                printf '%s, ' "$(release_spaced_fingerprint "$other")"
            done | sed 's/, $//')
            if grep -qxF "$named" <<<"$primaries"; then
                echo "$file: the block under the line of $(release_spaced_fingerprint "$named") holds more than" \
                    "that key: ${others:-that key again}, with no line of its own; one key to a line" >&2
            else
                echo "$file: the key under the line of $(release_spaced_fingerprint "$named") is not that key but" \
                    "${others:-no key gpg can read}" >&2
            fi
            return 1
        fi
        echo "$listing" >>"$dir/listing" && echo "$named $owner" >>"$dir/owners" || return 1
        gpg --batch --homedir "$dir/gnupg" --dearmor <"$dir/blocks/$number" >>"$dir/keyring.gpg" || return 1
    done
}
# The primary fingerprints of the release keys in FILE, one a line; fails,
# saying why, where release_read_keys refuses FILE.
release_key_fingerprints() {
    local dir status=0
    dir=$(mktemp -d) || return 1
    release_read_keys "$1" "$dir" || status=$?
    [ "$status" -ne 0 ] || cut -d' ' -f1 "$dir/owners"
    rm -rf "$dir"
    return "$status"
}
# What stops the key FINGERPRINT of a colon LISTING (release_read_keys') from
# signing at the time SECONDS since 1970: its revocation, or its expiry
# before then; empty while it is live. FINGERPRINT may be a subkey's: then
# its primary key's state counts too.
release_key_refusal() {
    local listing=$1 fingerprint=$2 when=$3
    awk -F: -v fpr="$fingerprint" -v when="$when" '
        function verdict(kind, validity, expires, f) {
            if (validity == "r") { print "the " kind " " f " is revoked"; found = 1 }
            else if (expires != "" && expires + 0 <= when + 0) {
                print "the " kind " " f " had expired by then (at " strftime_utc(expires) ")"; found = 1
            }
        }
        function strftime_utc(t, cmd, out) {
            cmd = "date -u -d @" t " +%Y-%m-%dT%H:%M:%SZ"; cmd | getline out; close(cmd); return out
        }
        /^pub/ { pub_validity = $2; pub_expires = $7; kind = "pub"; next }
        /^sub/ { sub_validity = $2; sub_expires = $7; kind = "sub"; next }
        /^fpr/ && kind == "pub" { primary = $10; primaries[primary] = pub_validity ":" pub_expires }
        /^fpr/ && kind == "sub" { subs[$10] = sub_validity ":" sub_expires; parent[$10] = primary }
        { kind = "" }
        END {
            if (fpr in primaries) { split(primaries[fpr], p, ":"); verdict("key", p[1], p[2], fpr) }
            else if (fpr in subs) {
                split(subs[fpr], s, ":"); verdict("subkey", s[1], s[2], fpr)
                split(primaries[parent[fpr]], p, ":"); if (!found) verdict("key", p[1], p[2], parent[fpr])
            } else print "no key in the release keys is " fpr
        }' "$listing"
}
# FINGERPRINT in groups of four, as gpg prints it and KEYS writes it.
release_spaced_fingerprint() {
    local f=$1
    printf '%s %s %s %s %s  %s %s %s %s %s\n' "${f:0:4}" "${f:4:4}" "${f:8:4}" "${f:12:4}" "${f:16:4}" \
        "${f:20:4}" "${f:24:4}" "${f:28:4}" "${f:32:4}" "${f:36:4}"
}
# The owner that the keys read into DIR (release_read_keys) name for FINGERPRINT; empty if none.
release_key_owner() {
    awk -v fpr="$2" '$1 == fpr { sub(/^[^ ]* /, ""); print; exit }' "$1/owners"
}

# Unpacks TARBALL into a new folder under WORK and prints the tree's path.
# No git above it: every timestamp comes from the tarball's CHANGELOG.md.
release_unpack() {
    local tarball=$1 work=$2 dir
    dir=$(mktemp -d "$work/tree.XXXXXX")
    tar -C "$dir" --no-same-owner -xzf "$tarball"
    realpath "$dir/$(basename "$tarball" .tar.gz)"
}

# Ends the script with status 5, naming the archive, where the Debian archive
# that every build system comes from cannot be reached: nothing is built.
release_check_archive() {
    local mirror suite=${release_suites[0]%:*} probe
    mirror=$(bash tools/lib/debian-system.sh mirror)
    probe=$(mktemp -d)
    if ! /usr/lib/apt/apt-helper -o APT::Sandbox::User=root -o Acquire::Retries=0 \
        download-file "${mirror%/}/dists/$suite/InRelease" "$probe/InRelease" >"$probe/log" 2>&1; then
        echo "ARCHIVE UNREACHABLE: $mirror: $(grep -v '^$' "$probe/log" | tail -n1)" >&2
        echo "Nothing was built: every build system comes from that archive." >&2
        rm -rf "$probe"
        exit 5
    fi
    rm -rf "$probe"
}

# With VELBORA_RECORDED, the buildinfo folder of a release being rebuilt
# from an archive of its day: the buildinfo of FILE, whose packages the
# system that rebuilds it must hold (debian-system.sh's VELBORA_PINS).
release_pins() {
    [ -z "${VELBORA_RECORDED:-}" ] || echo "$VELBORA_RECORDED/$1.buildinfo"
}

# The environment every build of a release runs in: no SOURCE_DATE_EPOCH and
# no git repository, whatever the caller's (the trees lie in no repository).
release_env=(env -u SOURCE_DATE_EPOCH -u GIT_DIR -u GIT_WORK_TREE)

# The .buildinfo of FILE in the folder BUILDINFO, from its build's record.
release_buildinfo() {
    local file=$1 tarball=$2 record=$3 buildinfo=$4
    mkdir -p "$buildinfo"
    buildinfo_write "$buildinfo/$file.buildinfo" "$file" "$tarball" "$record"
}
release_version_of() {
    basename "$1" .tar.gz | sed 's/^velbora-//'
}

# A file that a build in a sandbox left at PATH, copied to DEST: a regular
# file reached by no symbolic link, else refused, so that the tree's code
# cannot make us read or write anything of this machine's. Only once the
# sandbox has ended, when nothing can change the tree under us.
release_take() {
    local path=$1 dest=$2
    if [ "$(realpath -e -- "$path" 2>/dev/null)" != "$path" ] || [ ! -f "$path" ] || [ -L "$path" ]; then
        echo "the build left no regular file $path" >&2
        return 1
    fi
    cp -- "$path" "$dest"
}

# The Debian packages for SUITE:NUMBER, amd64 and arm64, built in a minimal
# system of that release, arm64 with its cross compiler against an arm64
# sysroot of the same release; each must be lintian-clean. The tree's code
# runs in the sandbox alone.
# Called on its own, never as `f || ...`, in which bash ignores set -e.
release_build_debs() {
    local entry=$1 tarball=$2 work=$3 out=$4 buildinfo=$5
    local suite=${entry%:*} number=${entry#*:} tree root sysroot revision compilers preset deb pins
    tree=$(release_unpack "$tarball" "$work")
    root=$(mktemp -d "$work/debian-$suite.XXXXXX")
    revision=$(release_debian_revision "$number")
    pins=$(release_pins "velbora_$(release_version_of "$tarball")-${revision}_amd64.deb")
    VELBORA_PINS=$pins bash tools/lib/debian-system.sh unpack "$root" "$suite" "${release_system_packages[@]}"
    sysroot=$(bash tools/lib/arm64-sysroot.sh "$suite")
    # Asked before the sandbox runs, from the system's own compilers.
    compilers="$(chroot "$root" g++ --version | head -n1); $(chroot "$root" aarch64-linux-gnu-g++ --version | head -n1)"
    echo "Building the Debian $number packages, $revision, in Debian $suite from $tree"
    bash tools/lib/debian-system.sh enter "$root" --sandbox "$tree" --bind "$sysroot" \
        "${release_env[@]}" -C "$tree" VELBORA_DEBIAN_REVISION="$revision" VELBORA_DEBIAN_SUITE="$suite" \
        VELBORA_SYSROOT="$sysroot" bash -euc '
        # The umask Debian builds with, which sets the modes that cpack writes into the package.
        umask 022
        for preset in deb deb-arm64; do
            cmake --preset "$preset" >/dev/null
            cmake --build --preset "$preset" -j"$(nproc)" >/dev/null
            (cd "build-$preset" && cpack -G DEB >/dev/null)
        done
        lintian --fail-on error,warning build-deb/*.deb build-deb-arm64/*.deb
    '
    local record=$work/record-$suite sysroot_archive
    sysroot_archive=$(bash tools/lib/debian-system.sh archive "$sysroot")
    buildinfo_record "$record" "$root" "$tree" \
        "Build-System: a minimal Debian $number ($suite), amd64: tools/lib/debian-system.sh" \
        "Compilers: $compilers" \
        "Arm64-Sysroot: $sysroot" \
        "Arm64-Sysroot-Archive: $sysroot_archive" \
        "Arm64-Sysroot-Sources: (unpacked, not installed: source packages, from their changelogs)" \
        "$(for changelog in "$sysroot"/usr/share/doc/*/changelog.Debian.gz; do
            gzip -dc "$changelog" | head -n1 | sed 's/^\([^ ]*\) (\([^)]*\)).*/ \1 (= \2)/'
        done | sort -u)" \
        "SOURCE_DATE_EPOCH: unset, from CHANGELOG.md"
    for preset in deb:amd64 deb-arm64:arm64; do
        deb=velbora_$(release_version_of "$tarball")-${revision}_${preset#*:}.deb
        release_take "$tree/build-${preset%:*}/$deb" "$out/"
        release_buildinfo "$deb" "$tarball" "$record" "$buildinfo"
    done
}

# The portable tarball and the Windows zip and installer, each by this
# checkout's build command (never the tarball's), which builds the tree in a
# sandbox. With KEEP, the build's linker map and executable go to
# KEEP/portable or KEEP/windows.
release_build_portable() {
    local tarball=$1 work=$2 out=$3 buildinfo=$4 keep=${5:-} tree name pins
    tree=$(release_unpack "$tarball" "$work")
    name=velbora-$(release_version_of "$tarball")-linux-x64.tar.gz
    pins=$(release_pins "$name")
    VELBORA_PINS=$pins "${release_env[@]}" bash tools/build-portable.sh --tree "$tree" "$work/record-portable"
    release_take "$tree/build-portable/$name" "$out/"
    release_buildinfo "$name" "$tarball" "$work/record-portable" "$buildinfo"
    [ -z "$keep" ] || release_keep "$tree/build-portable" "$keep/portable" velbora.map
}
release_build_windows() {
    local tarball=$1 work=$2 out=$3 buildinfo=$4 keep=${5:-} tree name pins
    tree=$(release_unpack "$tarball" "$work")
    pins=$(release_pins "velbora-$(release_version_of "$tarball")-windows-x64.zip")
    VELBORA_PINS=$pins "${release_env[@]}" bash tools/build-windows.sh --tree "$tree" "$work/record-windows"
    for name in "velbora-$(release_version_of "$tarball")-windows-x64".{zip,exe}; do
        release_take "$tree/build-windows/$name" "$out/"
        release_buildinfo "$name" "$tarball" "$work/record-windows" "$buildinfo"
    done
    [ -z "$keep" ] || release_keep "$tree/build-windows" "$keep/windows" velbora.exe velbora.map
}
release_keep() {
    local from=$1 to=$2 name
    shift 2
    mkdir -p "$to"
    for name in "$@"; do
        release_take "$from/$name" "$to/"
    done
}

# What the release's own build leaves beside the release folder DIR, for the
# stages that test its files: each static build's linker map and executable
# before stripping. Never part of the release.
release_build_records() {
    echo "$1-build"
}
# Files built from this checkout, laid out in a folder under WORK as a
# release lays them out, with the build records KEPT in its records' KIND
# folder; prints the folder's path.
# Usage: release_lay_out WORK KIND FILE... -- KEPT...
release_lay_out() {
    local folder records
    folder=$1/velbora-$(release_version .)
    records=$(release_build_records "$folder")/$2
    shift 2
    mkdir -p "$folder" "$records"
    while [ "$1" != -- ]; do
        cp "$1" "$folder/"
        shift
    done
    shift
    cp "$@" "$records/"
    echo "$folder"
}

# Every file of the release but the source tarball, built from TARBALL into
# OUT, with their .buildinfo files in BUILDINFO; WORK is scratch space; with
# KEEP, what release_build_records describes goes there. The portable build
# comes first: it fails soonest when the tree does not build.
# Called on its own, never as `f || ...`, in which bash ignores set -e.
release_build_all() {
    local tarball=$1 work=$2 out=$3 buildinfo=$4 keep=${5:-} entry
    mkdir -p "$out" "$buildinfo"
    release_build_portable "$tarball" "$work" "$out" "$buildinfo" "$keep"
    release_build_windows "$tarball" "$work" "$out" "$buildinfo" "$keep"
    for entry in "${release_suites[@]}"; do
        release_build_debs "$entry" "$tarball" "$work" "$out" "$buildinfo"
    done
}

# RELEASE-NOTES.md of the release in DIR, made from COMMIT: the changelog's
# entry for VERSION, which file is for which system, and how to check a
# download, with the repository's own tools and keys; signed, the
# fingerprint of the key that signs it and the owner KEYS names.
release_notes() {
    local dir=$1 version=$2 commit=$3 fingerprint=$4 owner=$5 entry number system copy status=0
    echo "# Velbora $version"
    echo
    copy=$(mktemp)
    { tar -xzOf "$dir/velbora-$version.tar.gz" "velbora-$version/CHANGELOG.md" >"$copy" &&
        changelog "$copy" notes "$version"; } || status=$?
    rm -f "$copy"
    [ "$status" -eq 0 ] || return "$status"
    echo "## Downloads"
    echo
    echo "| System | File |"
    echo "| --- | --- |"
    for entry in "${release_suites[@]}"; do
        number=${entry#*:} system="Debian ${entry#*:} (${entry%:*})"
        [ "$(debian_suite_field "${entry%:*}" status)" = testing ] && system="Debian ${entry#*:} (${entry%:*}, now testing)"
        echo "| $system, x86-64 | \`velbora_$version-$(release_debian_revision "$number")_amd64.deb\` |"
        echo "| $system, arm64 | \`velbora_$version-$(release_debian_revision "$number")_arm64.deb\` |"
    done
    echo "| any x86-64 Linux desktop with glibc 2.28 or later | \`velbora-$version-linux-x64.tar.gz\` |"
    echo "| 64-bit Windows: installer | \`velbora-$version-windows-x64.exe\` |"
    echo "| 64-bit Windows: zip, to unpack anywhere | \`velbora-$version-windows-x64.zip\` |"
    echo "| the source, to build any of these | \`velbora-$version.tar.gz\` |"
    echo
    echo "## Checking a download"
    echo
    echo "\`SHA256SUMS\` lists every file of the release, these notes too. In the folder"
    echo "you downloaded into, with \`SHA256SUMS\` beside your files, on Linux:"
    echo
    echo '    sha256sum -c --ignore-missing SHA256SUMS'
    echo
    echo "On Windows, in PowerShell, \`Get-FileHash FILE\` prints a file's SHA-256, which must"
    echo "be the one on the file's line in \`SHA256SUMS\` (there in small letters)."
    echo
    if [ -n "$fingerprint" ]; then
        echo "\`SHA256SUMS.asc\` is the signature of \`SHA256SUMS\` by $owner, whose key's"
        echo "fingerprint is \`$(release_spaced_fingerprint "$fingerprint")\`. It must be one of the"
        echo "keys in \`KEYS\`, at the top of the project's repository,"
        echo "https://github.com/velbora/velbora: take \`KEYS\` from there, not from whoever"
        echo "handed you the files, and put it beside them. Then, with gpg on Linux, or"
        echo "Gpg4win's \`gpg\` in a Windows command prompt:"
        echo
        echo '    gpg --import KEYS'
        echo '    gpg --verify SHA256SUMS.asc SHA256SUMS'
        echo
        echo "gpg must say \"Good signature\", and the \"Primary key fingerprint\" it prints"
        echo "must be this one, which \`KEYS\` gives on the line above the key. (Its warning"
        echo "that the key is not certified means only that you have not signed it yourself.)"
        echo "A warning that the key is revoked means the signature proves nothing: do not"
        echo "use the files. One that the key has expired leaves open whether it was live"
        echo "when it signed: \`tools/verify-release.sh\`, below, tells."
    else
        echo "This release is not signed: nothing shows who made the files; the checksums"
        echo "show only that a download is whole."
    fi
    echo
    echo "Every file but the source tarball is built from the source tarball, which"
    echo "is commit \`$commit\` of the repository, and can be rebuilt and"
    echo "compared byte for byte on Debian 12 or later (x86-64). Do it with the"
    echo "repository's own tools and \`KEYS\`, never with those in a download, which"
    echo "whoever forged it would have written:"
    echo
    echo "    git clone https://github.com/velbora/velbora && cd velbora"
    echo "    git checkout $commit"
    echo "    sudo bash tools/verify-release.sh FOLDER"
    echo
    echo "It checks the signature first, against \`KEYS\`, and rebuilds nothing that"
    echo "is not signed by a key there that was live when it signed; each build runs"
    echo "in a sandbox with no network. It ends with status 0 when every file is"
    echo "verified, 1 when one fails or the signature is bad, 3 when the release is"
    echo "unsigned, 4 when this machine's packages are not those a file's"
    echo "\`buildinfo/\` records and it cannot compare them (\`--mirror URL\`, an"
    echo "archive of the release's day such as snapshot.debian.org's, compares them"
    echo "again), and 5 when Debian's archive cannot be reached; its last line says"
    echo "what the signature showed."
}
