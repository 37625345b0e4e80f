#!/usr/bin/env bash
# Minimal Debian systems, to build in and to play in: the one place that makes,
# unpacks and enters them. Needs root.
#   debian-system.sh mirror
#       prints the Debian archive that every system is made from: the one that
#       VELBORA_MIRROR names (a mirror of an earlier day, say), else the one of
#       this machine's apt sources, so that nothing else has to name one;
#   debian-system.sh apt-option SUITE
#       prints the apt setting a system of SUITE needs from that archive, if
#       any: a moving suite's Release file, or any in an archive of an
#       earlier day, may be past its date;
#   debian-system.sh make SUITE [PACKAGE...]
#       SUITE by codename, number or "testing" (tools/lib/debian-suites.sh);
#       prints the path of a tarball of a minimal SUITE holding the packages
#       and what they depend on, made with mmdebstrap and kept in the cache.
#       With VELBORA_PINS, a build's .buildinfo, the system holds exactly the
#       packages and versions it records as installed, or is not made, the
#       packages that differ named;
#   debian-system.sh recorded BUILDINFO
#       prints those packages, "NAME:ARCH VERSION", one a line;
#   debian-system.sh missing SUITE LIST
#       prints the packages of LIST (lines as recorded prints them) that the
#       archive's SUITE does not serve at that version;
#   debian-system.sh unpack DIR SUITE [PACKAGE...]
#       makes that system if needed and unpacks it into DIR;
#   debian-system.sh archive ROOT
#       prints where the system at ROOT came from: the archive, the suite and
#       the date of the suite's Release file, which a build's record gives;
#   debian-system.sh archive-of MIRROR LISTS
#       the same for the indexes of MIRROR in apt's lists folder LISTS;
#   debian-system.sh enter ROOT [--x11] [--bind DIR]... COMMAND...
#       runs COMMAND in the unpacked system at ROOT, as root, with /proc, /sys,
#       /dev, with --x11 this machine's X sockets, and each DIR at its own
#       path, mounted in a mount namespace of the command's own, so that
#       nothing is left mounted. COMMAND replaces this script, keeping its
#       process ID: the end-to-end tests use it as their launcher.
#   debian-system.sh enter ROOT --sandbox TREE [--bind DIR]... COMMAND...
#       runs COMMAND, code we did not write (a source tree to rebuild), in a
#       sandbox it cannot leave: as an unprivileged user that owns TREE, the
#       one folder it may write besides ROOT's own, with no network, no
#       /sys, a /dev of null, zero, full, random, urandom and tty, each DIR
#       read-only, in process namespaces of its own (every process it leaves
#       is killed with it), and unable to gain privileges again.
set -euo pipefail
# A function that fails inside $(...) fails its caller too.
shopt -s inherit_errexit
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tools/lib/common.sh
source "$here/common.sh"
# shellcheck source=tools/lib/debian-suites.sh
source "$here/debian-suites.sh"
# shellcheck source=tools/lib/buildinfo.sh
source "$here/buildinfo.sh"

mirror() {
    if [ -n "${VELBORA_MIRROR:-}" ]; then
        echo "$VELBORA_MIRROR"
        return
    fi
    debian_archive() {
        # shellcheck disable=SC2016 # apt-get's format, not the shell's
        apt-get indextargets --format '$(REPO_URI)' 'Created-By: Packages' 'Origin: Debian' 'Label: Debian' | head -n1
    }
    local found
    found=$(debian_archive)
    if [ -z "$found" ]; then
        apt-get update >&2
        found=$(debian_archive)
    fi
    [ -n "$found" ] || { echo "$0: no Debian archive in this machine's apt sources" >&2; return 1; }
    echo "$found"
}

apt_option() {
    if [ -n "${VELBORA_MIRROR:-}" ] || [ "$(debian_suite_field "$1" status 2>/dev/null)" = testing ]; then
        echo 'Acquire::Check-Valid-Until "false"'
    fi
}

