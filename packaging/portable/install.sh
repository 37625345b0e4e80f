#!/bin/sh
# Installs Velbora for the current user: the game in ~/.local/bin, its menu
# entry, icon and metainfo under $XDG_DATA_HOME (~/.local/share when it is not
# set), and its manual page in ~/.local/share/man, where man finds it through
# PATH. --prefix DIR installs under DIR/bin and DIR/share instead.
#
# The whole tarball goes into a folder of its own, DATA/velbora/VERSION-XXXXXX
# (DATA: $XDG_DATA_HOME, or DIR/share). The names a desktop and a shell look
# in are symbolic links into DATA/velbora/current, a link to that folder,
# which an upgrade replaces by one rename(): whatever stops a run, the game
# there is the old one or the new one. Then the old folder goes; a killed
# run's leftovers, the next run clears. DATA/velbora/made lists, before each
# is made, the version folders and the links it made (and what each link
# holds), and the folders it made are in DATA/velbora/folders: nothing else
# there is ever removed, however it is named. A name is the game's when it
# is a link into DATA/velbora, or one the list holds: anything else there is
# refused, and named, before anything changes. One run at a time: a second
# waits on flock's lock.
# The copy of this script in the game's folder removes it (--uninstall) once
# the tarball is gone. The files of an install made by the install.sh that
# kept a record of checksums (1.1.0 and after) are taken over: removed when
# they are as installed, or the run stops, naming them, before any change.
# Needs sh, coreutils, sed, iconv (part of glibc) and flock (util-linux).
# Usage: install.sh [--prefix DIR] [--uninstall]
set -eu

me=${0##*/}
trap 'printf "%s: stopped before it changed anything\n" "$me" >&2 && exit 1' HUP INT TERM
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
nl='
'
# For tests only: VELBORA_TEST_STOP=N:SIGNAL sends this run SIGNAL at its Nth step.
steps=0
step() {
    steps=$((steps + 1))
    [ "${VELBORA_TEST_STOP%%:*}" != "$steps" ] || kill -s "${VELBORA_TEST_STOP#*:}" $$
}
VELBORA_TEST_STOP=${VELBORA_TEST_STOP:-}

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
command -v flock >/dev/null 2>&1 || die "needs flock, from util-linux, to keep two runs apart: nothing changed"
command -v iconv >/dev/null 2>&1 || die "needs iconv, part of glibc, to tell a path in UTF-8: nothing changed"
case $prefix in
    '~'*) die "the shell left the ~ of $prefix as it is (it expands one only at the start of a word): give the folder's full path" ;;
esac

self=$(readlink -f -- "$0")
here=${self%/*}
id=io.github.velbora.Velbora
cr=$(printf '\r')

# Sets $resolved to the path $1 with its symbolic links resolved, as far as it exists.
phys() {
    set -- "$1" ""
    while [ ! -d "${1:-/}" ]; do set -- "${1%/*}" "/${1##*/}$2"; done
    resolved=$(cd -P -- "${1:-/}" && pwd -P)
    [ -z "$2" ] || resolved=${resolved%/}$2
}
home_layout() {
    case ${HOME:-} in /*) ;; *) die "HOME is not set to a folder: give --prefix DIR" ;; esac
    root=${HOME%"${HOME##*[!/]}"}/.local
    data=$root/share
    # A relative XDG_DATA_HOME is invalid and to be ignored, as the XDG base directories say.
    case ${XDG_DATA_HOME:-} in /*) data=${XDG_DATA_HOME%"${XDG_DATA_HOME##*[!/]}"} ;; esac
}

# The copy in an installed game's folder belongs to the install around it.
installed=no
case $here in */velbora/*) [ "$(readlink -- "${here%/*}/current" || :)" != "${here##*/}" ] || installed=yes ;; esac
if [ "$given" = yes ]; then
    case $prefix in /*) ;; *) prefix=$(pwd)/$prefix ;; esac
    # Trailing slashes go, so that "DIR/" gives DIR/bin rather than DIR//bin.
    root=${prefix%"${prefix##*[!/]}"}
    data=$root/share
elif [ "$installed" = yes ]; then
    [ "$uninstall" = yes ] ||
        die "this copy, kept with the game, only removes it (--uninstall): to install, run the install.sh of a tarball"
    mine=${here%/velbora/*}
    root=
    case ${HOME:-} in /*) home_layout && phys "$data" && [ "$resolved" = "$mine" ] || root= ;; esac
    # Else where the install put its other names, while that folder is there.
    if [ -z "$root" ] && [ -f "$mine/velbora/made" ] && [ ! -L "$mine/velbora/made" ]; then
        root=$(sed -n 's/^root //p' "$mine/velbora/made" | tail -n 1) data=$mine
        [ -d "$root" ] || root=
    fi
    if [ -z "$root" ]; then
        case $mine in */share) root=${mine%/share} data=$mine ;; *) die "cannot tell where the game in $here was installed: give --prefix DIR" ;; esac
    fi
