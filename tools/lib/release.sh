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
mapfile -t release_suites < <(debian_suites_table | awk 'NR > 1 { print $1 ":" $2 }')
release_debian_revision() {
    echo "1~deb$1"
}
# Each release's build system: the compilers for amd64 and for arm64, and lintian.
release_system_packages=(g++ g++-aarch64-linux-gnu cmake make dpkg-dev file lintian libsfml-dev libx11-dev)

# project(VERSION) of the tree at DIR.
release_version() {
    sed -n 's/^project(Velbora VERSION \([0-9.]*\).*/\1/p' "$1/CMakeLists.txt"
}

# The version of the release whose SHA256SUMS is FILE, from its source tarball's name.
release_version_listed() {
    sed -n 's/^[0-9a-f]\{64\}  velbora-\([0-9.]*\)\.tar\.gz$/\1/p' "$1"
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
# The primary fingerprints of the public keys in FILE, one a line, as gpg's
# colon listing gives them; fails when FILE holds a private key.
release_key_fingerprints() {
    local file=$1 home listing
    # A keyring of no one's, so that no key the user holds is listed.
    home=$(mktemp -d)
    listing=$(gpg --batch --homedir "$home" --with-colons --show-keys "$file" 2>/dev/null || true)
    rm -rf "$home"
    if grep -q '^sec' <<<"$listing"; then
        echo "$file holds a private key: remove it, and make a new key, as this one is no longer private" >&2
        return 1
    fi
    awk -F: '/^pub/ { primary = 1; next } /^fpr/ && primary { print $10 } { primary = 0 }' <<<"$listing"
}
# FINGERPRINT in groups of four, as gpg prints it and KEYS writes it.
release_spaced_fingerprint() {
    local f=$1
    printf '%s %s %s %s %s  %s %s %s %s %s\n' "${f:0:4}" "${f:4:4}" "${f:8:4}" "${f:12:4}" "${f:16:4}" \
        "${f:20:4}" "${f:24:4}" "${f:28:4}" "${f:32:4}" "${f:36:4}"
}
# The owner that FILE names on the line of FINGERPRINT; empty if it has none.
release_key_owner() {
    local file=$1 spaced
    spaced=$(release_spaced_fingerprint "$2")
    awk -v spaced="$spaced  " 'index($0, spaced) == 1 { print substr($0, length(spaced) + 1); exit }' "$file"
}

# Unpacks TARBALL into a new folder under WORK and prints the tree's path.
# No git above it: every timestamp comes from the tarball's CHANGELOG.md.
release_unpack() {
    local tarball=$1 work=$2 dir
    dir=$(mktemp -d "$work/tree.XXXXXX")
    tar -C "$dir" -xzf "$tarball"
    echo "$dir/$(basename "$tarball" .tar.gz)"
}

# The environment every build of a release runs in: no SOURCE_DATE_EPOCH and
# no git repository, whatever the caller's (the trees lie in no repository).
release_env=(env -u SOURCE_DATE_EPOCH -u GIT_DIR -u GIT_WORK_TREE)

# One .buildinfo for FILE, from the facts in a build's own record.
release_buildinfo() {
    local file=$1 tarball=$2 record=$3 buildinfo=$4
    mkdir -p "$buildinfo"
    {
        echo "Format: 1.0"
        echo "Source: velbora"
        echo "Version: $(release_version_of "$tarball")"
        echo "Filename: $file"
        echo "Built-From: $(basename "$tarball") (SHA256 $(sha256sum <"$tarball" | cut -d' ' -f1))"
        cat "$record"
    } >"$buildinfo/$file.buildinfo"
}
release_version_of() {
    basename "$1" .tar.gz | sed 's/^velbora-//'
}

# The Debian packages for SUITE:NUMBER, amd64 and arm64, built in a minimal
# system of that release, arm64 with its cross compiler against an arm64
# sysroot of the same release; each must be lintian-clean.
release_build_debs() {
    local entry=$1 tarball=$2 work=$3 out=$4 buildinfo=$5
    local suite=${entry%:*} number=${entry#*:} tree root sysroot revision deb
    tree=$(release_unpack "$tarball" "$work")
    root=$(mktemp -d "$work/debian-$suite.XXXXXX")
    bash tools/lib/debian-system.sh unpack "$root" "$suite" "${release_system_packages[@]}"
    sysroot=$(bash tools/lib/arm64-sysroot.sh "$suite")
    revision=$(release_debian_revision "$number")
    echo "Building the Debian $number packages, $revision, in Debian $suite from $tree"
    bash tools/lib/debian-system.sh enter "$root" --bind "$tree" --bind "$sysroot" \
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
    ' || return 1
    local record=$work/record-$suite sysroot_archive
    sysroot_archive=$(bash tools/lib/debian-system.sh archive "$sysroot") || return 1
    write_build_environment "$record" "$root" "$tree" \
        "Build-System: a minimal Debian $number ($suite), amd64: tools/lib/debian-system.sh" \
        "Compilers: $(chroot "$root" g++ --version | head -n1); $(chroot "$root" aarch64-linux-gnu-g++ --version | head -n1)" \
        "Arm64-Sysroot: $sysroot" \
        "Arm64-Sysroot-Archive: $sysroot_archive" \
        "Arm64-Sysroot-Sources: (unpacked, not installed: source packages, from their changelogs)" \
        "$(for changelog in "$sysroot"/usr/share/doc/*/changelog.Debian.gz; do
            gzip -dc "$changelog" | head -n1 | sed 's/^\([^ ]*\) (\([^)]*\)).*/ \1 (= \2)/'
        done | sort -u)" \
        "SOURCE_DATE_EPOCH: unset, from CHANGELOG.md" || return 1
    for deb in "$tree"/build-deb/*.deb "$tree"/build-deb-arm64/*.deb; do
        cp "$deb" "$out/"
        release_buildinfo "$(basename "$deb")" "$tarball" "$record" "$buildinfo"
    done
}

# The portable tarball and the Windows zip and installer, each by its own
# build command, run in a tree unpacked from the tarball. With KEEP, the
# build's linker map and executable go to KEEP/portable or KEEP/windows.
release_build_portable() {
    local tarball=$1 work=$2 out=$3 buildinfo=$4 keep=${5:-} tree name
    tree=$(release_unpack "$tarball" "$work")
    (cd "$tree" && "${release_env[@]}" bash tools/build-portable.sh) || return 1
    name=velbora-$(release_version_of "$tarball")-linux-x64.tar.gz
    cp "$tree/build-portable/$name" "$out/"
    release_buildinfo "$name" "$tarball" "$tree/build-portable/buildinfo" "$buildinfo"
    [ -z "$keep" ] || release_keep "$tree/build-portable" "$keep/portable" velbora.map
}
release_build_windows() {
    local tarball=$1 work=$2 out=$3 buildinfo=$4 keep=${5:-} tree name
    tree=$(release_unpack "$tarball" "$work")
    (cd "$tree" && "${release_env[@]}" bash tools/build-windows.sh) || return 1
    for name in "velbora-$(release_version_of "$tarball")-windows-x64".{zip,exe}; do
        cp "$tree/build-windows/$name" "$out/"
        release_buildinfo "$name" "$tarball" "$tree/build-windows/buildinfo" "$buildinfo"
    done
    [ -z "$keep" ] || release_keep "$tree/build-windows" "$keep/windows" velbora.exe velbora.map
}
release_keep() {
    local from=$1 to=$2
    shift 2
    mkdir -p "$to"
    (cd "$from" && cp -t "$to" "$@")
}

# What the release's own build leaves beside the release folder DIR, for the
# stages that test its files: each static build's linker map and executable
# before stripping. Never part of the release.
release_build_records() {
    echo "$1-build"
}

# Every file of the release but the source tarball, built from TARBALL into
# OUT, with their .buildinfo files in BUILDINFO; WORK is scratch space; with
# KEEP, what release_build_records describes goes there.
release_build_all() {
    local tarball=$1 work=$2 out=$3 buildinfo=$4 keep=${5:-} entry
    mkdir -p "$out" "$buildinfo"
    for entry in "${release_suites[@]}"; do
        release_build_debs "$entry" "$tarball" "$work" "$out" "$buildinfo" || return 1
    done
    release_build_portable "$tarball" "$work" "$out" "$buildinfo" "$keep" || return 1
    release_build_windows "$tarball" "$work" "$out" "$buildinfo" "$keep" || return 1
}

# RELEASE-NOTES.md of the release in DIR: the changelog's entry for VERSION,
# which file is for which system, and how to check a download; signed, the
# fingerprint of the key that signs it and the owner KEYS names.
release_notes() {
    local dir=$1 version=$2 fingerprint=$3 owner=$4 entry number system
    echo "# Velbora $version"
    echo
    tar -xzOf "$dir/velbora-$version.tar.gz" "velbora-$version/CHANGELOG.md" |
        awk -v heading="## [$version]" 'index($0, heading) == 1 { on = 1; next } /^## / { on = 0 } on' |
        sed -e '/./,$!d' -e 's/^### /## /'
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
    else
        echo "This release is not signed: nothing shows who made the files; the checksums"
        echo "show only that a download is whole."
    fi
    echo
    echo "Every file but the source tarball is built from the source tarball and can"
    echo "be rebuilt and compared byte for byte on Debian 12 or later (x86-64):"
    echo "\`sudo bash tools/verify-release.sh FOLDER\` in the unpacked source. What each"
    echo "was built with is in \`buildinfo/\`; a file that a machine rebuilds with other"
    echo "package versions, or on another kind of file system, is reported as one it"
    echo "cannot compare (status 4); \`--mirror URL\` rebuilds it from an archive of"
    echo "the release's day, such as snapshot.debian.org's."
}
