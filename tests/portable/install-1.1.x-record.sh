#!/bin/sh
# install.sh as it was after release 1.1.0, kept for the take-over tests: its
# records give each path relative to the home (or DIR), with its checksum.
# Installs Velbora for the current user: the game in ~/.local/bin, its menu
# entry, icon and metainfo under $XDG_DATA_HOME (~/.local/share when it is not
# set), where the desktop's menu finds them, and its manual page and docs in
# ~/.local/share/man and ~/.local/share/doc beside the game, where man finds
# them through PATH. --prefix DIR installs it all under DIR/bin and DIR/share.
# A copy of this script stays in share/velbora/ and removes the game with
# --uninstall once the tarball is gone.
#
# It never writes over a file it did not make: when one is in the way, it stops
# before writing anything and names it. An install, upgrade or downgrade is one
# transaction: every new file is written beside its place first
# (.NAME.velbora-new.*), then each is renamed in, the file it replaces set
# aside (.NAME.velbora-old.*) until the new record is in place. A failure or a
# signal before then puts the earlier install back; after a SIGKILL, the next
# run finds what was left, by those names, and does the same before anything
# else. What it made is recorded, each file with its checksum and its path
# relative to the home (or DIR), in share/velbora/installed-files.
# --uninstall removes what the record lists as long as it is inside that
# folder, a file of the game, and what was installed: anything else is kept,
# and named with the reason.
# Needs only sh, coreutils (or busybox), sed, grep and iconv (part of glibc).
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
left() {
    say "$me: kept $1: $2" >&2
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

self=$(readlink -f -- "$0")
here=${self%/*}
id=io.github.velbora.Velbora
format='velbora-installed-files 2'
cr=$(printf '\r')

# The folder that a path ($1) is, symlinks resolved as far as it exists.
real_path() {
    set -- "$1" ""
    while [ ! -d "${1:-/}" ]; do set -- "${1%/*}" "/${1##*/}$2"; done
    printf '%s%s\n' "$(cd -P -- "${1:-/}" && pwd -P)" "$2"
}

# $base is the folder that the record's paths are relative to: the home, or DIR.
# Trailing slashes go, so that "/" gives /bin rather than //bin.
if [ "$given" = yes ]; then
    case $prefix in /*) ;; *) prefix=$(pwd)/$prefix ;; esac
    base=${prefix%"${prefix##*[!/]}"}
    root=$base
    data=$root/share
    # dpkg owns /usr (and /, whose bin/ is /usr/bin): a file put there would
    # clash with a package's, and be removed or replaced by either side.
    # /usr/local is left to the machine's administrator.
    case $(real_path "$root/") in
        /usr/local | /usr/local/*) ;;
        / | /usr | /usr/* | /bin | /bin/* | /sbin | /sbin/* | /lib | /lib/* | /lib64 | /etc | /etc/* | /var)
            die "will not install under $prefix: the system's package manager owns it, and its packages' files and ours would replace each other; use --prefix /usr/local for all users, or no --prefix for yourself"
            ;;
    esac
elif [ "$uninstall" = yes ] && [ -f "$here/installed-files" ] && [ "${here%/share/velbora}" != "$here" ]; then
    # The copy kept with an install removes that install, wherever it is now.
    root=${here%/share/velbora}
    base=
    data=
else
    case ${HOME:-} in /*) ;; *) die "HOME is not set to a folder: give --prefix DIR" ;; esac
    base=${HOME%"${HOME##*[!/]}"}
    root=$base/.local
    data=$root/share
    # A relative XDG_DATA_HOME is invalid and to be ignored, as the XDG base directories say.
    case ${XDG_DATA_HOME:-} in /*) data=${XDG_DATA_HOME%"${XDG_DATA_HOME##*[!/]}"} ;; esac
    case $data in
        "$base"/*) ;;
        *) die "cannot install with XDG_DATA_HOME outside your home ($data): unset it, or give --prefix DIR" ;;
    esac
fi
bin=$root/bin
record=$root/share/velbora/installed-files
where=$root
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
# A regular file, not a symlink, with the checksum $2.
sums_to() {
    [ -f "$1" ] && [ ! -L "$1" ] && [ "$(checksum "$1" 2>/dev/null)" = "$2" ]
}
# The start of the names a run gives to a file beside PATH ($1) while it
# works: its new version ($2 new), or the one it replaces, set aside ($2 old).
beside() {
    printf '%s/.%s.velbora-%s.' "${1%/*}" "${1##*/}" "$2"
}