make_system() {
    local suite=${1:?usage: $0 make SUITE [PACKAGE...]} base mirror
    shift
    suite=$(debian_suite_codename "$suite")
    bash "$here/install-packages.sh" debian-systems >&2
    local aptopts=() option
    option=$(apt_option "$suite")
    [ -z "$option" ] || aptopts=(--aptopt="$option")
    mirror=$(mirror)
    local pins="" packages=("$@")
    if [ -n "${VELBORA_PINS:-}" ]; then
        pins=$(buildinfo_installed "$VELBORA_PINS")
        # Every recorded package at its version, so that apt fails on one the archive lacks.
        mapfile -t packages < <(awk '{ sub(/:[^:]*$/, "", $1); print $1 "=" $2 }' <<<"$pins")
    fi
    # Where the system came from, written into it before mmdebstrap clears apt's lists.
    local hook
    printf -v hook '%q ' bash "$here/debian-system.sh" record-archive "$mirror"
    # shellcheck disable=SC2016 # mmdebstrap gives the hook the system's path as $1
    hook+='"$1"'
    base=$(cache_dir)/debian-$suite-$({ echo "$mirror $*"; echo "$pins"; declare -f archive_line record_archive; } |
        sha256sum | cut -c1-12).tar
    hold_lock "$base"
    local same
    if is_stale "$base" && [ -n "$pins" ] && same=$(system_holding "$suite" "$mirror" "$pins"); then
        # A system made for another call that holds exactly these packages:
        # one system per release and set of packages, made once.
        echo "Debian $suite with every package at its version in $VELBORA_PINS: $same" >&2
        echo "$same"
        return
    fi
    if is_stale "$base"; then
        echo "Making a minimal Debian $suite${*:+ with $*}${pins:+, every package at its version in $VELBORA_PINS,} from $mirror, kept in $base" >&2
        local include=() hooks=(--customize-hook="$hook")
        [ ${#packages[@]} -gt 0 ] && include=(--include="$(IFS=,; echo "${packages[*]}")")
        # Global: the trap runs after this function has returned.
        partial=$base.$$
        trap 'rm -f "$partial" "$partial".pins "$partial".pref "$partial".installed' EXIT
        if [ -n "$pins" ]; then
            echo "$pins" >"$partial.pins"
            # Essential packages too, which mmdebstrap picks before the ones included.
            awk '{ sub(/:[^:]*$/, "", $1); printf "Package: %s\nPin: version %s\nPin-Priority: 1001\n\n", $1, $2 }' \
                <<<"$pins" >"$partial.pref"
            local setup check
            # shellcheck disable=SC2016 # mmdebstrap gives the hook the system's path as $1
            printf -v setup 'mkdir -p "$1/etc/apt/preferences.d" && cp %q "$1/etc/apt/preferences.d/velbora-pins"' \
                "$partial.pref"
            printf -v check '%q ' bash "$here/debian-system.sh" check-pins "$partial.pins"
            # shellcheck disable=SC2016 # mmdebstrap gives the hook the system's path as $1
            hooks=(--setup-hook="$setup" --customize-hook="$check"'"$1"' "${hooks[@]}")
        fi
        if ! mmdebstrap --variant=minbase --format=tar "${aptopts[@]}" "${include[@]}" "${hooks[@]}" \
            "$suite" "$partial" "$mirror" >&2
        then
            echo "$0: could not make Debian $suite from $mirror; has the archive stopped serving it?" >&2
            return 1
        fi
        { echo "$suite $mirror"; installed_in "$partial"; } >"$partial.installed"
        mv "$partial.installed" "$base.installed"
        mv "$partial" "$base"
    fi
    echo "$base"
}

# "NAME:ARCH VERSION" of each package installed in the system tarball FILE, sorted.
installed_in() {
    tar -xOf "$1" ./var/lib/dpkg/status |
        awk '$1 == "Package:" { name = $2 } $1 == "Architecture:" { arch = $2 } $1 == "Version:" { version = $2 }
            $1 == "Status:" { state = $0 }
            /^$/ { if (state == "Status: install ok installed") print name ":" arch, version; state = "" }
            END { if (state == "Status: install ok installed") print name ":" arch, version }' | sort
}

# The cached system of SUITE from MIRROR, not stale, that holds exactly the
# packages of PINS ("NAME:ARCH VERSION" lines), as its record made beside it says.
system_holding() {
    local suite=$1 mirror=$2 wanted record
    wanted=$({ echo "$suite $mirror"; sort <<<"$3"; })
    for record in "$(cache_dir)/debian-$suite-"*.tar.installed; do
        if [ -f "$record" ] && ! is_stale "${record%.installed}" && [ "$(cat "$record")" = "$wanted" ]; then
            echo "${record%.installed}"
            return 0
        fi
    done
    return 1
}

# The archive, the suite and the date of its Release file, as apt's lists in LISTS have them.
archive_line() {
    local mirror=$1 lists=$2 release
    release=$(find "$lists" -name '*_InRelease' | head -n1)
    [ -n "$release" ] || { echo "$0: no InRelease in $lists" >&2; return 1; }
    awk '$1 == "Codename:" { codename = $2 } $1 == "Suite:" { suite = $2 } $1 == "Date:" { sub(/^Date: */, ""); date = $0 }
        END { printf "%s (%s), its Release of %s\n", codename, suite, date }' "$release" | sed "s|^|$mirror |"
}
# Run in mmdebstrap's customize hook, while the new system at ROOT still has apt's lists.
record_archive() {
    local mirror=$1 root=$2
    archive_line "$mirror" "$root/var/lib/apt/lists" >"$root/etc/velbora-archive"
}

# Run in mmdebstrap's customize hook: the system at ROOT holds the packages of PINS, and no other.
check_pins() {
    local pins=$1 root=$2 installed
    # shellcheck disable=SC2016 # dpkg-query's format, not the shell's
    installed=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Abbrev} ${Package}:${Architecture} ${Version}\n' |
        sed -n 's/^ii  *//p' | sort) || return 1
    [ "$installed" != "$(sort "$pins")" ] || return 0
    echo "$0: the system does not hold exactly the recorded packages:" >&2
    { diff <(echo "$installed") <(sort "$pins") || true; } | sed -n 's/^> */    recorded: /p; s/^< */    here:     /p' >&2
    return 1
}

