#!/usr/bin/env bash
# Cross-builds Velbora for 64-bit Windows on Debian: velbora.exe, a zip and an
# installer in build-windows/. SFML and FreeType are built from Debian's
# source packages as static libraries, once, and kept in the cache.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh windows

# SFML 2.6, the newest SFML 2: the interface the game is written for, with the
# scancodes that tell the keypad from the arrow keys on Windows. Debian 13
# ships it, with the FreeType that its graphics module needs.
suite=trixie
toolchain=$(pwd)/cmake/toolchains/mingw-w64-x86_64.cmake
if [ -w /var/cache ] || [ "$(id -u)" -eq 0 ]; then
    cache=/var/cache/velbora
else
    cache=${XDG_CACHE_HOME:-$HOME/.cache}/velbora
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A private apt set-up that reads only the source index of $suite, from the
# archive this machine uses; apt checks that index against Debian's keys.
apt_dir=$work/apt
mkdir -p "$apt_dir"/{lists/partial,archives/partial,parts}
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(bash tools/debian-archive.sh) $suite main" \
    >"$apt_dir/sources.list"
private_apt=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/parts"
    -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir" -o Dir::State::status=/dev/null)
echo "Reading Debian $suite's source index"
apt-get "${private_apt[@]}" -qq update

version_of() {
    apt-cache "${private_apt[@]}" showsrc "$1" | sed -n 's/^Version: //p' | sort -V | tail -n1
}
sfml_version=$(version_of libsfml-dev)
freetype_version=$(version_of freetype)
compiler_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
# The recipe below is part of the key, so that changing it rebuilds.
recipe=$(sed -n '/^# --- recipe/,/^# --- end of recipe/p' "$0" | sha256sum | cut -c1-12)
deps=$cache/windows-deps/sfml-$sfml_version-freetype-$freetype_version-mingw-$compiler_version-$recipe

# Upstream's tarball of a source package, checked against the signed index.
# Debian's own patches are for its Linux builds, so the upstream tarball is
# all a Windows build needs.
fetch_upstream() {
    local package=$1 line uri name hash
    line=$(apt-get "${private_apt[@]}" --print-uris source "$package" 2>/dev/null |
        grep -E "\.orig\.tar\.[a-z]+' " | grep -v -e '\.asc' -e '\.orig-')
    read -r uri name _ hash <<<"$line"
    uri=${uri//\'/}
    echo "Fetching $name"
    /usr/lib/apt/apt-helper -qq download-file "$uri" "$work/$name" "$hash"
    mkdir -p "$work/$package"
    tar -C "$work/$package" --strip-components=1 -xf "$work/$name"
}

# --- recipe
build_dependencies() {
    local prefix=$1
    fetch_upstream freetype
    fetch_upstream libsfml-dev
    local sfml=$work/libsfml-dev

    # Debian's tarball leaves out the headers that SFML bundles; its own
    # packages of them are the ones Debian builds SFML with.
    (cd "$work" && apt-get -qq download libstb-dev libvulkan-dev)
    for deb in "$work"/libstb-dev_*.deb "$work"/libvulkan-dev_*.deb; do dpkg-deb -x "$deb" "$work/headers"; done
    mkdir -p "$sfml/extlibs/headers/stb_image" "$sfml/extlibs/headers/vulkan"
    cp "$work"/headers/usr/include/stb/stb_image{,_write}.h "$sfml/extlibs/headers/stb_image/"
    cp -r "$work"/headers/usr/include/vulkan/*.h "$work/headers/usr/include/vk_video" "$sfml/extlibs/headers/vulkan/"
    # mingw-w64's OpenGL import library is spelled in lower case, and Linux file names are case-sensitive.
    sed -i 's/"OpenGL32"/"opengl32"/' "$sfml/cmake/SFMLConfigDependencies.cmake.in"

    local common=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix"
        -DCMAKE_C_FLAGS="-ffile-prefix-map=$work=." -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$work=.")
    echo "Building FreeType $freetype_version"
    cmake -S "$work/freetype" -B "$work/build-freetype" "${common[@]}" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
        -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >"$work/freetype.log"
    cmake --build "$work/build-freetype" -j"$(nproc)" >>"$work/freetype.log"
    cmake --install "$work/build-freetype" >>"$work/freetype.log"

    echo "Building SFML $sfml_version: system, window, graphics"
    cmake -S "$sfml" -B "$work/build-sfml" "${common[@]}" -DSFML_USE_SYSTEM_DEPS=ON -DSFML_BUILD_AUDIO=OFF \
        -DSFML_BUILD_NETWORK=OFF -DSFML_BUILD_EXAMPLES=OFF >"$work/sfml.log"
    cmake --build "$work/build-sfml" -j"$(nproc)" >>"$work/sfml.log"
    cmake --install "$work/build-sfml" >>"$work/sfml.log"
}
# --- end of recipe

if [ ! -e "$deps/done" ]; then
    rm -rf "$deps"
    mkdir -p "$deps"
    build_dependencies "$deps" || {
        tail -n 30 "$work"/*.log >&2 || true
        rm -rf "$deps"
        exit 1
    }
    touch "$deps/done"
fi
echo "SFML $sfml_version and FreeType $freetype_version for Windows: $deps"

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$deps" -DBUILD_TESTING=OFF
cmake --build build-windows -j"$(nproc)"
(cd build-windows && cpack)
ls -l build-windows/velbora.exe build-windows/velbora-*-windows-x64.{zip,exe}