# Prints the record in $1, meant to be at $2, as it can be trusted: a line
# "base FOLDER", the folder its paths are relative to now, a line "was
# FOLDER", the one they were relative to when it was written, then one
# "SUM PATH" or "dir PATH" a line, each PATH absolute. A line naming a path
# outside that folder, or that is no line of a record, is named and left out.
parse_record() {
    first=$(head -n 1 "$1" | tr -d '\r')
    mine=$(sed -n 's/^record //p' "$1" | head -n 1 | tr -d '\r')
    if [ "$first" = "$format" ]; then
        case $mine in
            share/velbora/installed-files | .local/share/velbora/installed-files) ;;
            *) die "$2 is no record that this install can read: move it away" ;;
        esac
        case $2 in */"$mine") now=${2%/"$mine"} ;; *) die "$2 is no record of an install there: move it away" ;; esac
        was=$(sed -n 's/^base //p' "$1" | head -n 1 | tr -d '\r')
        from=
    else
        # 1.1.0 named each path in full: its own path gives the folder they were under.
        case $mine in
            /*/share/velbora/installed-files) ;;
            *) die "$2 is no record that this install can read: move it away" ;;
        esac
        from=${mine%/share/velbora/installed-files}
        now=${2%/share/velbora/installed-files}
        case $from in */.local) from=${from%/.local} now=${now%/.local} ;; esac
        was=$from
    fi
    printf 'base %s\nwas %s\n' "$now" "$was"
    while IFS= read -r line || [ -n "$line" ]; do
        line=${line%"$cr"}
        kind=${line%% *} path=${line#* }
        case $kind in
            velbora-installed-files | base) continue ;;
            record)
                [ "$path" = "$mine" ] || left "$path" "the record names it as itself"
                continue
                ;;
            dir) ;;
            *[!0-9a-f]* | '') left "$line" "it is no line of a record"; continue ;;
            *) [ ${#kind} -eq 64 ] || { left "$line" "it is no line of a record"; continue; } ;;
        esac
        if [ -n "$from" ]; then
            case $path in
                "$from"/*) path=${path#"$from"/} ;;
                "$from") path=. ;;
                *) left "$path" "it is outside $from, where Velbora was installed"; continue ;;
            esac
        fi
        case $kind:/$path/ in
            dir:/./) printf 'dir %s\n' "$now"; continue ;;
            *://* | */../* | */./*) left "$path" "it is outside $now, where Velbora is installed"; continue ;;
        esac
        printf '%s %s/%s\n' "$kind" "$now" "$path"
    done <"$1"
}

# Sets $sum to the checksum that the earlier install's record gives the file
# $1, or to nothing.
recorded() {
    sum=
    while IFS= read -r entry; do
        case $entry in
            dir\ *) ;;
            *) [ "${entry#* }" != "$1" ] || { sum=${entry%% *} && break; } ;;
        esac
    done <<EOF
$old
EOF
}

# Puts PATH ($1) back as the earlier install had it (its checksum $2, or
# empty where it had none) when a run that was putting a file with checksum
# $3 there stopped, and clears what that run left beside it.
put_back() {
    for file in "$(beside "$1" old)"*; do
        [ -e "$file" ] || [ -L "$file" ] || continue
        if { [ ! -e "$1" ] && [ ! -L "$1" ]; } || sums_to "$1" "$3"; then
            mv -f "$file" "$1"
        else
            left "$file" "$1 is neither the old nor the new file"
        fi
    done
    rm -f "$(beside "$1" new)"*
    if [ -z "$2" ] && sums_to "$1" "$3"; then rm -f "$1"; fi
}
# Undoes what the run whose record is staged in $1 did, newest first.
take_back() {
    undone=$(parse_record "$1" "$record" 2>/dev/null | sed -n '3,$p' | sed -n '1!G;h;$p')
    put_back "$record" "$record_sum" "$(checksum "$1")"
    rm -f "$1"
    printf '%s\n' "$undone" | while IFS= read -r line; do
        case $line in
            '') ;;
            dir\ *) printf '%s\n' "$old" | grep -qxF -- "$line" || rmdir -- "${line#dir }" 2>/dev/null || : ;;
            *)
                path=${line#* } want=${line%% *}
                recorded "$path"
                put_back "$path" "$sum" "$want"
                ;;
        esac
    done
}

# The earlier install, if any: $old lists its files and folders as
# parse_record prints them, $record_sum is the record's checksum. A run killed
# as it put its new record in place left the old one aside: it comes back.
if [ ! -e "$record" ] && [ ! -L "$record" ]; then
    for file in "$(beside "$record" old)"*; do
        if [ -f "$file" ] && [ ! -L "$file" ]; then mv -f "$file" "$record" && break; fi
    done
fi
if [ -L "$record" ] || { [ -e "$record" ] && [ ! -f "$record" ]; }; then
    die "$record is in the way: it is not a record of this install (move it away)"
fi
old=
record_sum=
if [ -f "$record" ]; then
    old=$(parse_record "$record" "$record")
    record_sum=$(checksum "$record")
    now=$(printf '%s\n' "$old" | sed -n '1s/^base //p')
    was=$(printf '%s\n' "$old" | sed -n '2s/^was //p')
    old=$(printf '%s\n' "$old" | sed 1,2d)
    [ -n "$base" ] || base=$now
    if [ "$was" != "$now" ]; then
        say "$me: Velbora was installed when its folder was $was; it is now $now, and taken from there" >&2
    fi
fi
[ -n "$base" ] || die "$record is empty: Velbora's install there cannot be read"

# A run that stopped before its end, even when killed, left its record staged:
# what it did is undone. Once that record is in place (a link to it may be
# left), the run is done.
for staged in "$(beside "$record" new)"*; do
    if [ ! -f "$staged" ] || [ -L "$staged" ]; then
        continue
    elif [ -f "$record" ] && [ "$(checksum "$staged")" = "$(checksum "$record")" ]; then
        rm -f "$staged"
    else
        take_back "$staged"
        say "$me: found an install that was stopped before its end, and took it back" >&2
    fi
done

if [ "$uninstall" = yes ]; then
    [ -f "$record" ] || die "Velbora is not installed under $where"
    # Nothing is removed below a folder that is a symlink now: what is there is the user's.
    moved=$(printf '%s\n' "$old" | sed -n 's/^dir //p' | while IFS= read -r dir; do
        [ ! -L "$dir" ] || printf '%s\n' "$dir"
    done)
    removed=$(printf '%s\n' "$old" | while IFS= read -r line; do
        path=${line#* }
        case $line in '' | dir\ *) continue ;; esac
        rm -f "$(beside "$path" old)"* "$(beside "$path" new)"*
        below=$(printf '%s\n' "$moved" | while IFS= read -r dir; do
            case $path in "$dir"/*) printf '%s' "$dir" && break ;; esac
        done)
        if [ -n "$below" ]; then
            left "$path" "$below is a symlink now"
        elif [ ! -e "$path" ] && [ ! -L "$path" ]; then
            left "$path" "it is not there"
        elif ! sums_to "$path" "${line%% *}"; then
            left "$path" "it was changed or replaced since Velbora installed it"
        else
            case ${path##*/} in
                velbora | "$id".* | velbora.6 | README.txt | LICENSE.txt | THIRD-PARTY-NOTICES.txt | install.sh)
                    rm -f "$path" && say "removed $path"
                    ;;
                *) left "$path" "it is no file of Velbora's" ;;
            esac
        fi
    done)
    if [ -z "$removed" ]; then
        die "removed nothing: no file that the record lists is there as Velbora installed it (the record stays, in $record)"
    fi
    say "$removed"
    rm -f "$record"
    printf '%s\n' "$old" | sed -n 's/^dir //p' | sed -n '1!G;h;$p' | while IFS= read -r dir; do
        if [ -L "$dir" ]; then
            left "$dir" "it is a symlink now"
        elif [ -d "$dir" ]; then
            rmdir -- "$dir" 2>/dev/null || left "$dir" "it holds files of others, or changed ones"
        fi
    done
    say "Velbora removed from $where"
    exit 0
