# shellcheck shell=bash
# What the build and test commands in tools/ share, each written once here.
# Sourced, from the checkout's top folder.

# Ends a tool's run, or the step it runs in, as failed, with REASON.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# What is built once and kept: Debian systems, sysroots and static libraries,
# each remade when it is a week old (the archive moves on).
# VELBORA_CACHE_DIR puts it elsewhere (a test's scratch folder).
cache_dir() {
    local cache=/var/cache/velbora
    if [ -n "${VELBORA_CACHE_DIR:-}" ]; then
        cache=$VELBORA_CACHE_DIR
    elif [ ! -w /var/cache ] && [ "$(id -u)" -ne 0 ]; then
        cache=${XDG_CACHE_HOME:-$HOME/.cache}/velbora
    fi
    mkdir -p "$cache"
    echo "$cache"
}
# Holds a lock on PATH.lock until the calling process ends: what two commands
# would make at PATH at once is made once, the second waiting to find it made.
hold_lock() {
    local fd
    exec {fd}>>"$1.lock"
    flock "$fd"
}
is_stale() {
    [ ! -s "$1" ] || [ -n "$(find "$1" -maxdepth 0 -mtime +6)" ]
}

# Every timestamp in what is built: SOURCE_DATE_EPOCH if set, else the last
# commit's. In a tree without git it is empty, and the configure step takes
# the newest release's date from CHANGELOG.md (cmake/SourceDateEpoch.cmake).
source_date_epoch() {
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
    else
        git log -1 --format=%ct 2>/dev/null || true
    fi
}

# The checkout's tracked files as they are in the working tree, uncommitted
# changes included, copied to DIR.
copy_checkout() {
    mkdir -p "$1"
    git ls-files -z | tar --null -T - --ignore-failed-read --owner=0 --group=0 -cf - | tar -C "$1" -xf -
}


# A value that CMake keeps in a configured tree: cached_value BUILD_DIR NAME.
cached_value() {
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"
}


# A compiler cache (ccache) for the builds that test behaviour, through the
# presets' CMAKE_CXX_COMPILER_LAUNCHER: one cache per system, in the cache
# folder, which the fresh Debian systems share. The builds whose bytes are
# compared never use one: their presets and commands set no launcher, and
# their systems have no ccache (buildinfo_record checks).
use_compiler_cache() {
    local system
    # shellcheck disable=SC1091 # the running system's, read where it runs
    system=$(. /etc/os-release && echo "$ID-${VERSION_CODENAME:-$VERSION_ID}-$(uname -m)")
    CCACHE_DIR=$(cache_dir)/ccache/$system
    # No base_dir: ccache would then hand the compiler relative paths, and
    # what it builds would no longer match a build without the cache.
    export CCACHE_DIR CCACHE_MAXSIZE=1G VELBORA_COMPILER_LAUNCHER=ccache
}

# The end-to-end driver, built for this machine: it plays the games that are
# built for others too (under Wine, qemu or in a Debian system).
build_e2e_driver() {
    use_compiler_cache
    cmake --preset default >/dev/null
    cmake --build --preset default --target velbora_e2e_tests -j"$(nproc)"
}