else
    home_layout
fi
bin=$root/bin
vdir=$data/velbora
where=$root
[ "$data" = "$root/share" ] || where="$root and $data"
# The game's path goes into the menu entry, which holds UTF-8 text only, and the folders list one a line.
case $root$data in
    *[[:cntrl:]]*) die "cannot install under a path with a newline or another control character" ;;
esac
printf '%s' "$vdir" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1 ||
    die "cannot install under $data: a menu entry can only name a path in UTF-8"

# Calls "$1 NAME FILE" for each name a desktop or a shell looks in, the shell's first.
names() {
    "$1" "$bin/velbora" velbora
    "$1" "$data/applications/$id.desktop" "$id.desktop"
    "$1" "$data/icons/hicolor/scalable/apps/$id.svg" "$id.svg"
    "$1" "$data/metainfo/$id.metainfo.xml" "$id.metainfo.xml"
    "$1" "$root/share/man/man6/velbora.6" velbora.6
}
# The package manager's folders and the system's own: a file put there would
# clash with a package's. Each folder it writes in is resolved: a link below DIR may lead there.
# Run in a subshell, where cd may wander: one fork for them all.
system() {
    dir=$1 rest=
    while [ ! -d "${dir:-/}" ]; do rest=/${dir##*/}$rest dir=${dir%/*}; done
    cd -P -- "${dir:-/}" || exit 1
    resolved=${PWD%/}$rest
    case ${resolved:-/} in
        /usr/local | /usr/local/* | /var/home/* | /var/tmp/*) ;;
        / | /usr | /usr/* | /bin | /bin/* | /sbin | /sbin/* | /lib | /lib/* | /lib[0-9x]* | /etc | /etc/* | /boot | /boot/* | \
            /dev | /dev/* | /proc | /proc/* | /run | /run/* | /sys | /sys/* | /var | /var/*)
            die "will not install under ${1:-/}, which is ${resolved:-/}: it is the system's, and its packages' files and ours would replace each other; use --prefix /usr/local for all users, or a folder of your own"
            ;;
    esac
}
system_of() {
    system "${1%/*}"
}
(system "$root" && system "$data" && system "$vdir" && names system_of) || exit 1
phys "$vdir"
into_vdir=$resolved
# Sets $lead to what a link at NAME $1 holds to lead into DATA/velbora: the
# way up from its folder, resolved, to one that holds DATA/velbora, then down.
into() {
    phys "${1%/*}"
    lead=
    while :; do
        case $into_vdir/ in "${resolved%/}"/*) break ;; esac
        resolved=${resolved%/*} lead=../$lead
    done
    lead=$lead${into_vdir#"${resolved%/}"/}
}
# What DATA/velbora/made lists, once read.
rec=
# Whether NAME $1 is a link into DATA/velbora, or holds what one of ours held
# (a folder moved since may have left it leading elsewhere); it holds $text.
ours() {
    [ -L "$1" ] && into "$1" && text=$(readlink -- "$1") && case $text in
        "$lead"/*) true ;;
        *) case $nl$rec$nl in *"${nl}to $text$nl"*) true ;; *) false ;; esac ;;
    esac
}
# Whether $1 is a file it may read and write as its own list: a plain file, or nothing yet.
own() {
    [ ! -L "$1" ] && { [ -f "$1" ] || [ ! -e "$1" ]; }
}
read_made() {
    rec=
    if own "$vdir/made" && [ -f "$vdir/made" ]; then rec=$(cat -- "$vdir/made"); fi
}
# The values of the lines of DATA/velbora/made that begin with the word $1.
recorded() {
    while IFS= read -r line; do
        case $line in "$1 "*) say "${line#"$1 "}" ;; esac
    done <<EOF
$rec
EOF
}
# Adds the line $1 to DATA/velbora/made, before what it names is made.
note() {
    case $nl$rec$nl in *"$nl$1$nl"*) return 0 ;; esac
    say "$1" >>"$vdir/made"
    rec="$rec$nl$1"
}
# A version folder it made, by the exact name listed: never a path, nor one of its own files.
version_dir() {
    case $1 in '' | . | .. | */* | current | .current-new | folders | made) return 1 ;; esac
    [ -d "$vdir/$1" ] && [ ! -L "$vdir/$1" ]
}
# The folder current leads to is the install's own, listed or not (an install before the list).
adopt() {
    now=$(readlink -- "$vdir/current" || :)
    if [ -L "$vdir/current" ] && version_dir "$now" && own "$vdir/made"; then note "version $now"; fi
}
# Sets $temp to the link a replacement at NAME $1 is made as first, by a name no player would choose.
temp_of() {
    temp=${1%/*}/.velbora-link.${1##*/}
}
# Removes what a killed run left: the version folders listed (but $1's), and the temporary links.
clear_left() {
    while IFS= read -r name <&3; do
        if [ "$name" != "${1:-}" ] && version_dir "$name"; then rm -rf -- "${vdir:?}/$name" && step; fi
    done 3<<EOF
$(recorded version)
EOF
    if [ -L "$vdir/.current-new" ]; then rm -f -- "$vdir/.current-new"; fi
    names clear_temp
}
clear_temp() {
    temp_of "$1"
    if ours "$temp"; then rm -f -- "$temp"; fi
}

