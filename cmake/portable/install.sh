#!/bin/sh
# Installs Velbora for the current user: the game in ~/.local/bin, and its menu
# entry, icon, manual page and metainfo under ~/.local/share, where the
# desktop's menu finds them. --prefix DIR installs under DIR instead.
# --uninstall removes exactly what the install under that prefix made: its
# files, and the folders it had to make, nothing else.
# Usage: install.sh [--prefix DIR] [--uninstall]
set -eu

usage() {
    echo "usage: $0 [--prefix DIR] [--uninstall]" >&2
    exit 2
}
prefix=${HOME:?}/.local
uninstall=no
while [ $# -gt 0 ]; do
    case $1 in
        --prefix) [ $# -ge 2 ] || usage; prefix=$2; shift 2 ;;
        --prefix=*) prefix=${1#--prefix=}; shift ;;
        --uninstall) uninstall=yes; shift ;;
        *) usage ;;
    esac
done
case $prefix in
    /*) ;;
    *) prefix=$(pwd)/$prefix ;;
esac
here=$(cd "$(dirname "$0")" && pwd)
id=io.github.velbora.Velbora
# What an install made, one path a line in the order made: the uninstall
# removes them in the opposite order, each folder only once it is empty.
record=$prefix/share/velbora/installed-files

remove_installed() {
    sed -n '1!G;h;$p' "$record" | while IFS= read -r path; do
        if [ -d "$path" ] && [ ! -L "$path" ]; then
            rmdir "$path" 2>/dev/null || echo "$0: left $path, which holds files of others" >&2
        else
            rm -f "$path"
        fi
    done
}

if [ "$uninstall" = yes ]; then
    if [ ! -f "$record" ]; then
        echo "$0: Velbora is not installed under $prefix" >&2
        exit 1
    fi
    remove_installed
    echo "Velbora removed from $prefix"
    exit 0
fi

# Installed again over an earlier install: that one goes first, so the record stays whole.
[ -f "$record" ] && remove_installed

made=""
note() { made="$made$1
"; }
make_dir() {
    if [ ! -d "$1" ]; then
        make_dir "$(dirname "$1")"
        mkdir "$1"
        note "$1"
    fi
}
put() {
    make_dir "$(dirname "$3")"
    # A new file, not one written over: a running game's executable cannot be.
    rm -f "$3"
    cp "$2" "$3"
    chmod "$1" "$3"
    note "$3"
}

put 755 "$here/velbora" "$prefix/bin/velbora"
# The menu starts the game by its full path: the prefix's bin/ need not be on PATH.
make_dir "$prefix/share/applications"
sed "s|^Exec=.*|Exec=\"$prefix/bin/velbora\"|" "$here/$id.desktop" >"$prefix/share/applications/$id.desktop"
note "$prefix/share/applications/$id.desktop"
put 644 "$here/$id.svg" "$prefix/share/icons/hicolor/scalable/apps/$id.svg"
put 644 "$here/$id.metainfo.xml" "$prefix/share/metainfo/$id.metainfo.xml"
put 644 "$here/velbora.6" "$prefix/share/man/man6/velbora.6"
for file in README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
    put 644 "$here/$file" "$prefix/share/doc/velbora/$file"
done
make_dir "$(dirname "$record")"
printf '%s%s\n' "$made" "$record" >"$record"
echo "Velbora installed under $prefix: start it from the menu, or run $prefix/bin/velbora"
echo "To remove it: sh $here/install.sh --prefix \"$prefix\" --uninstall"
