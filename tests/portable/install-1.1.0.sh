#!/bin/sh
# install.sh as release 1.1.0 shipped it, kept for the upgrade tests: its
# records name every path in full.
# Installs Velbora for the current user: the game in ~/.local/bin, its menu
# entry, icon and metainfo under $XDG_DATA_HOME (~/.local/share when it is not
# set), where the desktop's menu finds them, and its manual page and docs in
# ~/.local/share/man and ~/.local/share/doc beside the game, where man finds
# them through PATH. --prefix DIR installs it all under DIR/bin and DIR/share.
# It never writes over a file it did not make: when one is in the way, it stops
# before writing anything and names it. What it made is recorded, each file
# with its checksum, in share/velbora/installed-files under ~/.local or DIR.
# --uninstall (with the same --prefix) removes what the record lists, as long
# as it is what was installed: a file changed or replaced since, or a folder
# now a symlink or holding other files, is left and named.
# Needs only sh, coreutils and iconv (part of glibc).
# Usage: install.sh [--prefix DIR] [--uninstall]
set -eu

me=${0##*/}
# Not echo: dash's echo would read the backslashes in a path.
say() {
    printf '%s\n' "$*"
}
usage() {
    say "usage: $0 [--prefix DIR] [--uninstall]" >&2
    exit 2
}
die() {
    say "$me: $*" >&2
    exit 1
}

prefix=
given=no
uninstall=no
while [ $# -gt 0 ]; do
    case $1 in
        --prefix) [ $# -ge 2 ] || usage; prefix=$2; given=yes; shift 2 ;;
        --prefix=*) prefix=${1#--prefix=}; given=yes; shift ;;
        --uninstall) uninstall=yes; shift ;;
        *) usage ;;
    esac
    # An empty DIR would be the current folder, and "--prefix --uninstall" a folder named like an option.
    if [ "$given" = yes ]; then
        case $prefix in '' | -*) usage ;; esac
    fi
done

