#!/usr/bin/env bash
# The portable tarball's install.sh, under dash and bash, in a scratch home:
# each row of the table sets up a home, runs the script and checks the outcome,
# and no row may change or remove a file that was in the home before it ran.
# Usage: install_test.sh SOURCE_DIR
# The table's snippets are evaluated later, by the row: their $ stay as written.
# shellcheck disable=SC1003,SC2016,SC2034
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/test-home XDG_CONFIG_HOME=$scratch/test-home/.config XDG_DATA_HOME=$scratch/test-home/.local/share \
    XDG_CACHE_HOME=$scratch/test-home/.cache XDG_STATE_HOME=$scratch/test-home/.local/state
id=io.github.velbora.Velbora

# The tarball's files around the real install.sh and menu entry; the game is
# a script, the second fixture's a newer one.
fixture() {
    mkdir -p "$1"
    cp "$source_dir/cmake/portable/install.sh" "$source_dir/data/$id.desktop" "$1/"
    for file in "$id.svg" "$id.metainfo.xml" velbora.6 README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt; do
        echo "stand-in $file" >"$1/$file"
    done
    printf '#!/bin/sh\necho %s\n' "$2" >"$1/velbora"
    chmod 755 "$1/velbora"
}
fixture "$scratch/pkg" "game 1"
fixture "$scratch/pkg2" "game 2"
fixture "$scratch/old" "game 1"
cp "$source_dir/tests/portable/install-1.1.0.sh" "$scratch/old/install.sh"
pkg1=$scratch/pkg/install.sh pkg2=$scratch/pkg2/install.sh old=$scratch/old/install.sh
# Stands in for ln (or cat, with STOP_CMD=cat) to stop an install at the file
# STOP_AT: it fails (STOP=fail), lets it through and sends the install TERM
# (term), kills the install first (kill), or puts a file of the user's there
# first (appear).
mkdir "$scratch/shim"
cat >"$scratch/shim/ln" <<'EOF'
#!/bin/sh
for last; do :; done
if [ "${0##*/}" = "${STOP_CMD:-ln}" ] && [ "${last##*/}" = "$STOP_AT" ]; then
    case $STOP in
        fail) exit 1 ;;
        term) "/bin/${0##*/}" "$@"; status=$?; kill -TERM "$PPID"; exit "$status" ;;
        kill) kill -KILL "$PPID"; exit 1 ;;
        appear) echo mine >"$last" ;;
    esac
fi
exec "/bin/${0##*/}" "$@"
EOF
chmod 755 "$scratch/shim/ln"
ln -s ln "$scratch/shim/cat"