# "NAME:ARCH VERSION" of every amd64 and all package the archive's SUITE
# serves, read with a private apt set-up of its own into DIR.
served() {
    local suite=$1 mirror=$2 option=$3 dir=$4 apt
    mkdir -p "$dir/lists/partial" "$dir/parts" || return 1
    echo "deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
        >"$dir/sources.list" || return 1
    apt=(-o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts="$dir/parts" -o Dir::Cache="$dir"
        -o Dir::State::Lists="$dir/lists" -o Dir::State::status=/dev/null -o APT::Sandbox::User=root
        -o APT::Architectures=amd64 -o Acquire::Languages=none)
    if [ -n "$option" ]; then
        echo "$option;" >"$dir/apt.conf" || return 1
        apt+=(-c "$dir/apt.conf")
    fi
    apt-get "${apt[@]}" -qq update >&2 || { echo "$0: cannot read Debian $suite's index in $mirror" >&2; return 1; }
    apt-cache "${apt[@]}" dumpavail |
        awk '$1 == "Package:" { name = $2 } $1 == "Architecture:" { arch = $2 } $1 == "Version:" { version = $2 }
            /^$/ && name != "" { print name ":" arch, version; name = "" }
            END { if (name != "") print name ":" arch, version }' || return 1
}
missing() {
    local suite list=${2:?usage: $0 missing SUITE LIST} mirror option dir status=0
    suite=$(debian_suite_codename "${1:?}") || return 1
    mirror=$(mirror) || return 1
    option=$(apt_option "$suite") || return 1
    dir=$(mktemp -d) || return 1
    served "$suite" "$mirror" "$option" "$dir" >"$dir/served" || status=$?
    [ "$status" -ne 0 ] || awk 'NR == FNR { served[$0]; next } !($0 in served)' "$dir/served" "$list" || status=$?
    rm -rf "$dir"
    return "$status"
}

