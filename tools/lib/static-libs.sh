#!/usr/bin/env bash
# Builds SFML 2.6 (system, window, graphics) and FreeType as static libraries
# from Debian 13's source packages, for one of the game's static builds, and
# prints the prefix they are installed in. One recipe for every target; what
# differs is the compiler and its flags:
#   windows    with mingw-w64,
#   linux-x64  position-independent and with Debian's hardening flags,
# each with the compiler of an unpacked Debian system (tools/build-windows.sh
# and tools/build-portable.sh unpack theirs). Every source and header comes
# from Debian 13's signed indexes, never from this machine's own packages.
# Each prefix is kept in the cache, under the versions, the compiler's and
# this recipe's; it also holds each component's notice (name, version and
# licence, taken from its sources), the list of files it installed, or for
# glad's loader the SFML libraries it is compiled into, and in `sources`
# the archive and the packages it was built from.
# Usage: static-libs.sh windows|linux-x64 ROOT
set -euo pipefail
cd "$(dirname "$0")/../.."
source tools/lib/common.sh

# Runs in the target's build system: cmake and the compiler only.
build_dependencies() {
    local work=$1 prefix=$2 flags=$3 component
    shift 3
    local common=("$@" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
        -DCMAKE_C_FLAGS="$flags -ffile-prefix-map=$work=." -DCMAKE_CXX_FLAGS="$flags -ffile-prefix-map=$work=.")
    cmake -S "$work/freetype" -B "$work/build-freetype" "${common[@]}" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >"$work/freetype.log"
    cmake --build "$work/build-freetype" -j"$(nproc)" >>"$work/freetype.log"
    cmake --install "$work/build-freetype" >>"$work/freetype.log"
    cmake -S "$work/libsfml-dev" -B "$work/build-sfml" "${common[@]}" -DSFML_USE_SYSTEM_DEPS=ON \
        -DSFML_BUILD_AUDIO=OFF -DSFML_BUILD_NETWORK=OFF -DSFML_BUILD_EXAMPLES=OFF >"$work/sfml.log"
    cmake --build "$work/build-sfml" -j"$(nproc)" >>"$work/sfml.log"
    cmake --install "$work/build-sfml" >>"$work/sfml.log"

    mkdir -p "$prefix/notices"
    for component in freetype sfml; do
        cp "$work/notices/$component.txt" "$prefix/notices/"
        # The files each component installed: how the notices tell whose a linked file is.
        sort "$work/build-$component/install_manifest.txt" >"$prefix/notices/$component.files"
    done
    # glad's loader is compiled into each SFML library whose code calls OpenGL
    # through it (its symbols are sf_glad_*): those libraries are glad's files too.
    cp "$work/notices/glad.txt" "$prefix/notices/"
    local library
    while read -r library; do
        if grep -q sf_glad_ "$library"; then echo "$library"; fi
    done < <(grep '\.a$' "$prefix/notices/sfml.files") >"$prefix/notices/glad.files"
    if [ ! -s "$prefix/notices/glad.files" ]; then
        echo "no SFML library carries glad's loader (sf_glad_*): its notice would be linked in nowhere" >&2
        return 1
    fi
}

if [ "${1:-}" = --build ]; then
    shift
    build_dependencies "$@"
    exit 0
fi

cache=$(cache_dir)

target=${1:-} root=${2:-}
[ -n "$root" ] || { echo "usage: $0 windows|linux-x64 ROOT" >&2; exit 2; }
build=(bash "$PWD/tools/lib/debian-system.sh" enter "$root" --bind "$PWD" --bind "$cache")
case "$target" in
    windows)
        # shellcheck disable=SC2016 # dpkg-query's format, not the shell's
        compiler_version=$(chroot "$root" dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
        target_options=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake")
        flags=""
        ;;
    linux-x64)
        # shellcheck disable=SC2016 # dpkg-query's format, not the shell's
        compiler_version=$(chroot "$root" dpkg-query -W -f='${Version}' g++)
        target_options=(-DCMAKE_POSITION_INDEPENDENT_CODE=ON)
        # shellcheck disable=SC2016 # expanded by the shell in the Debian system
        flags=$(chroot "$root" env DEB_BUILD_MAINT_OPTIONS=hardening=+all sh -c \
            'echo $(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)')
        ;;
    *) echo "usage: $0 windows|linux-x64 ROOT" >&2; exit 2 ;;