# Helpers for the rows. inst runs install.sh as the user with the row's
# environment, in the home; its status is in $status, its words in $log.
inst() {
    (cd "$cwd" && env -u HOME -u XDG_DATA_HOME -u CDPATH "${user_env[@]}" "$sh" "$script" "$@") >>"$log" 2>&1
    status=$?
}
# Runs the command that the install printed for removing it, as pasted into a shell.
paste_removal() {
    local removal
    removal=$(sed -n 's/^To remove it: //p' "$log" | tail -n 1)
    (cd / && eval "$removal") >>"$log" 2>&1
    status=$?
}
# Runs inst through the shim, which stops it at the file $2 as $1 says.
stopped() {
    local saved=("${user_env[@]}")
    user_env+=(PATH="$scratch/shim:$PATH" STOP="$1" STOP_AT="$2" ${STOP_CMD:+STOP_CMD="$STOP_CMD"})
    inst "${@:3}"
    user_env=("${saved[@]}")
}
fail() {
    echo "    $*"
    return 1
}
is() { [ "$status" -eq "$1" ] || fail "status $status, not $1"; }
said() { grep -qF -- "$1" "$log" || fail "did not say: $1"; }
there() { [ -e "$1" ] || [ -L "$1" ] || fail "missing: $1"; }
gone() { if [ -e "$1" ] || [ -L "$1" ]; then fail "still there: $1"; fi; }
kept() { grep -qx mine "$1" || fail "the user's change to $1 is lost"; }
game_is() { [ "$("$game")" = "$1" ] || fail "the installed game is not $1"; }
# Every file, folder and symlink in the home, with its contents or target.
snapshot() {
    (cd "$home" && find . -mindepth 1 -printf '%y %p %l\n' | LC_ALL=C sort &&
        find . -type f -exec sha256sum -- {} + | LC_ALL=C sort)
}
# One install under ~/.local, of the game that says $1: every file it holds is
# in the record, with its checksum, and nothing a run sets aside is left.
one_install() {
    local record=$home/.local/share/velbora/installed-files listed found left
    game_is "$1" || return 1
    left=$(find "$home" -name '.*.velbora-*')
    [ -z "$left" ] || fail "left behind: $left"
    listed=$(sed -n 's/^[0-9a-f]\{64\} //p' "$record" | LC_ALL=C sort)
    found=$(cd "$home" && find .local -type f ! -name installed-files -printf '%P\n' | sed 's/^/.local\//' | LC_ALL=C sort)
    [ "$listed" = "$found" ] || fail "the record lists $listed; there are $found"
    (cd "$home" && sed -n 's/^\([0-9a-f]\{64\}\) /\1  /p' "$record" | sha256sum --quiet -c -) >>"$log" 2>&1 ||
        fail "a checksum in the record is wrong"
}
# The home as at a mark, taken during the row.
mark() { snapshot >"$row/mark"; }
as_marked() {
    snapshot >"$row/now"
    diff "$row/mark" "$row/now" >"$row/diff" || fail "the home changed: $(cat "$row/diff")"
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
# A menu entry under DATA that desktop-file-validate accepts and that starts the game in BIN.
starts() {
    local entry=$2/applications/$id.desktop arg
    desktop-file-validate "$entry" >>"$log" 2>&1 || fail "desktop-file-validate rejects $entry"
    arg=$(exec_arg "$entry") || fail "Exec is not one quoted argument: $(grep ^Exec= "$entry")"
    [ "$arg" = "$1/velbora" ] || fail "Exec names $arg, not $1/velbora"
}
modes() {
    local bad
    bad=$(find "$1" \( -type d -o -name velbora \) ! -perm 755 -o -type f ! -name velbora ! -perm 644)
    [ -z "$bad" ] || fail "wrong modes: $bad"
}

nl=$'\n' tab=$'\t' not_utf8=$'\xff'
all=$'a b|c&d\\e"f$g`h%i%uj\'k;~*?#()<>=\xc3\xa9'
odd_prefix='inst --prefix "$home/x${odd}y" && is 0 && starts "$home/x${odd}y/bin" "$home/x${odd}y/share" && paste_removal'
refused='is 1 && said "control character" && as_before'
usage='is 2 && said usage: && as_before'
kept_old='is 1 && said "is as it was" && game_is "game 1" && as_marked'
record='$home/.local/share/velbora/installed-files'
thesis='$(sha256sum <thesis.txt | cut -c1-64)'

# Four cells a row: its name; the setup, run before the home is taken stock of;
# the run, which may check as it goes; the check at the end. The snippets see
# $home (also the current folder), $entry, $game and $odd.
rows=(
    'install and uninstall' ''
    'inst && is 0 && said "start it from the menu" && starts "$home/.local/bin" "$home/.local/share" &&
        inst --uninstall' 'is 0 && said "removed $game" && as_before'
    'symlinked menu entry: refused'
    'mkdir -p .local/share/applications mine && echo mine >mine/entry && ln -s ../../../mine/entry "$entry"'
    'inst' 'is 1 && said "$entry" && as_before'
    'dangling symlinked menu entry: refused' 'mkdir -p .local/share/applications && ln -s ../../../nowhere "$entry"'
    'inst' 'is 1 && said "$entry" && as_before'
    'a game already in bin: refused' 'mkdir -p .local/bin && echo mine >"$game"'
    'inst' 'is 1 && said "$game" && as_before'
    'a manual page already in the prefix: refused' 'mkdir -p usr/share/man/man6 && echo mine >usr/share/man/man6/velbora.6'
    'inst --prefix "$home/usr"' 'is 1 && said "$home/usr/share/man/man6/velbora.6" && as_before'
    'upgrade, then the installed uninstaller' ''
    'inst && script=$pkg2 && inst && is 0 && one_install "game 2" && paste_removal' 'is 0 && as_before'
    'reinstall' '' 'inst && inst && is 0 && one_install "game 1" && paste_removal' 'is 0 && as_before'
    'downgrade' ''
    'script=$pkg2 && inst && script=$pkg1 && inst && is 0 && one_install "game 1" && paste_removal' 'is 0 && as_before'
    'upgrade from 1.1.0' ''
    'script=$old && inst && script=$pkg2 && inst && is 0 && one_install "game 2" && paste_removal' 'is 0 && as_before'
    'uninstall of a 1.1.0 install' '' 'script=$old && inst && script=$pkg1 && inst --uninstall' 'is 0 && as_before'
    'the installed uninstaller, the tarball gone'
    'cp -r "$scratch/pkg" "$row/tarball"' 'script=$row/tarball/install.sh && inst && rm -r "$row/tarball" && paste_removal'
    'is 0 && said "removed $game" && as_before'
    'the installed copy does not install' ''
    'inst && script=$home/.local/share/velbora/install.sh && inst' 'is 1 && said "only removes it"'
    'install over a changed earlier install: refused' ''
    'inst && echo mine >>"$entry" && inst' 'is 1 && said "$entry was changed" && kept "$entry"'
    'uninstall leaves a changed file' ''
    'inst && echo mine >>"$entry" && inst --uninstall' 'is 0 && said "$entry: it was changed" && kept "$entry" && gone "$game"'
    'uninstall with nothing left to remove: fails' ''
    'inst && rm "$game" && cp "$entry" "$row/entry" && echo mine >>"$entry" && rm -r .local/share/[!v]* .local/share/velbora/install.sh &&
        inst --uninstall' 'is 1 && said "removed nothing" && said "$game: it is not there" && there '"$record"
    'moved home, then the installed uninstaller' 'mkdir u1'
    'user_env+=(HOME="$home/u1") && inst && mv u1 u2 && script=$home/u2/.local/share/velbora/install.sh && inst --uninstall && mv u2 u1'
    'is 0 && said "it is now $home/u2" && as_before'
    'moved home, 1.1.0 record' 'mkdir u1'
    'user_env+=(HOME="$home/u1") && script=$old && inst && mv u1 u2 && user_env+=(HOME="$home/u2") && script=$pkg1 &&
        inst --uninstall && mv u2 u1' 'is 0 && as_before'
    'CRLF record: upgrade, uninstall' ''
    "inst && sed -i 's/\$/\\r/' $record && script=\$pkg2 && inst && is 0 && one_install 'game 2' &&
        sed -i 's/\$/\\r/' $record && inst --uninstall" 'is 0 && as_before'
    'hand-edited record: other files kept' 'echo mine >thesis.txt'
    "inst && printf '%s\\n' \"$thesis thesis.txt\" \"$thesis ../thesis.txt\" \"$thesis \$home/thesis.txt\" \"record \$home/thesis.txt\" \"dir ..\" >>$record && inst --uninstall"
    'is 0 && said "thesis.txt: it is no file" && said "../thesis.txt: it is outside" && gone "$game"'
    'hand-edited 1.1.0 record: other files kept' 'echo mine >thesis.txt'
    "script=\$old && inst && printf '%s\\n' \"record \$home/thesis.txt\" \"$thesis \$home/thesis.txt\" \"$thesis /thesis.txt\" >>$record && script=\$pkg1 && inst --uninstall"
    'is 0 && said "$home/thesis.txt: the record names it as itself" && said "/thesis.txt: it is outside" && gone "$game"'
    '/usr refused' '' 'inst --prefix /usr' 'is 1 && said "package manager" && as_before'
    '/ refused' '' 'inst --prefix /' 'is 1 && said "package manager" && as_before'
    '/usr through a symlink refused' 'ln -s /usr sys' 'inst --prefix sys' 'is 1 && said "package manager" && as_before'
    'a prefix where no menu looks' '' 'inst --prefix "$home/games"'
    'is 0 && said "no desktop menu looks" && ! said "from the menu" >/dev/null'
    'a prefix in XDG_DATA_DIRS' '' 'user_env+=(XDG_DATA_DIRS="$home/games/share:/usr/share") && inst --prefix "$home/games"'
    'is 0 && said "start it from the menu"'
    'a prefix whose parent is not there: refused' '' 'inst --prefix "$home/a/b"' 'is 1 && said "$home/a is not there" && as_before'
    'uninstall leaves a file replaced by a symlink' 'echo mine >my-game'
    'inst && ln -sf ../../my-game "$game" && inst --uninstall' 'is 0 && said "$game" && there "$game" && gone "$entry"'
    'uninstall leaves a folder that became a symlink' 'mkdir my-bin && echo mine >my-bin/tool'
    'inst && mv "$game" my-bin/ && rmdir .local/bin && ln -s ../my-bin .local/bin && inst --uninstall'
    'is 0 && said "$home/.local/bin:" && there .local/bin && there my-bin/velbora && gone "$entry"'
    'uninstall when not installed' '' 'inst --uninstall' 'is 1 && said "not installed" && as_before'
    'odd prefix: space' 'odd=\ ' "$odd_prefix" 'is 0 && as_before'
    'odd prefix: |' 'odd=\|' "$odd_prefix" 'is 0 && as_before'
    'odd prefix: &' 'odd=\&' "$odd_prefix" 'is 0 && as_before'
    'odd prefix: backslash' 'odd=\\' "$odd_prefix" 'is 0 && as_before'
    'odd prefix: "' 'odd=\"' "$odd_prefix" 'is 0 && as_before'
    'odd prefix: $' 'odd=\$' "$odd_prefix" 'is 0 && as_before'
    'odd prefix: `' 'odd=\`' "$odd_prefix" 'is 0 && as_before'
    'odd prefix: %' 'odd=%' "$odd_prefix" 'is 0 && as_before'
    'odd prefix: %u' 'odd=%u' "$odd_prefix" 'is 0 && as_before'
    "odd prefix: '" "odd=\\'" "$odd_prefix" 'is 0 && as_before'
    'odd prefix: all at once, and UTF-8' 'odd=$all' "$odd_prefix" 'is 0 && as_before'
    'odd prefix: newline refused' 'odd=$nl' 'inst --prefix "$home/x${odd}y"' "$refused"
    'odd prefix: tab refused' 'odd=$tab' 'inst --prefix "$home/x${odd}y"' "$refused"
    'odd prefix: not UTF-8 refused' 'odd=$not_utf8' 'inst --prefix "$home/x${odd}y"' 'is 1 && said UTF-8 && as_before'
    'umask 077: modes 755 and 644' '' 'umask 077 && inst' 'is 0 && modes .local'
    'HOME unset with --prefix' ''
    'unset "user_env[0]" && inst --prefix "$home/p" && is 0 && starts "$home/p/bin" "$home/p/share" &&
        inst --prefix "$home/p" --uninstall' 'is 0 && as_before'
    'HOME unset without --prefix' '' 'unset "user_env[0]" && inst' 'is 1 && said HOME && as_before'
    'run through a symlink from another folder, with CDPATH'
    'mkdir -p elsewhere decoy/elsewhere && ln -s "$scratch/pkg/install.sh" elsewhere/inst'
    'user_env+=(CDPATH="$home/decoy") && script=elsewhere/inst && inst'
    'is 0 && game_is "game 1" && starts "$home/.local/bin" "$home/.local/share"'
    'XDG_DATA_HOME honoured' ''
    'user_env+=(XDG_DATA_HOME="$home/data") && inst && is 0 && starts "$home/.local/bin" "$home/data" &&
        there "$home/data/icons/hicolor/scalable/apps/$id.svg" && there "$home/data/metainfo/$id.metainfo.xml" &&
        there .local/share/man/man6/velbora.6 && gone "$entry" && inst --uninstall' 'is 0 && as_before'
    'relative XDG_DATA_HOME ignored' ''
    'user_env+=(XDG_DATA_HOME=data) && inst' 'is 0 && starts "$home/.local/bin" "$home/.local/share"'
    'a failure half-way leaves nothing' '' 'stopped fail velbora.6' 'is 1 && said "nothing is installed" && as_before'
    'stopped by a signal half-way leaves nothing' '' 'stopped term velbora.6' 'is 1 && said "nothing is installed" && as_before'
    'upgrade stopped by a signal half-way' '' 'inst && mark && script=$pkg2 && stopped term velbora.6' "$kept_old"
    'upgrade failing to read a file of the tarball' '' 'inst && mark && script=$pkg2 && STOP_CMD=cat stopped fail velbora.6' "$kept_old"
    'a file that appeared after the checks is kept' '' 'stopped appear "$id.desktop"'
    'is 1 && kept "$entry" && gone "$game" && gone .local/share/velbora'
    'killed upgrade: a rerun finishes it' ''
    'inst && script=$pkg2 && stopped kill velbora.6 && inst && is 0 && said "took it back" && one_install "game 2" && paste_removal'
    'is 0 && as_before'
    'killed as the new record goes in: a rerun finishes it' ''
    'inst && script=$pkg2 && stopped kill installed-files && inst && is 0 && one_install "game 2" && paste_removal'
    'is 0 && as_before'
    'killed first install: the uninstaller takes it back' ''
    'stopped kill README.txt && inst --uninstall' 'is 1 && said "took it back" && as_before'
    'killed upgrade: the uninstaller takes it back' ''
    'inst && script=$pkg2 && stopped kill velbora.6 && paste_removal' 'is 0 && as_before'
    'usage error: --prefix=' '' 'inst --prefix=' "$usage"
    'usage error: --prefix last' '' 'inst --prefix' "$usage"
    'usage error: --prefix --uninstall' '' 'inst --prefix --uninstall' "$usage"
    'usage error: an unknown option' '' 'inst --pefix x' "$usage"
)
# A failure at each file of an upgrade, the record last, leaves the earlier install.
for file in velbora "$id.desktop" "$id.svg" "$id.metainfo.xml" velbora.6 README.txt LICENSE.txt THIRD-PARTY-NOTICES.txt \
    install.sh installed-files; do
    rows+=("upgrade failing at $file" '' "inst && mark && script=\$pkg2 && stopped fail '$file'" "$kept_old")
done

passed=0
failed=0
n=0
for sh in dash bash; do
    for ((r = 0; r < ${#rows[@]}; r += 4)); do
        name=${rows[r]} setup=${rows[r + 1]} run=${rows[r + 2]} check=${rows[r + 3]}
        n=$((n + 1))
        row=$scratch/row$n home=$scratch/row$n/home log=$scratch/row$n/log
        entry=$home/.local/share/applications/$id.desktop game=$home/.local/bin/velbora
        cwd=$home script=$scratch/pkg/install.sh odd=
        # The other XDG folders in the home too, where anything written to them shows.
        user_env=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
            XDG_STATE_HOME="$home/.local/state")
        mkdir -p "$home/.config" && : >"$log"
        if (
            cd "$home" || exit 1
            eval "$setup" >>"$log" 2>&1 || fail "the setup failed" || exit 1
            snapshot >"$row/before"
            eval "$run" || exit 1
            cd "$home" && eval "$check" || exit 1
            # Whatever the row, what was in the home before is as it was.
            snapshot >"$row/after"
            changed=$(grep -vxF -f "$row/after" "$row/before")
            [ -z "$changed" ] || fail "changed what it did not make: $changed"
        ) >"$row/verdict"; then
            passed=$((passed + 1))
            echo "ok $sh: $name"
        else
            failed=$((failed + 1))
            echo "FAIL $sh: $name"
            cat "$row/verdict"
            sed 's/^/    | /' "$log"
        fi
        rm -rf "$row"
    done
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