# Trailing slashes go, so that "/" gives /bin rather than //bin.
if [ "$given" = yes ]; then
    case $prefix in /*) ;; *) prefix=$(pwd)/$prefix ;; esac
    root=${prefix%"${prefix##*[!/]}"}
    data=$root/share
    where=$prefix
else
    case ${HOME:-} in /*) ;; *) die "HOME is not set to a folder: give --prefix DIR" ;; esac
    root=${HOME%"${HOME##*[!/]}"}/.local
    data=$root/share
    # A relative XDG_DATA_HOME is invalid and to be ignored, as the XDG base directories say.
    case ${XDG_DATA_HOME:-} in /*) data=${XDG_DATA_HOME%"${XDG_DATA_HOME##*[!/]}"} ;; esac
    where=$root
fi
bin=$root/bin
record=$root/share/velbora/installed-files
# Paths go into the record one a line, and the game's into the menu entry, which holds UTF-8 text only.
case $root$data in
    *[[:cntrl:]]*) die "cannot install under a path with a newline or another control character" ;;
esac
printf '%s' "$bin" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 ||
    die "cannot install under $bin: a menu entry can only name a path in UTF-8"

checksum() {
    set -- "$(sha256sum <"$1")"
    printf '%s' "${1%% *}"
}
left() {
    say "$me: left $1: $2" >&2
}
# Removes what a record ($1) lists, newest first, each thing only while it is
# still what was installed, and nothing below a folder that is now a symlink:
# what is there now is the user's.
remove_listed() {
    moved=$(printf '%s\n' "$1" | sed -n 's/^dir //p' | while IFS= read -r dir; do
        [ ! -L "$dir" ] || printf '%s\n' "$dir"
    done)
    printf '%s\n' "$1" | sed -n '1!G;h;$p' | while IFS= read -r line; do
        path=${line#* }
        if below_moved "$path"; then continue; fi
        case ${line%% *} in
            '') ;;
            dir)
                if [ -L "$path" ]; then
                    left "$path" "it is a symlink now"
                elif [ -d "$path" ]; then
                    rmdir "$path" 2>/dev/null || left "$path" "it holds files of others"
                elif [ -e "$path" ]; then
                    left "$path" "it is no longer a folder"
                fi
                ;;
            record)
                if [ -f "$path" ] && [ ! -L "$path" ]; then rm -f "$path" || :; fi
                ;;
            *[!0-9a-f]*)
                left "$line" "the record holds no checksum for it"
                ;;
            *)
                if [ -L "$path" ] || [ -e "$path" ]; then
                    if [ ! -L "$path" ] && [ -f "$path" ] && [ "$(checksum "$path")" = "${line%% *}" ]; then
                        rm -f "$path" || :
                    else
                        left "$path" "it changed or was replaced since the install"
                    fi
                fi
                ;;
        esac
    done
}
below_moved() {
    [ -n "$moved" ] || return 1
    ! printf '%s\n' "$moved" | while IFS= read -r dir; do
        case $1 in "$dir"/*) exit 1 ;; esac
    done
}

if [ "$uninstall" = yes ]; then
    [ -f "$record" ] || die "Velbora is not installed under $where"
    remove_listed "$(cat "$record")"
    say "Velbora removed from $where"
    exit 0
fi

self=$(readlink -f -- "$0")
here=${self%/*}
id=io.github.velbora.Velbora

# Calls "$1 MODE SOURCE DESTINATION" for each file installed.
files() {
    "$1" 755 velbora "$bin/velbora"
    # The menu starts the game by its full path: the prefix's bin/ need not be on PATH.
    "$1" 644 "$id.desktop" "$data/applications/$id.desktop"
    "$1" 644 "$id.svg" "$data/icons/hicolor/scalable/apps/$id.svg"
    "$1" 644 "$id.metainfo.xml" "$data/metainfo/$id.metainfo.xml"
    "$1" 644 velbora.6 "$root/share/man/man6/velbora.6"
    for doc in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
        "$1" 644 "$doc" "$root/share/doc/velbora/$doc"
    done
}

# Every check comes before the first write, so that a refusal leaves no trace.
blocked=no
refuse() {
    say "$me: $1" >&2
    blocked=yes
}
can_make() {
    dir=${1%/*}
    while [ ! -e "${dir:-/}" ] && [ ! -L "$dir" ]; do dir=${dir%/*}; done
    if [ ! -d "${dir:-/}" ] || [ ! -w "${dir:-/}" ]; then
        refuse "cannot make $1: ${dir:-/} is not a folder it may write in"
    fi
}
check() {
    [ -f "$here/$2" ] || die "$here/$2 is missing: unpack the whole tarball again"
    if [ -e "$3" ] || [ -L "$3" ]; then
        if [ -L "$3" ] || [ ! -f "$3" ] || [ ! -f "$record" ] ||
            ! grep -qxF -- "$(checksum "$3" 2>/dev/null) $3" "$record"; then
            refuse "$3 is in the way: this install did not make it (move it away to install)"
            return
        fi
    fi
    can_make "$3"
}
files check
if [ -L "$record" ] || { [ -e "$record" ] && [ ! -f "$record" ]; }; then
    refuse "$record is in the way: it is not a record of this install"
fi
can_make "$record"
[ "$blocked" = no ] || die "nothing installed"

# Installed again over an earlier install: that one goes first, so that the
# record stays whole. The checks above found its files unchanged.
[ ! -f "$record" ] || remove_listed "$(cat "$record")"

made=
recording=no
tmp=
finished=no
# A failure half-way takes back what this install made.
cleanup() {
    [ "$finished" = no ] || return 0
    set +e
    rm -f ${tmp:+"$tmp"}
    remove_listed "$made"
    say "$me: stopped before the end; removed what it had made" >&2
}
trap cleanup EXIT
trap 'exit 1' HUP INT TERM

note() {
    made="$made$1
"
    [ "$recording" = no ] || printf '%s\n' "$1" >>"$record"
}
make_dir() {
    { [ -z "$1" ] || [ -d "$1" ]; } && return
    make_dir "${1%/*}"
    mkdir -m 755 "$1"
    note "dir $1"
}
# Exec's value is quoted as freedesktop.org's desktop entry format wants, then escaped as a string.
exec_value() {
    printf '"%s"' "$(printf '%s\n' "$1" | sed 's/[\\"`$]/\\&/g; s/%/%%/g; s/\\/\\\\/g')"
}
desktop_entry() {
    while IFS= read -r line || [ -n "$line" ]; do
        case $line in
            Exec=*) printf 'Exec=%s\n' "$(exec_value "$bin/velbora")" ;;
            *) printf '%s\n' "$line" ;;
        esac
    done
}
# A new file is made beside its place and renamed onto it: a symlink there
# is replaced, never written through.
put_new() {
    chmod "$1" "$tmp"
    mv -f "$tmp" "$2"
    tmp=
}
put() {
    make_dir "${3%/*}"
    tmp=$(mktemp "${3%/*}/.velbora.XXXXXX")
    if [ "$2" = "$id.desktop" ]; then
        desktop_entry <"$here/$2" >"$tmp"
    else
        cat "$here/$2" >"$tmp"
    fi
    # Recorded before it is in place: an install cut short leaves no file out of the record.
    note "$(checksum "$tmp") $3"
    put_new "$1" "$3"
}

# The record first, then each thing as it is made: an install cut short
# leaves a record that --uninstall can use.
make_dir "${record%/*}"
note "record $record"
tmp=$(mktemp "${record%/*}/.velbora.XXXXXX")
printf '%s' "$made" >"$tmp"
put_new 644 "$record"
recording=yes
files put
finished=yes

q() {
    printf "'%s'" "$(printf '%s\n' "$1" | sed "s/'/'\\\\''/g")"
}
say "Velbora installed under $where: start it from the menu, or run $bin/velbora"
if [ "$given" = yes ]; then
    say "To remove it: sh $(q "$self") --prefix $(q "$prefix") --uninstall"
else
    say "To remove it: sh $(q "$self") --uninstall"
fi