esac

# SFML 2.6, the newest SFML 2: the interface the game is written for, with the
# scancodes that tell the keypad from the arrow keys on Windows. Debian 13
# ships it, with the FreeType that its graphics module needs.
suite=trixie
# In the cache, so that a build in an unpacked system sees it at the same path.
work=$(mktemp -d "$cache/work.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A private apt set-up that reads only the indexes of $suite, from the archive
# this machine uses; apt checks them against Debian's keys. The indexes are
# kept in the cache for the day, shared by every call; the rest is this call's.
apt_dir=$work/apt
mkdir -p "$apt_dir"/{archives/partial,parts}
mirror=$(bash tools/lib/debian-system.sh mirror)
for kind in deb deb-src; do
    echo "$kind [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main"
done >"$apt_dir/sources.list"
private_apt=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/parts"
    -o Dir::Cache="$apt_dir" -o Dir::State::status=/dev/null -o APT::Sandbox::User=root)
option=$(bash tools/lib/debian-system.sh apt-option "$suite")
if [ -n "$option" ]; then
    echo "$option;" >"$apt_dir/apt.conf"
    private_apt+=(-c "$apt_dir/apt.conf")
fi
indexes=$cache/static-libs/indexes
lists=$indexes/$suite-$(echo "$mirror $option" | sha256sum | cut -c1-12)-$(date -u +%F)
if [ ! -d "$lists" ]; then
    echo "Reading Debian $suite's source index, kept for today in $lists" >&2
    mkdir -p "$indexes" "$work/lists/partial"
    apt-get "${private_apt[@]}" -o Dir::State::Lists="$work/lists" -qq update >&2
    # Whole or not at all: moved into place, unless another call was first.
    mv -T "$work/lists" "$lists" 2>/dev/null || [ -d "$lists" ]
    # Earlier days' indexes, which no call reads any more.
    find "$indexes" -mindepth 1 -maxdepth 1 -type d -mtime +1 -exec rm -rf {} +
fi
private_apt+=(-o Dir::State::Lists="$lists")

version_of() {
    apt-cache "${private_apt[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -n1
}
sfml_version=$(version_of libsfml-dev)
freetype_version=$(version_of freetype)