# The install.sh that kept a record: what it installed that is still as installed, it took over.
record=$root/share/velbora/installed-files
# Calls "$1 PATH" for each file it installed that is no name of this install's.
old_files() {
    for doc in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
        "$1" "$root/share/doc/velbora/$doc"
    done
    "$1" "$root/share/velbora/install.sh"
}
# A file ($1) as that install.sh installed it: a record lists its checksum for a file of its name.
as_recorded() {
    [ -f "$record" ] && [ ! -L "$record" ] && [ -f "$1" ] && [ ! -L "$1" ] || return 1
    set -- "$1" "$(sha256sum <"$1")"
    set -- "${1##*/}" "${2%% *}"
    while IFS= read -r line || [ -n "$line" ]; do
        case ${line%"$cr"} in "$2 $1" | "$2 "*/"$1") return 0 ;; esac
    done <"$record"
    return 1
}
# The folders that the record lists as made, of those that hold its files: this install's now.
old_folders() {
    mark=$(sed -n 's/^record //p' "$record" | head -n 1 | tr -d '\r')
    case $(head -n 1 "$record" | tr -d '\r'):$mark in
        'velbora-installed-files 2:.local/'*) from=${root%/.local} ;;
        'velbora-installed-files 2:'*) from=$root ;;
        # 1.1.0 named each path in full, its own too.
        *) from= ;;
    esac
    dirs=$(tr -d '\r' <"$record" | sed -n 's/^dir //p')
    { old_files say && names say; } | while IFS= read -r path; do
        dir=${path%/*}
        while case $dir in "$root" | "$root"/* | "$data" | "$data"/*) true ;; *) false ;; esac; do
            case $from:$dir in
                :"$root" | :"$root"/*) want=${mark%/share/velbora/installed-files}${dir#"$root"} ;;
                :*) want=$dir ;;
                *:"$from") want=. ;;
                *) want=${dir#"$from"/} ;;
            esac
            case "
$dirs
" in *"
$want
"*) listed "$dir" ;; esac
            dir=${dir%/*}
        done
    done | sort -u
}

# What this run made: the folders, newest first, and the links.
made=
linked=
listing=no
make_dir() {
    # The empty path is /, where the making ends.
    [ -d "${1:-/}" ] && return
    [ -n "$1" ] || die "cannot make a folder: / is not one"
    make_dir "${1%/*}"
    # Another run may make it first.
    if ! mkdir -m 755 "$1" 2>/dev/null; then
        [ -d "$1" ] || die "cannot make the folder $1"
        return 0
    fi
    made="$1
$made"
    [ "$listing" = no ] || listed "$1" >>"$vdir/folders"
}
# A folder as the list holds it: relative to ~/.local (or DIR), so that it holds when that moves.
listed() {
    case $1 in "$root") say . ;; "$root"/*) say "${1#"$root"/}" ;; *) say "$1" ;; esac
}
unmake_dirs() {
    printf '%s' "$made" | while IFS= read -r dir; do rmdir -- "$dir" 2>/dev/null || :; done
    made=
}
same() {
    [ "$(readlink -f -- "$1")" = "$(readlink -f -- "$2")" ]
}
# One run at a time, in DATA: flock's lock goes with its process however it ends.
lock() {
    while :; do
        make_dir "$data"
        exec 9<"$data"
        if ! flock -n 9; then
            say "$me: another install.sh is at work in $data: waiting for it to end" >&2
            flock 9
        fi
        # The folder locked may be one that the other run removed.
        [ -e "/proc/$$/fd/9" ] && ! same "/proc/$$/fd/9" "$data" || return 0
    done
}
current_game() {
    [ -f "$vdir/current/velbora" ] && [ -L "$vdir/current" ]
}
# Replaces the file at NAME $1 with a link to $2, by one rename.
relink() {
    temp_of "$1"
    note "link $1"
    note "to $2"
    ln -s -- "$2" "$temp"
    step
    mv -fT -- "$temp" "$1"
}
# The words when a run ends early, true to what it leaves.
phase=check
stopped=no
ended() {
    status=$?
    [ "$phase" != finished ] || return 0
    trap '' HUP INT TERM
    set +e
    words="stopped before the end"
    [ "$phase$stopped" != checkno ] || words="nothing changed"
    if [ "$uninstall" = yes ]; then
        [ "$words" != "nothing changed" ] || exit "$status"
        if current_game && { ours "$bin/velbora" || ours "$data/applications/$id.desktop"; }; then
            say "$me: $words: Velbora is still installed; run it again to remove it" >&2
        else
            say "$me: $words: Velbora is not installed; any install.sh --uninstall clears what is left" >&2
        fi
        exit "$status"
    fi
    # A signal to the whole group may stop the shell just after mv made the switch.
    if [ -n "$final" ] && [ "$(readlink -- "$vdir/current" || :)" = "${final##*/}" ]; then phase=switched; fi
    if [ "$phase" = switched ] && [ -f "$bin/velbora" ] && [ ! -L "$bin/velbora" ]; then
        say "$me: $words: the game you had is installed as it was; run it again to finish taking it over" >&2
        exit "$status"
    elif [ "$phase" = switched ]; then
        say "$me: $words, with the new version installed: run it again to finish" >&2
        exit "$status"
    fi
    rm -rf -- ${final:+"$final"}
    [ "$phase" = check ] || [ ! -L "$vdir/.current-new" ] || rm -f -- "$vdir/.current-new"
    if [ ! -L "$vdir/current" ]; then
        printf '%s' "$linked" | while IFS= read -r name; do ! ours "$name" || rm -f -- "$name"; done
        case $made in *"$vdir"*) rm -f -- "$vdir/folders" "$vdir/made" ;; esac
    fi
    unmake_dirs
    if current_game || as_recorded "$bin/velbora"; then
        say "$me: $words: the game you had is installed as it was" >&2
    else
        say "$me: $words: Velbora is not installed" >&2
    fi
    exit "$status"
}
final=
trap ended EXIT
trap 'stopped=yes && exit 1' HUP INT TERM

