#!/usr/bin/env bash
# The portable tarball's install.sh, under dash and bash, in a scratch home:
# each row of the table sets up a home, runs the script and checks the outcome,
# and no row may change or remove a file that was in the home before it ran.
# Then each kind of run is stopped at each of its steps in turn, by a signal
# and by SIGKILL (the script's test hook, VELBORA_TEST_STOP), and must leave
# one working game, the one before or the one after (or none, where there
# was none), say which, and be finished by running it again.
# Usage: install_test.sh SOURCE_DIR
# The table's snippets are evaluated later, by the row: their $ stay as written.
# shellcheck disable=SC1003,SC2016,SC2034
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Readable to the user that the read-only rows run as.
chmod 755 "$scratch"
export HOME=$scratch/test-home XDG_CONFIG_HOME=$scratch/test-home/.config XDG_DATA_HOME=$scratch/test-home/.local/share \
    XDG_CACHE_HOME=$scratch/test-home/.cache XDG_STATE_HOME=$scratch/test-home/.local/state
id=io.github.velbora.Velbora

# The tarball's files around the real install.sh and menu entry; the game is
# a script that says which it is.
fixture() {
    mkdir -p "$1"
    cp "$source_dir/packaging/portable/install.sh" "$source_dir/data/$id.desktop" "$1/"
    for file in "$id.svg" velbora.6 README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
        echo "stand-in $file" >"$1/$file"
    done
    printf '<component>\n  <releases>\n    <release version="%s" date="2027-01-01">\n' "$3" >"$1/$id.metainfo.xml"
    printf '#!/bin/sh\necho %s\n' "$2" >"$1/velbora"
    chmod -R a+rX "$1"
    chmod 755 "$1/velbora"
}
fixture "$scratch/pkg" "game 1" 1.2.0
fixture "$scratch/pkg2" "game 2" 1.3.0
fixture "$scratch/old" "game 1" 1.1.0
fixture "$scratch/rec" "game 1" 1.1.1
cp "$source_dir/tests/portable/install-1.1.0.sh" "$scratch/old/install.sh"
cp "$source_dir/tests/portable/install-1.1.x-record.sh" "$scratch/rec/install.sh"
pkg1=$scratch/pkg/install.sh pkg2=$scratch/pkg2/install.sh old=$scratch/old/install.sh rec=$scratch/rec/install.sh
# Stands in for ln: fails to make the link whose name ends in $NO_LINK, as
# where symbolic links cannot be made (vfat) or the folder is read-only.
mkdir "$scratch/shim"
cat >"$scratch/shim/ln" <<'EOF'
#!/bin/sh
for last; do :; done
case $last in *"$NO_LINK") echo "ln: cannot make $last" >&2 && exit 1 ;; esac
exec /bin/ln "$@"
EOF
chmod 755 "$scratch/shim/ln"
# A PATH of every command but one. And an rm and rmdir that send their
# caller SIGTERM once DATA/velbora is gone, where the last folders wait.
mkdir "$scratch/no-flock" "$scratch/no-iconv" "$scratch/stopper"
for cmd in flock iconv; do
    # The first folder on PATH wins, as ln keeps the first of a name.
    ln -s /usr/local/bin/* /usr/bin/* /bin/* /usr/sbin/* /sbin/* "$scratch/no-$cmd/" 2>/dev/null
    rm "$scratch/no-$cmd/$cmd"
done
for cmd in rm rmdir; do
    printf '#!/bin/sh\n%s "$@"\nstatus=$?\nfor arg; do case $arg in */share/velbora) [ -e "$arg" ] || kill -TERM "$PPID" ;; esac; done\nexit $status\n' \
        "$(command -v "$cmd")" >"$scratch/stopper/$cmd"
    chmod 755 "$scratch/stopper/$cmd"
done