# Upstream's tarball of a source package, checked against the signed index.
# Debian's own patches are for its shared libraries, so the upstream tarball
# is all a static build needs.
fetch_upstream() {
    local package=$1 line uri name hash
    line=$(apt-get "${private_apt[@]}" --print-uris source "$package" 2>/dev/null |
        grep -E "\.orig\.tar\.[a-z]+' " | grep -v -e '\.asc' -e '\.orig-')
    read -r uri name _ hash <<<"$line"
    uri=${uri//\'/}
    echo "Fetching $name" >&2
    /usr/lib/apt/apt-helper -qq download-file "$uri" "$work/$name" "$hash" >&2
    mkdir -p "$work/$package"
    tar -C "$work/$package" --strip-components=1 -xf "$work/$name"
}

fetch_sources() {
    fetch_upstream freetype
    fetch_upstream libsfml-dev
    local sfml=$work/libsfml-dev

    # Debian's tarball leaves out the headers that SFML bundles; its own
    # packages of them are the ones Debian builds SFML with.
    (cd "$work" && apt-get "${private_apt[@]}" -qq download libstb-dev:amd64 libvulkan-dev:amd64)
    for deb in "$work"/libstb-dev_*.deb "$work"/libvulkan-dev_*.deb; do dpkg-deb -x "$deb" "$work/headers"; done
    mkdir -p "$sfml/extlibs/headers/stb_image" "$sfml/extlibs/headers/vulkan"
    cp "$work"/headers/usr/include/stb/stb_image{,_write}.h "$sfml/extlibs/headers/stb_image/"
    cp -r "$work"/headers/usr/include/vulkan/*.h "$work/headers/usr/include/vk_video" "$sfml/extlibs/headers/vulkan/"
    # Where every source came from, for the builds' records.
    local archive
    archive=$(bash tools/lib/debian-system.sh archive-of "$mirror" "$lists")
    {
        echo "Static-Libraries-Archive: $archive"
        echo "Static-Libraries-Sources:"
        echo " freetype (= $freetype_version)"
        echo " libsfml (= $sfml_version)"
        for deb in "$work"/libstb-dev_*.deb "$work"/libvulkan-dev_*.deb; do
            # shellcheck disable=SC2016 # dpkg-deb's format, not the shell's
            dpkg-deb -W --showformat=' ${Package}:${Architecture} (= ${Version})\n' "$deb"
        done
    } >"$deps/sources"
    # mingw-w64's OpenGL import library is spelled in lower case, and Linux file names are case-sensitive.
    sed -i 's/"OpenGL32"/"opengl32"/' "$sfml/cmake/SFMLConfigDependencies.cmake.in"

    # What THIRD-PARTY-NOTICES.txt says of each: its licence from its sources,
    # and for SFML also those of the headers it was built with.
    mkdir -p "$work/notices"
    { echo "FreeType $freetype_version"; echo; cat "$work/freetype/LICENSE.TXT"; echo
        cat "$work/freetype/docs/FTL.TXT"; } >"$work/notices/freetype.txt"
    { echo "SFML $sfml_version"; echo; cat "$sfml/license.md"; echo
        echo "SFML's image loading is stb_image, as Debian's libstb-dev packs it:"; echo
        cat "$work/headers/usr/share/doc/libstb-dev/copyright"; } >"$work/notices/sfml.txt"

    # SFML carries an OpenGL loader that glad generated, as headers that its
    # window and graphics code compile in (gl.h, and wgl.h or glx.h for the
    # context). Debian's copyright file for SFML gives them as CC0-1.0 (glad's
    # code) and Expat (the parts from Khronos' headers, whose text gl.h quotes).
    local glad=$sfml/extlibs/headers/glad/include/glad context_header=glx.h generator
    [ "$target" != windows ] || context_header=wgl.h
    generator=$(sed -n 's/^ \* Loader generated by \(glad [^ ]*\) on .*/\1/p' "$glad/gl.h" | head -n1)
    [ -n "$generator" ] || { echo "SFML's glad/gl.h does not say which glad generated it" >&2; return 1; }
    { echo "The OpenGL loader in SFML $sfml_version, generated by $generator"; echo
        echo "SFML's window and graphics libraries carry OpenGL loader code that glad"
        echo "generated from Khronos' registry: SFML's extlibs/headers/glad/include/glad/gl.h"
        echo "and $context_header."
        echo
        echo "Copyright: 2007-2020, The Khronos Group Inc."
        echo "License: CC0-1.0 and Expat. The code that glad generated is under CC0-1.0;"
        echo "the portions based on Khronos' OpenGL headers are under the Expat licence"
        echo "that gl.h quotes:"
        echo
        sed -n '/^\*\* Copyright (c) [0-9-]* The Khronos Group Inc\./,/^\*\//p' "$glad/gl.h" | sed -e '$d' -e 's/^\*\* \{0,1\}//'
        echo
        echo "CC0-1.0:"
        echo
        cat /usr/share/common-licenses/CC0-1.0; } >"$work/notices/glad.txt"
    grep -q 'Permission is hereby granted' "$work/notices/glad.txt" ||
        { echo "SFML's glad/gl.h quotes no Khronos licence" >&2; return 1; }
}

# The recipe and the flags are part of the key, so that changing either rebuilds.
recipe=$({ declare -f fetch_upstream fetch_sources build_dependencies; echo "$flags"; } | sha256sum | cut -c1-12)
# No colon in the path (a version's epoch): make cannot take one.
deps=$cache/static-libs/$target/sfml-$sfml_version-freetype-$freetype_version-gcc-${compiler_version//:/_}-$recipe
mkdir -p "$(dirname "$deps")"
hold_lock "$deps"
if [ ! -e "$deps/done" ]; then
    rm -rf "$deps"
    mkdir -p "$deps"
    fetch_sources
    echo "Building FreeType $freetype_version, and SFML $sfml_version: system, window, graphics" >&2
    if ! "${build[@]}" bash "$PWD/tools/lib/static-libs.sh" --build "$work" "$deps" "$flags" "${target_options[@]}" >&2; then
        tail -n 30 "$work"/*.log >&2 || true
        rm -rf "$deps"
        exit 1
    fi
    touch "$deps/done"
fi
echo "SFML $sfml_version and FreeType $freetype_version for $target: $deps" >&2
echo "$deps"