# Removes what the record-keeping install.sh installed and is as installed, keeping and naming the rest.
drop_old_file() {
    if as_recorded "$1"; then
        rm -f -- "$1" && say "removed $1" && step
    else
        say "$me: kept $1: it was changed since Velbora installed it" >&2
    fi
}
drop_old() {
    [ -f "$record" ] && [ ! -L "$record" ] || return 0
    old_files drop_old_file
    for dir in "$root/share/doc/velbora" "$root/share/doc"; do
        ! old_folders | grep -qxF -- "$(listed "$dir")" || rmdir -- "$dir" 2>/dev/null || :
    done
    rm -f -- "$record"
    step
}

if [ "$uninstall" = yes ]; then
    if [ ! -d "$vdir" ] && [ ! -f "$record" ] && ! ours "$bin/velbora"; then
        die "Velbora is not installed under $where"
    fi
    [ ! -d "$data" ] || lock
    phase=removing
    step
    # Its lists are read only where they are plain files: anything else there is not its own.
    folders=
    for file in "$vdir/folders" "$vdir/made"; do
        own "$file" || say "$me: kept $file: it is not a list Velbora wrote, so the folders it made stay" >&2
    done
    if own "$vdir/folders" && [ -f "$vdir/folders" ]; then folders=$(cat -- "$vdir/folders"); fi
    read_made
    [ ! -f "$record" ] || folders="$folders