# The user a sandbox runs as: nobody, who owns no file of this machine.
sandbox_user=65534:65534

enter() {
    local root=${1:?usage: $0 enter ROOT [--x11] [--sandbox TREE] [--bind DIR]... COMMAND...} x11=no binds=()
    local sandbox=""
    shift
    while :; do
        case "${1:-}" in
            --x11) x11=yes; shift ;;
            --sandbox) sandbox=$(realpath "${2:?}"); shift 2 ;;
            --bind) binds+=("$(realpath "${2:?}")"); shift 2 ;;
            *) break ;;
        esac
    done
    [ $# -gt 0 ] || { echo "usage: $0 enter ROOT [--x11] [--sandbox TREE] [--bind DIR]... COMMAND..." >&2; return 2; }
    if [ -n "$sandbox" ]; then
        # No symbolic link is followed: the tree's links may point anywhere.
        chown -R -h "$sandbox_user" "$sandbox"
        # shellcheck disable=SC2016 # a script of its own, with its own arguments
        exec unshare --mount --net --pid --ipc --uts --fork --kill-child bash -euc '
            root=$1 tree=$2 user=$3 count=$4
            shift 4
            mount --make-rprivate /
            mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
            mount -t tmpfs -o mode=755,nosuid,size=64k dev "$root/dev"
            for node in null zero full random urandom tty; do
                touch "$root/dev/$node"
                mount --bind "/dev/$node" "$root/dev/$node"
            done
            ln -s /proc/self/fd "$root/dev/fd"
            for dir in "${@:1:$count}"; do
                mkdir -p "$root/$dir"
                mount --bind "$dir" "$root/$dir"
                mount -o remount,bind,ro "$root/$dir"
            done
            shift "$count"
            mkdir -p "$root/$tree"
            mount --bind "$tree" "$root/$tree"
            exec setpriv --no-new-privs chroot --userspec="$user" "$root" env HOME=/tmp "$@"
        ' bash "$root" "$sandbox" "$sandbox_user" "${#binds[@]}" "${binds[@]}" "$@"
    fi
    # shellcheck disable=SC2016 # a script of its own, with its own arguments
    exec unshare --mount bash -euc '
        root=$1 x11=$2 count=$3
        shift 3
        mount -t proc proc "$root/proc"
        mount --rbind /sys "$root/sys"
        mount --rbind /dev "$root/dev"
        if [ "$x11" = yes ] && [ -d /tmp/.X11-unix ]; then
            mkdir -p "$root/tmp/.X11-unix"
            mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
        fi
        for dir in "${@:1:$count}"; do
            mkdir -p "$root/$dir"
            mount --bind "$dir" "$root/$dir"
        done
        shift "$count"
        exec chroot "$root" "$@"
    ' bash "$root" "$x11" "${#binds[@]}" "${binds[@]}" "$@"
}

command=${1:-}
shift || true
case "$command" in
    mirror) mirror ;;
    apt-option) apt_option "${1:?usage: $0 apt-option SUITE}" ;;
    make) make_system "$@" ;;
    unpack)
        dir=${1:?usage: $0 unpack DIR SUITE [PACKAGE...]}
        shift
        tarball=$(make_system "$@")
        mkdir -p "$dir"
        tar -C "$dir" -xf "$tarball"
        ;;
    archive) cat "${1:?usage: $0 archive ROOT}/etc/velbora-archive" ;;
    record-archive) record_archive "$@" ;;
    recorded) buildinfo_installed "${1:?usage: $0 recorded BUILDINFO}" ;;
    check-pins) check_pins "$@" ;;
    missing) missing "$@" ;;
    archive-of) archive_line "$@" ;;
    enter) enter "$@" ;;
    *) echo "usage: $0 mirror | apt-option SUITE | make SUITE [PACKAGE...] | recorded BUILDINFO | missing SUITE LIST | unpack DIR SUITE [PACKAGE...] | archive ROOT | archive-of MIRROR LISTS | enter ROOT [--x11] [--sandbox TREE] [--bind DIR]... COMMAND..." >&2
        exit 2 ;;
esac