fi

case $here in
    */share/velbora) [ ! -f "$here/installed-files" ] ||
        die "this copy, kept with the game, only removes it (--uninstall): to install, run the install.sh of a tarball" ;;
esac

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
    "$1" 644 "${self##*/}" "$root/share/velbora/install.sh"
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
    rm -f "$(beside "$3" new)"* "$(beside "$3" old)"*
    if [ -e "$3" ] || [ -L "$3" ]; then
        recorded "$3"
        if [ -z "$sum" ]; then
            refuse "$3 is in the way: Velbora did not install it there (move it away to install)"
        elif ! sums_to "$3" "$sum"; then
            refuse "$3 was changed since Velbora installed it (move it away to install)"
        fi
        return 0
    fi
    can_make "$3"
}
files check
# Only DIR itself is made: a folder above it that did not exist would be left behind.
[ -d "$base" ] || [ -d "${base%/*}/" ] || refuse "cannot make $base: ${base%/*} is not there"
can_make "$record"
if [ "$blocked" = yes ]; then
    [ -z "$record_sum" ] || die "nothing changed: Velbora's earlier install under $where is as it was"
    die "nothing installed"
fi

# Where the record's paths are, relative to $base.
rel() {
    if [ "$1" = "$base" ]; then printf .; else printf '%s' "${1#"$base"/}"; fi
}
made=
staged=
tmp=
finished=no
# A failure or a signal before the new record is in place puts the earlier install back.
undo() {
    [ "$finished" = no ] || return 0
    trap '' HUP INT TERM
    set +e
    rm -f ${tmp:+"$tmp"}
    [ -z "$staged" ] || take_back "$staged"
    printf '%s' "$made" | sed -n '1!G;h;$p' | while IFS= read -r dir; do rmdir -- "$dir" 2>/dev/null; done
    if [ -n "$record_sum" ]; then
        say "$me: stopped before the end: Velbora's earlier install under $where is as it was" >&2
    else
        say "$me: stopped before the end: nothing is installed" >&2
    fi
}
trap undo EXIT
trap 'exit 1' HUP INT TERM