$(old_folders)"
    adopt
    # The links first, then current: until it goes, the links left start the game.
    removed=
    unlink() {
        if ours "$1"; then
            rm -f -- "$1" && say "removed $1" && step
            removed="$removed/${1##*/}$nl"
        elif as_recorded "$1"; then
            drop_old_file "$1"
        elif [ -e "$1" ] || [ -L "$1" ]; then
            say "$me: kept $1: Velbora did not make it, or it was changed since" >&2
        fi
    }
    names unlink
    # Where the install made them, if that was elsewhere (another XDG_DATA_HOME).
    while IFS= read -r path <&3; do [ -z "$path" ] || unlink "$path"; done 3<<EOF
$(recorded link)
EOF
    # A link made where a folder was that is gone now (a moved home) may be anywhere.
    left=
    while IFS= read -r path <&3; do
        if [ -n "$path" ] && [ ! -d "${path%/*}" ]; then
            case $removed in *"/${path##*/}$nl"*) ;; *) left="$left $path" ;; esac
        fi
    done 3<<EOF
$(recorded link)
EOF
    drop_old
    if [ -L "$vdir/current" ]; then
        rm -f -- "$vdir/current"
    elif [ -e "$vdir/current" ]; then
        say "$me: kept $vdir/current: it is not Velbora's link" >&2
    fi
    step
    clear_left
    # The folders the install made go when empty, deepest first. Those that
    # hold DATA/velbora go with it and its lists, last, in one command that
    # the signals it ignores cannot cut short: until then, the lists are there
    # for the next run to finish.
    listed_dirs=$(printf '%s\n' "$folders" | while IFS= read -r dir; do
        case /$dir/ in //) continue ;; /./) dir=$root ;; */../* | */./*) continue ;; /[!/]*) dir=$root/$dir ;; esac
        case $dir in "$root" | "$root"/* | "$data" | "$data"/*) say "$dir" ;; *) case $data in "$dir"/*) say "$dir" ;; esac ;; esac
    done | sort -ru)
    above=
    while IFS= read -r dir <&3; do
        [ -n "$dir" ] || continue
        case $vdir in "$dir"/*) above="$above$dir$nl" ;; *) rmdir -- "$dir" 2>/dev/null || : ;; esac
    done 3<<EOF
$listed_dirs
EOF
    had=no
    [ ! -d "$vdir" ] || had=yes
    set --
    for file in "$vdir/folders" "$vdir/made"; do
        if own "$file" && [ -f "$file" ]; then set -- "$@" "$file"; fi
    done
    trap '' HUP INT TERM
    IFS=$nl
    # shellcheck disable=SC2086 # one folder a line
    rm -f -d -- "$@" "$vdir" $above 2>/dev/null || :
    unset IFS
    if [ -d "$vdir" ]; then
        say "$me: kept $vdir: it holds files not Velbora's" >&2
    elif [ "$had" = yes ]; then
        say "removed $vdir"
    fi
    phase=finished
    if [ -n "$left" ]; then
        say "$me: Velbora removed from $data, but not the links it made as$left: their folders are gone; where they moved, remove each link named so that leads to velbora/current" >&2
        exit 1
    fi
    say "Velbora removed from $where"
    exit 0
fi

for file in velbora "$id.desktop" "$id.svg" "$id.metainfo.xml" velbora.6 README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    [ -f "$here/$file" ] || die "$here/$file is missing: unpack the whole tarball again"
done
# Only DIR itself is made: a folder above it that was not there would be left behind.
[ -d "$root" ] || [ -d "${root%/*}/" ] || die "cannot make $root: ${root%/*} is not there"
lock
step
read_made

# Every check comes before the first change, so that a refusal leaves no trace.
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
check_name() {
    if ours "$1"; then
        [ "$text" = "$lead/current/$2" ] || [ -w "${1%/*}" ] || refuse "cannot replace $1: ${1%/*} is not a folder it may write in"
    elif as_recorded "$1"; then
        [ -w "${1%/*}" ] || refuse "cannot replace $1: ${1%/*} is not a folder it may write in"
    elif [ -e "$1" ] || [ -L "$1" ]; then
        refuse "$1 is in the way: it is neither Velbora's link into $vdir nor a file as Velbora installed it (move it away to install)"
    else
        can_make "$1"
    fi
    temp_of "$1"
    if { [ -e "$temp" ] || [ -L "$temp" ]; } && ! ours "$temp"; then
        refuse "$temp is in the way: it is not a link Velbora made (move it away to install)"
    fi
}
changed_old_file() {
    [ ! -e "$1" ] || as_recorded "$1" || refuse "$1 was changed since Velbora installed it (move it away to install)"
}
names check_name
if [ -L "$vdir" ] || { [ -e "$vdir" ] && [ ! -d "$vdir" ]; }; then
    refuse "$vdir is in the way: it is not Velbora's folder"
else
    can_make "$vdir/current"
    for file in current .current-new; do
        [ -L "$vdir/$file" ] || [ ! -e "$vdir/$file" ] || refuse "$vdir/$file is in the way: it is not Velbora's link to the game's folder"
    done
    for file in folders made; do
        own "$vdir/$file" || refuse "$vdir/$file is in the way: it is not a list Velbora wrote"
    done
fi
if [ -f "$record" ] && [ ! -L "$record" ]; then
    old_files changed_old_file
    for staged in "$root/share/velbora/.installed-files.velbora-new."*; do
        [ ! -e "$staged" ] ||
            refuse "an install by an earlier install.sh was stopped half-way: first run sh $root/share/velbora/install.sh --uninstall"
    done
fi
[ "$blocked" = no ] || exit 1

phase=making
make_dir "$vdir"
listing=yes
{
    printf '%s' "$made" | while IFS= read -r dir; do listed "$dir"; done
    [ ! -f "$record" ] || old_folders
} >>"$vdir/folders"
[ -z "$made" ] || step
note "root $root"
adopt
# Leftovers of a killed run.
clear_left "$(readlink -- "$vdir/current" || :)"

# The version's folder, listed before it is made; until current leads to it, it is a leftover.
version=$(sed -n 's/.*<release version="\([0-9A-Za-z.+~-]*\)".*/\1/p' "$here/$id.metainfo.xml" | head -n 1)
final=$(mktemp -u "$vdir/${version:-velbora}-XXXXXX")
note "version ${final##*/}"
mkdir -- "$final"
cp -- "$here/velbora" "$here/$id.svg" "$here/$id.metainfo.xml" "$here/velbora.6" "$here/README.txt" "$here/LICENSE.txt" \
    "$here/THIRD-PARTY-NOTICES.txt" "$final/"
cp -- "$self" "$final/install.sh"
# Exec's value is quoted as freedesktop.org's desktop entry format wants, then escaped as a string.
game=$(printf '"%s"' "$(say "$vdir/current/velbora" | sed 's/[\\"`$]/\\&/g; s/%/%%/g; s/\\/\\\\/g')")
while IFS= read -r line || [ -n "$line" ]; do
    case $line in
        Exec=*) say "Exec=$game" ;;
        *) say "$line" ;;
    esac
done <"$here/$id.desktop" >"$final/$id.desktop"
chmod 644 "$final"/*
chmod 755 "$final" "$final/velbora"
step

# The names where nothing is, or that lead elsewhere into DATA/velbora, lead into current before the switch.
link() {
    into "$1"
    want=$lead/current/$2
    if [ ! -e "$1" ] && [ ! -L "$1" ]; then
        make_dir "${1%/*}"
        note "link $1"
        note "to $want"
        ln -s -- "$want" "$1"
        linked="$linked$1
"
        step
    elif ours "$1" && [ "$text" != "$want" ]; then
        relink "$1" "$want"
        step
    fi
}
names link

# The switch.
ln -s -- "${final##*/}" "$vdir/.current-new"
step
mv -fT -- "$vdir/.current-new" "$vdir/current"
phase=switched
step

# The files of the install.sh that kept a record become links, the game first, then go.
take_over() {
    if as_recorded "$1"; then
        into "$1"
        relink "$1" "$lead/current/$2"
        step
    fi
}
names take_over
drop_old
clear_left "${final##*/}"
# The list holds the one version folder left.
rec=$(printf '%s\n' "$rec" | sed '/^version /d; /^$/d')
rec="$rec${nl}version ${final##*/}"
say "$rec" >"$vdir/made"
# Done: the last words are not cut short.
trap '' HUP INT TERM
phase=finished

# The last words say which copy a shell and a menu start, where another comes first.
say "Velbora ${version:+$version }installed under $where, in $final"
shell=$(command -v velbora || :)
if [ -n "$shell" ] && same "$shell" "$bin/velbora"; then
    say "Your shell starts it as velbora"
elif [ -n "$shell" ]; then
    say "Your shell starts $shell as velbora, found first on PATH: start this one as $bin/velbora"
else
    say "Start it as $bin/velbora ($bin is not on PATH)"
fi
# Desktop menus read the applications of XDG_DATA_HOME and XDG_DATA_DIRS alone, in that order.
case ${XDG_DATA_HOME:-} in /*) dirs=$XDG_DATA_HOME ;; *) dirs=${HOME:-}/.local/share ;; esac
entry=
IFS=:
for dir in $dirs ${XDG_DATA_DIRS:-/usr/local/share:/usr/share}; do
    if [ -e "$dir/applications/$id.desktop" ]; then entry=$dir/applications/$id.desktop && break; fi
done
unset IFS
if [ -z "$entry" ]; then
    say "No desktop menu looks in $data"
elif same "$entry" "$data/applications/$id.desktop"; then
    say "Your desktop's menu starts it as Velbora"
else
    say "Your desktop's menu starts the Velbora of $entry, which it finds first"
fi
say "To remove it: sh '$(say "$vdir/current/install.sh" | sed "s/'/'\\\\''/g")' --uninstall"