# Helpers for the rows. inst runs install.sh as the user with the row's
# environment, in the home; its status is in $status, its words in $log.
inst() {
    (cd "$cwd" && env -u HOME -u XDG_DATA_HOME -u CDPATH "${user_env[@]}" "${as_user[@]}" "$sh" "$script" "$@") >>"$log" 2>&1
    status=$?
}
# Runs the command that the install printed for removing it, as pasted into a shell.
paste_removal() {
    local removal
    removal=$(sed -n 's/^To remove it: //p' "$log" | tail -n 1)
    [ -n "$removal" ] || fail "it did not say how to remove it" || return 1
    (cd / && env -u HOME -u XDG_DATA_HOME "${user_env[@]}" sh -c "$removal") >>"$log" 2>&1
    status=$?
}
# The row's runs as another user than root, where a read-only folder holds.
unprivileged() {
    [ "$(id -u)" -ne 0 ] && return 0
    command -v setpriv >/dev/null || fail "setpriv is missing" || return 1
    chown -R 65534:65534 "$home" && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
}
fail() {
    echo "    $*"
    return 1
}
is() { [ "$status" -eq "$1" ] || fail "status $status, not $1"; }
said() { grep -qF -- "$1" "$log" || fail "did not say: $1"; }
there() { [ -e "$1" ] || [ -L "$1" ] || fail "missing: $1"; }
gone() { if [ -e "$1" ] || [ -L "$1" ]; then fail "still there: $1"; fi; }
kept() { grep -qx mine "$1" || fail "the user's file $1 is lost or changed"; }
# Every file, folder and symlink in the home, with its contents or target.
snapshot() {
    (cd "$home" && find . -mindepth 1 -printf '%y %p %l\n' | LC_ALL=C sort &&
        find . -type f -exec sha256sum -- {} + | LC_ALL=C sort)
}
# The home as before the row: nothing written, or all of it taken back.
as_before() {
    snapshot >"$row/after"
    diff "$row/before" "$row/after" >"$row/diff" || fail "the home changed: $(cat "$row/diff")"
}
# The one argument of the entry's Exec line as a launcher reads it: string
# escapes, then field codes (only %% allowed), then the double quotes.
exec_arg() {
    local value step i c out
    value=$(sed -n 's/^Exec=//p' "$1")
    for step in string percent quote; do
        if [ "$step" = quote ]; then
            [[ $value == \"*\" ]] || return 1
            value=${value:1:${#value}-2}
        fi
        out=
        for ((i = 0; i < ${#value}; i++)); do
            c=${value:i:1}
            case $step:$c in
                string:\\)
                    i=$((i + 1)) c=${value:i:1}
                    case $c in s) c=' ' ;; n) c=$'\n' ;; t) c=$'\t' ;; r) c=$'\r' ;; \\) ;; *) return 1 ;; esac
                    ;;
                percent:%)
                    i=$((i + 1))
                    [ "${value:i:1}" = % ] || return 1
                    ;;
                quote:\\)
                    i=$((i + 1)) c=${value:i:1}
                    case $c in \" | \` | \$ | \\) ;; *) return 1 ;; esac
                    ;;
                quote:\" | quote:\` | quote:\$) return 1 ;;
            esac
            out+=$c
        done
        value=$out
    done
    printf '%s' "$value"
}
# The names of an install under BIN and DATA (and MAN, if not DATA/man).
names_of() {
    printf '%s\n' "$1/velbora" "$2/applications/$id.desktop" "$2/icons/hicolor/scalable/apps/$id.svg" \
        "$2/metainfo/$id.metainfo.xml" "${3:-$2/man}/man6/velbora.6"
}
# The game that the shell's and the menu's names start, the same by both, or
# none; a name that leads nowhere is allowed only where no game is.
reachable() {
    local name games=() dangling=no arg
    while IFS= read -r name; do
        if [ -L "$name" ] && [ ! -e "$name" ]; then dangling=$name; fi
    done < <(names_of "$@")
    [ ! -e "$1/velbora" ] || games+=("$("$1/velbora")")
    if [ -e "$2/applications/$id.desktop" ]; then
        [ "$validate" = no ] || desktop-file-validate "$2/applications/$id.desktop" >>"$log" 2>&1 || fail "desktop-file-validate rejects it" || return 1
        arg=$(exec_arg "$2/applications/$id.desktop") || fail "Exec is not one quoted argument" || return 1
        games+=("$("$arg")")
    fi
    if [ ${#games[@]} -eq 0 ]; then
        echo none
    elif [ "$dangling" != no ]; then
        fail "$dangling leads nowhere, beside ${games[*]}"
    elif [ ${#games[@]} -eq 2 ] && [ "${games[0]}" != "${games[1]}" ]; then
        fail "the shell starts ${games[0]}, the menu ${games[1]}"
    else
        echo "${games[0]}"
    fi
}
# The one install of the game that says $1 under ~/.local (or BIN DATA):
# every name a link into DATA/velbora, one version's folder, nothing left over.
one_install() {
    local bin=${2:-$home/.local/bin} data=${3:-$home/.local/share} name now left
    now=$(reachable "$bin" "$data" "${4:-}") || return 1
    [ "$now" = "$1" ] || fail "the installed game is $now, not $1" || return 1
    while IFS= read -r name; do
        [[ -L $name && $(readlink -f "$name") == "$(readlink -f "$data/velbora")"/* ]] || fail "$name is no link into it" || return 1
    done < <(names_of "$bin" "$data" "${4:-}")
    left=$(find "$data/velbora" -mindepth 1 -maxdepth 1 ! -name current ! -name folders ! -name made ! -name '[0-9.]*-??????')
    [ -z "$left" ] || fail "left in $data/velbora: $left" || return 1
    [ "$(find "$data/velbora" -mindepth 1 -maxdepth 1 -name '*-??????' | wc -l)" -eq 1 ] || fail "more than one version's folder" || return 1
    left=$(find "$home" -name '.velbora-link.*' -o -name installed-files -o -path '*/doc/velbora' -o -name '*.velbora-*')
    [ -z "$left" ] || fail "left behind: $left"
}
# The player's own files, in the folders the game's names are in.
player_files() {
    mkdir -p .local/bin .local/share/applications
    echo mine >thesis.txt
    echo mine >.local/bin/tool
    echo mine >.local/share/applications/other.desktop
}
players_kept() {
    kept "$home/thesis.txt" && kept "$home/.local/bin/tool" && kept "$home/.local/share/applications/other.desktop"
}
modes() {
    local bad
    bad=$(find -L "$1" \( -type d -o -name velbora \) ! -perm 755 -o -type f ! -name velbora ! -name folders ! -name made ! -perm 644)
    [ -z "$bad" ] || fail "wrong modes: $bad"
}

nl=$'\n' tab=$'\t' not_utf8=$'\xff'
all=$'a b|c&d\\e"f$g`h%i%uj\'k;~*?#()<>=\xc3\xa9'
odd_prefix='inst --prefix "$home/x${odd}y" && is 0 && one_install "game 1" "$home/x${odd}y/bin" "$home/x${odd}y/share" && paste_removal'
refused='is 1 && said "control character" && as_before'
usage='is 2 && said usage: && as_before'
system='is 1 && said "the system'"'"'s" && as_before'
kept_old='is 1 && said "nothing changed: the game you had is installed as it was" && [ "$(reachable "$bin" "$data")" = "game 1" ]'
old_record='$home/.local/share/velbora/installed-files'

# Four cells a row: its name; the setup, run before the home is taken stock of;
# the run, which may check as it goes; the check at the end. The snippets see
# $home (also the current folder), $bin, $data, $entry, $game and $odd.
rows=(
    'install and uninstall' ''
    'inst && is 0 && said "menu starts it as Velbora" && one_install "game 1" && inst --uninstall'
    'is 0 && said "removed $game" && said "removed $data/velbora" && as_before'
    'symlinked menu entry: refused'
    'mkdir -p .local/share/applications mine && echo mine >mine/entry && ln -s ../../../mine/entry "$entry"'
    'inst' 'is 1 && said "$entry is in the way" && said "nothing changed: Velbora is not installed" && as_before'
    'dangling symlinked menu entry: refused' 'mkdir -p .local/share/applications && ln -s ../../../nowhere "$entry"'
    'inst' 'is 1 && said "$entry" && as_before'
    'a link into another folder named velbora: refused' 'mkdir -p .local/bin other/velbora && ln -s ../../other/velbora/x "$game"'
    'inst' 'is 1 && said "$game is in the way" && as_before'
    'the game folder is a file: refused' 'mkdir -p .local/share && echo mine >.local/share/velbora'
    'inst' 'is 1 && said "$data/velbora is in the way" && as_before'
    'a manual page already in the prefix: refused' 'mkdir -p usr/share/man/man6 && echo mine >usr/share/man/man6/velbora.6'
    'inst --prefix "$home/usr"' 'is 1 && said "$home/usr/share/man/man6/velbora.6" && as_before'
    'upgrade, then the installed uninstaller' ''
    'inst && script=$pkg2 && inst && is 0 && said "Velbora 1.3.0 installed" && one_install "game 2" && paste_removal'
    'is 0 && as_before'
    'reinstall' '' 'inst && inst && is 0 && one_install "game 1" && paste_removal' 'is 0 && as_before'
    'downgrade' ''
    'script=$pkg2 && inst && script=$pkg1 && inst && is 0 && one_install "game 1" && paste_removal' 'is 0 && as_before'
    'the installed uninstaller, the tarball gone'
    'cp -r "$scratch/pkg" "$row/tarball"' 'script=$row/tarball/install.sh && inst && rm -r "$row/tarball" && paste_removal'
    'is 0 && said "removed $game" && as_before'
    'the installed copy does not install' ''
    'inst && script=$data/velbora/current/install.sh && inst' 'is 1 && said "only removes it" && one_install "game 1"'
    'a deleted game comes back' '' 'inst && rm "$game" && inst && is 0 && one_install "game 1" && rm "$game" && inst --uninstall'
    'is 0 && ! said "kept" && as_before'
    'every link deleted: reinstall, uninstall' ''
    'inst && rm $(names_of "$bin" "$data") && inst && is 0 && one_install "game 1" && rm $(names_of "$bin" "$data") &&
        inst --uninstall' 'is 0 && as_before'
    'uninstall keeps what is not its own' ''
    'inst && rm "$game" && echo mine >"$game" && inst --uninstall' 'is 0 && said "kept $game" && kept "$game" && gone "$entry"'
    'uninstall keeps files of the player in the game folder' ''
    'inst && echo mine >"$data/velbora/notes" && inst --uninstall'
    'is 0 && said "kept $data/velbora" && kept "$data/velbora/notes" && gone "$data/velbora/current"'
    'uninstall when not installed' '' 'inst --uninstall' 'is 1 && said "not installed" && as_before'
    'upgrade from 1.1.0' ''
    'script=$old && inst && script=$pkg2 && inst && is 0 && one_install "game 2" && paste_removal' 'is 0 && as_before'
    'uninstall of a 1.1.0 install' '' 'script=$old && inst && script=$pkg1 && inst --uninstall' 'is 0 && as_before'
    'upgrade from a record of checksums' ''
    'script=$rec && inst && script=$pkg2 && inst && is 0 && one_install "game 2" && paste_removal' 'is 0 && as_before'
    'uninstall of an install with a record of checksums' ''
    'script=$rec && inst && script=$pkg1 && inst --uninstall' 'is 0 && said "removed $game" && as_before'
    'CRLF record: upgrade' ''
    "script=\$rec && inst && sed -i 's/\$/\\r/' $old_record && script=\$pkg2 && inst && is 0 && one_install 'game 2' && paste_removal"
    'is 0 && as_before'
    'a file of an old install changed: refused, nothing changed' ''
    'script=$rec && inst && echo mine >>"$entry" && script=$pkg2 && inst'
    'is 1 && said "$entry is in the way" && said "nothing changed" && kept "$entry" && [ "$("$game")" = "game 1" ] && there '"$old_record"
    'an old install'\''s doc changed: refused' ''
    'script=$old && inst && echo mine >>.local/share/doc/velbora/README.txt && script=$pkg2 && inst'
    'is 1 && said "README.txt was changed" && kept .local/share/doc/velbora/README.txt && [ "$("$game")" = "game 1" ]'
    'uninstall of an old install keeps a changed file' ''
    'script=$old && inst && echo mine >>"$entry" && script=$pkg1 && inst --uninstall'
    'is 0 && said "kept $entry" && kept "$entry" && gone "$game"'
    'a hand-edited record removes no other file' 'echo mine >thesis.txt'
    'script=$rec && inst && printf "%s\n" "$(sha256sum <thesis.txt | cut -c1-64) thesis.txt" "dir .." >>'"$old_record"' &&
        script=$pkg1 && inst --uninstall' 'is 0 && kept thesis.txt && gone "$game"'
    'moved home, then the installed uninstaller' 'mkdir u1'
    'user_env+=(HOME="$home/u1") && inst && mv u1 u2 && script=$home/u2/.local/share/velbora/current/install.sh &&
        inst --uninstall && mv u2 u1' 'is 0 && as_before'
    'moved home: the game still starts, an upgrade takes it' 'mkdir u1'
    'user_env+=(HOME="$home/u1") && inst && mv u1 u2 && user_env+=(HOME="$home/u2") && [ "$("u2/.local/bin/velbora")" = "game 1" ] &&
        script=$pkg2 && inst && is 0 && one_install "game 2" "$home/u2/.local/bin" "$home/u2/.local/share" && paste_removal && mv u2 u1'
    'is 0 && as_before'
    'home through a symbolic link' 'mkdir real && ln -s real link'
    'user_env+=(HOME="$home/link") && inst && is 0 && one_install "game 1" "$home/real/.local/bin" "$home/real/.local/share" &&
        said "To remove it: sh '\''$home/link/" && paste_removal' 'is 0 && ! said "kept" && as_before'
    'bin a symbolic link to a folder elsewhere' 'mkdir -p dots/bin .local && ln -s ../dots/bin .local/bin'
    'inst && is 0 && one_install "game 1" && inst --uninstall' 'is 0 && as_before'
    '/usr refused' '' 'inst --prefix /usr' "$system"
    '/ refused' '' 'inst --prefix /' "$system"
    '/boot refused' '' 'inst --prefix /boot' "$system"
    '/dev refused' '' 'inst --prefix /dev/shm/x' "$system"
    '/var/lib refused' '' 'inst --prefix /var/lib/velbora' "$system"
    '/usr through a symlink refused' 'ln -s /usr sys' 'inst --prefix sys' "$system"
    'unexpanded tilde refused' '' 'inst --prefix=~/games' 'is 1 && said "left the ~" && as_before'
    'a prefix where no menu looks' '' 'inst --prefix "$home/games"' 'is 0 && said "No desktop menu looks in"'
    'a prefix in XDG_DATA_DIRS' '' 'user_env+=(XDG_DATA_DIRS="$home/games/share:/usr/share") && inst --prefix "$home/games"'
    'is 0 && said "menu starts it as Velbora"'
    'another copy first on PATH and in the menu, as the Debian package'
    'mkdir -p sys/bin sys/share/applications && cp "$scratch/pkg2/velbora" sys/bin/ && cp "$scratch/pkg2/$id.desktop" sys/share/applications/'
    'user_env+=(PATH="$home/sys/bin:$PATH" XDG_DATA_DIRS="$home/sys/share:$home/games/share") && inst --prefix "$home/games"'
    'is 0 && said "Your shell starts $home/sys/bin/velbora" && said "menu starts the Velbora of $home/sys/share/applications/"'
    'the game on PATH' '' 'user_env+=(PATH="$home/.local/bin:$PATH") && inst' 'is 0 && said "Your shell starts it as velbora"'
    'a prefix whose parent is not there: refused' '' 'inst --prefix "$home/a/b"' 'is 1 && said "$home/a is not there" && as_before'
    'odd prefix: space' 'odd=\ ' "$odd_prefix" 'is 0 && as_before'
    'odd prefix: backslash' 'odd=\\' "$odd_prefix" 'is 0 && as_before'
    'odd prefix: "' 'odd=\"' "$odd_prefix" 'is 0 && as_before'
    'odd prefix: %u' 'odd=%u' "$odd_prefix" 'is 0 && as_before'
    "odd prefix: '" "odd=\\'" "$odd_prefix" 'is 0 && as_before'
    'odd prefix: all at once, and UTF-8' 'odd=$all' "$odd_prefix" 'is 0 && as_before'
    'odd prefix: newline refused' 'odd=$nl' 'inst --prefix "$home/x${odd}y"' "$refused"
    'odd prefix: tab refused' 'odd=$tab' 'inst --prefix "$home/x${odd}y"' "$refused"
    'odd prefix: not UTF-8 refused' 'odd=$not_utf8' 'inst --prefix "$home/x${odd}y"' 'is 1 && said UTF-8 && as_before'
    'umask 077: modes 755 and 644' '' 'umask 077 && inst' 'is 0 && modes .local'
    'HOME unset with --prefix' ''
    'unset "user_env[0]" && inst --prefix "$home/p" && is 0 && one_install "game 1" "$home/p/bin" "$home/p/share" &&
        inst --prefix "$home/p" --uninstall' 'is 0 && as_before'
    'HOME unset without --prefix' '' 'unset "user_env[0]" && inst' 'is 1 && said HOME && as_before'
    'run through a symlink from another folder, with CDPATH'
    'mkdir -p elsewhere decoy/elsewhere && ln -s "$scratch/pkg/install.sh" elsewhere/inst'
    'user_env+=(CDPATH="$home/decoy") && script=elsewhere/inst && inst' 'is 0 && one_install "game 1"'
    'XDG_DATA_HOME honoured' ''
    'user_env+=(XDG_DATA_HOME="$home/data") && inst && is 0 && one_install "game 1" "$bin" "$home/data" "$home/.local/share/man" &&
        inst --uninstall' 'is 0 && as_before'
    'relative XDG_DATA_HOME ignored' '' 'user_env+=(XDG_DATA_HOME=data) && inst' 'is 0 && one_install "game 1"'
    'no link can be made (vfat): nothing installed' '' 'user_env+=(PATH="$scratch/shim:$PATH" NO_LINK=velbora) && inst'
    'is 1 && said "stopped before the end: Velbora is not installed" && as_before'
    'no link can be made for the switch: the game kept' ''
    'inst && script=$pkg2 && user_env+=(PATH="$scratch/shim:$PATH" NO_LINK=.current-new) && inst'
    'is 1 && said "the game you had is installed as it was" && one_install "game 1"'
    'read-only bin: refused' 'mkdir -p .local/bin && chmod 555 .local/bin && unprivileged' 'inst'
    'is 1 && said "cannot make $game" && as_before'
    'read-only game folder: upgrade refused, the game kept' ''
    'unprivileged && inst && chmod 555 "$data/velbora" && script=$pkg2 && inst && chmod 755 "$data/velbora"'
    'is 1 && said "nothing changed: the game you had" && one_install "game 1"'
    'a folder of the player'\''s in the game folder: kept through install, upgrade and uninstall'
    'mkdir -p .local/share/velbora/saves-backup .local/share/velbora/.new-notes && echo mine >.local/share/velbora/saves-backup/slot1 &&
        echo mine >.local/share/velbora/.new-notes/n' 'inst && script=$pkg2 && inst && inst --uninstall'
    'is 0 && said "kept $data/velbora" && kept "$data/velbora/saves-backup/slot1" && kept "$data/velbora/.new-notes/n"'
    'the folders list a link to a file of the player'\''s: refused'
    'mkdir -p docs .local/share/velbora && echo mine >docs/diary && ln -s ../../../docs/diary .local/share/velbora/folders'
    'inst' 'is 1 && said "$data/velbora/folders is in the way" && as_before'
    'its list a link to a file of the player'\''s: upgrade refused, uninstall keeps it' 'mkdir docs && echo mine >docs/diary'
    'inst && ln -sf ../../../docs/diary "$data/velbora/made" && script=$pkg2 && inst && is 1 && said "made is in the way" && inst --uninstall'
    'is 0 && said "kept $data/velbora/made" && kept docs/diary && gone "$game"'
    'a FIFO at the folders list: refused, no hang' 'mkdir -p .local/share/velbora && mkfifo .local/share/velbora/folders'
    'as_user=(timeout 20) && inst' 'is 1 && said "folders is in the way" && as_before'
    'a FIFO at the folders list: uninstall ends' ''
    'inst && rm "$data/velbora/folders" && mkfifo "$data/velbora/folders" && as_user=(timeout 20) && inst --uninstall'
    'is 0 && said "kept $data/velbora/folders" && gone "$game"'
    'DIR/share a link to the system'\''s: refused' 'mkdir pp && ln -s /proc pp/share' 'inst --prefix "$home/pp"' "$system"
    'DIR/bin a link into /usr: refused' 'mkdir pp && ln -s /usr/bin pp/bin && unprivileged' 'inst --prefix "$home/pp"' "$system"
    'XDG_DATA_HOME a link to /usr/share: refused' 'ln -s /usr/share sys && unprivileged'
    'user_env+=(XDG_DATA_HOME="$home/sys") && inst' "$system"
    'XDG_DATA_HOME=/ refused' '' 'user_env+=(XDG_DATA_HOME=/) && inst' "$system"
    'XDG_DATA_HOME=// refused' '' 'user_env+=(XDG_DATA_HOME=//) && inst' "$system"
    'XDG_DATA_HOME a folder at the top not there: cannot make it' 'unprivileged'
    'user_env+=(XDG_DATA_HOME=/velbora-none) && inst' 'is 1 && said "cannot make the folder /velbora-none" && said "nothing changed" && as_before'
    'a prefix at the top not there: cannot make it' 'unprivileged'
    'inst --prefix /velbora-none' 'is 1 && said "cannot make the folder /velbora-none" && said "nothing changed" && as_before'
    'uninstall stopped as the game folder goes: nothing left for lack of a list' ''
    'inst && user_env+=(PATH="$scratch/stopper:$PATH") && inst --uninstall; unset "user_env[-1]" && [ "$status" -eq 0 ] || inst --uninstall'
    'is 0 && as_before'
    'a take-over killed between its link and its rename: uninstall clears the link' ''
    'script=$rec && inst && script=$pkg1 && inst && ln -s ../share/velbora/current/velbora "$bin/.velbora-link.velbora" && inst --uninstall'
    'is 0 && as_before'
    'XDG_DATA_HOME at install, not at uninstall' ''
    'user_env+=(XDG_DATA_HOME="$home/xdg/share") && inst && unset "user_env[-1]" && paste_removal'
    'is 0 && said "removed $game" && said "removed $data/man/man6/velbora.6" && as_before'
    'moved home, XDG_DATA_HOME outside it: the uninstaller names the links it left' 'mkdir u1'
    'user_env+=(HOME="$home/u1") && env=("${user_env[@]}") && user_env+=(XDG_DATA_HOME="$home/xdg/share") && inst && mv u1 u2 &&
        user_env=("${env[@]}" HOME="$home/u2") && script=$home/xdg/share/velbora/current/install.sh && inst --uninstall; mv u2 u1'
    'is 1 && said "but not the links it made as $home/u1/.local/bin/velbora $home/u1/.local/share/man/man6/velbora.6:"'
    'moved home, bin a link outside it: an upgrade takes the game' 'mkdir -p u1/.local dots/bin && ln -s "$home/dots/bin" u1/.local/bin'
    'user_env+=(HOME="$home/u1") && inst && mv u1 u2 && user_env+=(HOME="$home/u2") && script=$pkg2 && inst && is 0 &&
        one_install "game 2" "$home/u2/.local/bin" "$home/u2/.local/share" && paste_removal && mv u2 u1' 'is 0 && as_before'
    'moved home, bin a link outside it: the uninstaller removes the game' 'mkdir -p u1/.local dots/bin && ln -s "$home/dots/bin" u1/.local/bin'
    'user_env+=(HOME="$home/u1") && inst && mv u1 u2 && script=$home/u2/.local/share/velbora/current/install.sh && inst --uninstall &&
        mv u2 u1' 'is 0 && said "removed $home/u2/.local/bin/velbora" && as_before'
    'the game folder'\''s current a folder of the player'\''s: refused first'
    'mkdir -p .local/share/velbora/current && echo mine >.local/share/velbora/current/notes'
    'inst' 'is 1 && said "$data/velbora/current is in the way" && said "nothing changed" && as_before'
    'flock missing: nothing changed, and said so' '' 'inst && user_env+=(PATH="$scratch/no-flock") && inst --uninstall'
    'is 1 && said "needs flock" && ! said stopped && one_install "game 1"'
    'iconv missing: said so' '' 'user_env+=(PATH="$scratch/no-iconv") && inst' 'is 1 && said "needs iconv" && as_before'
    'usage error: --prefix=' '' 'inst --prefix=' "$usage"
    'usage error: --prefix last' '' 'inst --prefix' "$usage"
    'usage error: --prefix --uninstall' '' 'inst --prefix --uninstall' "$usage"
    'usage error: an unknown option' '' 'inst --pefix x' "$usage"
)
# A file of the player's at each name is refused, naming it, before any change.
for name in .local/bin/velbora ".local/share/applications/$id.desktop" ".local/share/icons/hicolor/scalable/apps/$id.svg" \
    ".local/share/metainfo/$id.metainfo.xml" .local/share/man/man6/velbora.6; do
    rows+=("the player's ${name##*/}: refused" "mkdir -p '${name%/*}' && echo mine >'$name'" 'inst'
        "is 1 && said '$name is in the way' && as_before")
done

# Sets up a row's folder and environment.
new_row() {
    n=$((n + 1))
    row=$scratch/row$n home=$scratch/row$n/home log=$scratch/row$n/log
    bin=$home/.local/bin data=$home/.local/share
    entry=$data/applications/$id.desktop game=$bin/velbora
    cwd=$home script=$pkg1 odd='' as_user=()
    # The other XDG folders in the home too, where anything written to them shows.
    user_env=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
        XDG_STATE_HOME="$home/.local/state")
    mkdir -p "$home/.config" && : >"$log"
}
verdict() {
    if [ "$1" = 0 ]; then
        passed=$((passed + 1))
        echo "ok $sh: $2"
    else
        failed=$((failed + 1))
        echo "FAIL $sh: $2"
        cat "$row/verdict"
        sed 's/^/    | /' "$log"
    fi
    chmod -R u+w "$row" && rm -rf "$row"
}

# A kind of run stopped at each step in turn: its name, the home it starts
# from (a run in a row above, or none), the run, the game before and after.
stops=(
    'first install' '' 'inst' none 'game 2'
    'upgrade' 'inst' 'inst' 'game 1' 'game 2'
    'reinstall' 'script=$pkg2 && inst' 'inst' 'game 2' 'game 2'
    'uninstall' 'inst' 'script=$data/velbora/current/install.sh && inst --uninstall' 'game 1' none
    'take-over from 1.1.0' 'script=$old && inst' 'inst' 'game 1' 'game 2'
    'take-over from a record of checksums' 'script=$rec && inst' 'inst' 'game 1' 'game 2'
)
signals=(TERM INT HUP)
# The words of a run stopped by a signal, true to the game it left.
told() {
    case $1 in
        none) grep -qE 'stopped before the end: Velbora is not installed' "$log" ;;
        "$2") grep -qE 'stopped before the end(: the game you had is installed as it was|: Velbora is still installed)' "$log" ;;
        *) false ;;
    esac || { [ "$1" = "$3" ] && grep -qF 'stopped before the end, with the new version installed' "$log"; } ||
        fail "its words do not tell that the game is $1"
}
# Stops a run of the kind at step $1 with signal $sig in a copy of the home
# $2, checks what it left, and that a rerun finishes it.
stop_at() {
    local before=$4 after=$5 now
    rm -rf "$home" && cp -a "$2" "$home" && cd "$home" || return 1
    script=$pkg2
    user_env+=(VELBORA_TEST_STOP="$1:$sig")
    eval "$3"
    unset 'user_env[-1]'
    [ "$status" -ne 0 ] || return 3
    now=$(reachable "$bin" "$data") || return 1
    [ "$now" = "$before" ] || [ "$now" = "$after" ] || fail "the game is $now, neither $before nor $after" || return 1
    [ "$sig" = KILL ] || told "$now" "$before" "$after" || return 1
    players_kept || return 1
    script=$pkg2
    if [ "$after" = none ]; then inst --uninstall; else eval "$3"; fi
    is 0 || return 1
    if [ "$after" = none ]; then
        if [ "$(reachable "$bin" "$data")" != none ] || [ -e "$data/velbora" ]; then fail "the game is still there"; fi
        now=$(find "$home" -mindepth 1 -type d -empty ! -name .config)
        [ -z "$now" ] || fail "left: $now"
    else
        one_install "$after"
    fi
}

passed=0
failed=0
n=0
validate=yes
for sh in dash bash; do
    for ((r = 0; r < ${#rows[@]}; r += 4)); do
        name=${rows[r]} setup=${rows[r + 1]} run=${rows[r + 2]} check=${rows[r + 3]}
        new_row
        (
            cd "$home" || exit 1
            eval "$setup" >>"$log" 2>&1 || fail "the setup failed" || exit 1
            snapshot >"$row/before"
            eval "$run" || exit 1
            cd "$home" && eval "$check" || exit 1
            # Whatever the row, what was in the home before is as it was.
            snapshot >"$row/after"
            changed=$(grep -vxF -f "$row/after" "$row/before")
            [ -z "$changed" ] || fail "changed what it did not make: $changed"
        ) >"$row/verdict"
        verdict $? "$name"
    done
done

# Each step of each kind of run is stopped by a signal, under dash and bash
# by turns, and by SIGKILL, which runs no code of the script's: under dash.
validate=no
for ((r = 0; r < ${#stops[@]}; r += 5)); do
    # The home each run starts from, made once, at the path where each run has it.
    sh=dash
    new_row
    template=$scratch/template
    if ! (cd "$home" && player_files && eval "${stops[r + 1]}" && mv "$home" "$template") >>"$log" 2>&1; then
        failed=$((failed + 1)) && echo "FAIL $sh: ${stops[r]}: the setup failed" && cat "$log"
    fi
    for way in signal KILL; do
        for ((at = 1; at < 60; at++)); do
            sig=$way sh=dash
            if [ "$way" = signal ]; then
                sig=${signals[at % 3]}
                [ $((at % 2)) -eq 1 ] || sh=bash
            fi
            mkdir -p "$row" && : >"$log"
            (stop_at "$at" "$template" "${stops[@]:r+2:3}") >"$row/verdict"
            status=$?
            [ "$status" -ne 3 ] || break
            verdict "$status" "${stops[r]}, $sig at step $at"
        done
        # A run that takes no steps stops nowhere.
        [ "$at" -gt 1 ] || { failed=$((failed + 1)) && echo "FAIL ${stops[r]} took no step"; }
    done
    rm -rf "$template" "$row"
done
validate=yes

# Two runs at once: the second waits for the first, which is held at its first step, then both finish.
sh=dash
new_row
(
    cd "$home" || exit 1
    env -u XDG_DATA_HOME "${user_env[@]}" VELBORA_TEST_STOP=1:STOP dash "$pkg1" >"$row/first" 2>&1 &
    first=$!
    for ((i = 0; i < 1000; i++)); do
        [ "$(cut -d' ' -f3 "/proc/$first/stat" 2>/dev/null)" != T ] || break
        sleep 0.01
    done
    [ "$i" -lt 1000 ] || fail "the first run did not reach its first step" || exit 1
    env -u XDG_DATA_HOME "${user_env[@]}" dash "$pkg2" >"$row/second" 2>&1 &
    second=$!
    for ((i = 0; i < 1000; i++)); do
        ! grep -q waiting "$row/second" || break
        sleep 0.01
    done
    said_waiting=$i
    kill -CONT "$first"
    wait "$first" || fail "the first run failed: $(cat "$row/first")" || exit 1
    wait "$second" || fail "the second run failed: $(cat "$row/second")" || exit 1
    [ "$said_waiting" -lt 1000 ] || fail "the second run did not wait" || exit 1
    one_install "game 2"
) >"$row/verdict"
verdict $? "two runs at once"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