make_dir() {
    { [ -z "$1" ] || [ -d "$1" ]; } && return
    [ "$1" = "$base" ] || make_dir "${1%/*}"
    mkdir -m 755 "$1"
    made="$made$1
"
    [ -z "$staged" ] || printf 'dir %s\n' "$(rel "$1")" >>"$staged"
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
# Writes the new file beside its place, and its line into the staged record.
stage() {
    make_dir "${3%/*}"
    tmp=$(mktemp "$(beside "$3" new)XXXXXX")
    if [ "$2" = "$id.desktop" ]; then
        desktop_entry <"$here/$2" >"$tmp"
    else
        cat "$here/$2" >"$tmp"
    fi
    chmod "$1" "$tmp"
    printf '%s %s\n' "$(checksum "$tmp")" "$(rel "$3")" >>"$staged"
    tmp=
}
# Renames the staged file $2 onto $1, where the earlier install's file had
# the checksum $3 (or was none). ln, not mv, puts it there: link() fails
# wherever any file is, so one that appeared since the checks is never
# replaced (mv -n checks first, then renames, in busybox and older
# coreutils). The earlier file is first renamed aside and checked there:
# whatever took its place since is not ours, and goes back.
swap() {
    if [ -n "$3" ]; then
        tmp=$(mktemp -u "$(beside "$1" old)XXXXXX")
        mv -f "$1" "$tmp" || die "could not set $1 aside"
        if ! sums_to "$tmp" "$3"; then
            ln "$tmp" "$1" && rm -f "$tmp"
            die "$1 changed during the install: it was left as it is"
        fi
        tmp=
    fi
    ln "$2" "$1" || die "could not put $1 in place"
    rm -f "$2"
}
put() {
    set -- "$3"
    for new in "$(beside "$1" new)"*; do :; done
    recorded "$1"
    swap "$1" "$new" "$sum"
}

# The new record is staged first, and each folder and file goes into it as
# it is made: whatever stops the run, the next one finds all it did.
make_dir "${record%/*}"
staged=$(mktemp "$(beside "$record" new)XXXXXX")
{
    say "$format"
    say "base $base"
    say "record $(rel "$record")"
    # The earlier install's folders stay its own, as long as they are under this one's.
    printf '%s\n' "$old" | sed -n 's/^dir //p' | while IFS= read -r dir; do
        case $dir in "$base" | "$base"/*) [ ! -d "$dir" ] || [ -L "$dir" ] || say "dir $(rel "$dir")" ;; esac
    done
    printf '%s' "$made" | while IFS= read -r dir; do say "dir $(rel "$dir")"; done
} >>"$staged"
files stage
files put
chmod 644 "$staged"
swap "$record" "$staged" "$record_sum"
finished=yes
staged=

# Done: what the earlier install had set aside goes, and so do its files that this one no longer has.
rm -f "$(beside "$record" old)"*
path_of() {
    say "$3"
}
new_files=$(files path_of)
printf '%s\n' "$old" | while IFS= read -r line; do
    case $line in '' | dir\ *) continue ;; esac
    path=${line#* }
    rm -f "$(beside "$path" old)"*
    ! printf '%s\n' "$new_files" | grep -qxF -- "$path" || continue
    if sums_to "$path" "${line%% *}"; then
        rm -f "$path"
    elif [ -e "$path" ] || [ -L "$path" ]; then
        left "$path" "it was changed since Velbora installed it"
    fi
done

q() {
    printf "'%s'" "$(printf '%s\n' "$1" | sed "s/'/'\\\\''/g")"
}
# Desktop menus read the applications of XDG_DATA_HOME and XDG_DATA_DIRS alone.
case :${XDG_DATA_DIRS:-/usr/local/share:/usr/share}:${XDG_DATA_HOME:-${HOME:-}/.local/share}: in
    *:"$data":* | *:"$data"/:*) say "Velbora installed under $where: start it from the menu, or run $bin/velbora" ;;
    *) say "Velbora installed under $where: run $bin/velbora (no desktop menu looks in $data)" ;;
esac
say "To remove it: sh $(q "$root/share/velbora/install.sh") --uninstall"
