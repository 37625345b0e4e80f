#!/usr/bin/env bash
# Proves the Windows game of a release folder under Wine, in one Wine session:
# the executable's header, every end-to-end test against velbora.exe, the
# game's message where it cannot start (no GLX, OpenGL 1.1, a 16-bit screen,
# no display), and the installer (one copy per machine, however often it
# runs; nothing removed or replaced under a running game; an uninstall leaves
# no file and no registry key behind; upgrades, downgrades and reinstalls as
# players meet them). That the files build again to the same bytes is the
# release's verification's (tools/verify-release.sh). Wine's home, menus and
# caches lie in the run's scratch folder. Runs every step, or the STEPs named,
# then prints each one's verdict and time. Needs root.
# RELEASE_DIR holds the zip and the installer as tools/release.sh names them;
# beside it (release_build_records) lie the linker's map and the executable
# before stripping. Its version is SHA256SUMS's; where there is none (files
# built from this checkout by tools/test-windows.sh), this checkout's.
# Usage: suite.sh RELEASE_DIR [STEP...], from anywhere
set -euo pipefail
# shellcheck source=tests/lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
suite_arguments "$@"
source tools/lib/common.sh
source tools/lib/release.sh

scratch=$(mktemp -d)
session_xvfb="" no_glx_xvfb=""
stop() {
    if command -v wineserver >/dev/null; then WINEPREFIX=$scratch/wine wineserver -k 2>/dev/null || true; fi
    if [ -n "$session_xvfb" ]; then kill "$session_xvfb" 2>/dev/null || true; fi
    if [ -n "$no_glx_xvfb" ]; then kill "$no_glx_xvfb" 2>/dev/null || true; fi
    rm -rf "$scratch"
    summary Windows
}
trap stop EXIT
# Wine's shell writes menu entries for the Start menu's shortcuts, and Mesa
# its shader cache, under the home folder: here, the scratch folder's.
use_scratch_home "$scratch/home"
# One time for the newer version's build, whatever is committed meanwhile.
SOURCE_DATE_EPOCH=$(source_date_epoch)
export SOURCE_DATE_EPOCH

version=$(release_folder_version "$release")
name=velbora-$version-windows-x64
zip=$release/$name.zip
installer=$release/$name.exe
built=$(release_build_records "$release")/windows
for file in "$zip" "$installer"; do
    [ -f "$file" ] || fail "$release holds no $(basename "$file")"
done
mkdir "$scratch/release"
(cd "$scratch/release" && cmake -E tar xf "$zip")
exe=$scratch/release/$name/velbora.exe
echo "Testing the Windows files in $release"
bash tools/lib/install-packages.sh wine

# 1. The executable: a GUI program with ASLR, 64-bit ASLR and DEP, the stack
# protector, its icon and version, and no DLL that Windows does not ship.
check_executable() {
    local headers dlls foreign main_code flag
    headers=$(x86_64-w64-mingw32-objdump -p "$exe")
    grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "velbora.exe is not a GUI program"
    for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
        grep -qw "$flag" <<<"$headers" || fail "velbora.exe lacks $flag"
    done
    dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
    foreign=$(grep -viE '^(ADVAPI32|GDI32|KERNEL32|msvcrt|OPENGL32|USER32|WINMM)\.dll$' <<<"$dlls" || true)
    [ -z "$foreign" ] || fail "velbora.exe imports DLLs that are not Windows' own: $foreign"
    # The shipped game is stripped: main is found in the build's, which is the same code.
    main_code=$(x86_64-w64-mingw32-objdump -d --disassemble=main "$built/velbora.exe")
    grep -q __stack_chk_guard <<<"$main_code" || fail "the game's main has no stack protector"
    grep -q 'type=14' <<<"$(wrestool -l "$exe")" || fail "velbora.exe has no icon"
    grep -qx 'Velbora' <<<"$(wrestool -x --raw -t16 "$exe" | strings -el)" || fail "velbora.exe has no version resource"
    echo "velbora.exe: GUI, ASLR, high-entropy ASLR, DEP, stack protector, icon, version; imports ${dlls//$'\n'/ }"
}
step "executable" check_executable || true
# project(VERSION) in velbora.exe's and the installer's version resources, and in the zip's and installer's names.
step "version" bash tests/version/check_version.sh "$version" \
    windows-exe "$exe" windows-exe "$installer" file-name "$zip" || true

# The licences of all that is linked in: a notice for each file the linker
# took, in the zip as in the installer (checked below).
check_notices() {
    local notices
    notices=$(cmake -E tar tf "$zip" | grep '/THIRD-PARTY-NOTICES.txt$') || fail "the zip has no THIRD-PARTY-NOTICES.txt"
    (cd "$scratch" && cmake -E tar xf "$zip" "$notices")
    bash tests/notices/check_notices.sh "$built/velbora.map" "$scratch/$notices" ||
        fail "the notices do not match the link map"
}
step "notices" check_notices || true

# 2. Every end-to-end test, driven from this machine, against velbora.exe under
# Wine, in a Wine prefix made for this run.

# waits for COMMAND to succeed, for at most SECONDS
wait_for() {
    local seconds=$1 deadline
    shift
    deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Wine's menu builder is off: the Start menu's shortcuts are checked as files,
# and what it records in the registry is Wine's, not the game's.
export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# One Wine session and one display for the whole run, as on a Windows machine
# that stays up: the session's desktop process is started first, on that
# display, and kept up by a program that stays open. A desktop process that
# starts together with a game, on a busy machine, can fail to set up its
# display: the game then gets no window and no OpenGL, and SFML crashes (Wine's
# exit status 5). Here no game starts one. Set up for the steps that need it.
wine_session() {
    build_e2e_driver || fail "the end-to-end driver did not build"
    echo "Making a Wine prefix in $WINEPREFIX"
    wineboot --init || return 1
    wineserver -w || return 1
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/session-display" 2>/dev/null &
    session_xvfb=$!
    wait_for 20 test -s "$scratch/session-display" || fail "Xvfb did not start"
    DISPLAY=:$(cat "$scratch/session-display")
    export DISPLAY
    wineserver -p || return 1
    wine notepad &
    desktop_up() { xwininfo -root -tree | grep -q Notepad; }
    wait_for 120 desktop_up || fail "Wine's desktop did not come up"
    echo "Wine session up, its desktop on $DISPLAY"
    export VELBORA_DISPLAY=$DISPLAY VELBORA_LAUNCHER=wine
}

step --needs wine_session "every e2e test under Wine" env VELBORA_GAME="$exe" ctest --preset e2e-wine || true

# 3. Where OpenGL cannot give a 2.0 context, the player is told why in a
# message box titled Velbora, and on standard error, and the game ends with
# status 1. Wine offers no OpenGL at all on a display without GLX; Mesa held
# to OpenGL 1.1 is what Windows offers by itself where no graphics driver is
# installed. (Turning Wine's opengl32.dll off is no such case: then Windows
# does not load the game at all, since it imports that DLL.)
no_glx_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -extension GLX 3>"$scratch/no-glx-display" 2>/dev/null &
    no_glx_xvfb=$!
    wait_for 20 test -s "$scratch/no-glx-display" || fail "Xvfb without GLX did not start"
}
# cannot_start NAME DISPLAY REASON ADVICE [VARIABLE=VALUE...]: starts the game
# there, waits for its message box or its end, dismisses the box as a player
# would (Return presses its OK button), and checks the status and that
# standard error gives the reason and the advice.
cannot_start() {
    local name=$1 display=$2 reason=$3 advice=$4 box="" status
    shift 4
    rm -f "$scratch/$name".*
    (
        code=0
        DISPLAY=$display env "$@" wine "$exe" 2>"$scratch/$name.stderr" || code=$?
        echo "$code" >"$scratch/$name.status"
    ) &
    # The game's own window has the same title and class, but Return does not end
    # the game: where it opens (OpenGL 1.1), it has closed before the words are written.
    message_box() {
        local window
        grep -qF "$reason" "$scratch/$name.stderr" 2>/dev/null || return 1
        for window in $(DISPLAY=$display xdotool search --onlyvisible --classname '^velbora\.exe$' 2>/dev/null || true); do
            if [ "$(DISPLAY=$display xdotool getwindowname "$window")" = Velbora ]; then box=$window; fi
        done
        [ -n "$box" ]
    }
    # shellcheck disable=SC2016 # eval's to expand, on each try
    wait_for 60 eval 'message_box || test -s "$scratch/$name.status"' || fail "$name: no message box and no exit in 60 s"
    [ -n "$box" ] || fail "$name: the game ended with status $(cat "$scratch/$name.status") and showed no message box"
    DISPLAY=$display xdotool windowfocus "$box" key Return
    wait_for 30 test -s "$scratch/$name.status" || fail "$name: the game did not end once its message box was dismissed"
    status=$(cat "$scratch/$name.status")
    # A crash or a signal gives another status.
    [ "$status" = 1 ] || fail "$name: exit status $status, not 1; standard error: $(cat "$scratch/$name.stderr")"
    for line in "$reason" "$advice"; do
        grep -qF "$line" "$scratch/$name.stderr" || fail "$name: standard error lacks '$line': $(cat "$scratch/$name.stderr")"
    done
    echo "$name: message box shown and dismissed, status 1; standard error: $(head -n1 "$scratch/$name.stderr")"
}
needs_opengl="Velbora needs OpenGL 2.0: install or update the graphics card's driver"
# The displays are known once set up, when the step runs.
no_glx() {
    cannot_start no-glx ":$(cat "$scratch/no-glx-display")" \
        "Velbora cannot draw: the system offers no OpenGL pixel format." "$needs_opengl"
}
step --needs wine_session --needs no_glx_display "no GLX: a message box and status 1" no_glx || true
opengl_1_1() {
    cannot_start opengl-1.1 "$DISPLAY" \
        "Velbora cannot draw: OpenGL here is only version 1.1" "$needs_opengl" MESA_GL_VERSION_OVERRIDE=1.1
}
step --needs wine_session "OpenGL 1.1: a message box and status 1" opengl_1_1 || true
# A screen at 16-bit colour, as Windows' "Reduced color mode" gives a program,
# would show the game in wrong colours: it is refused too.
sixteen_bit_colour() {
    local xvfb
    Xvfb -displayfd 3 -screen 0 1280x1024x16 -nolisten tcp -noreset 3>"$scratch/16-bit-display" 2>/dev/null &
    xvfb=$!
    # A step runs in an exit trap of its own: this server is stopped here, not by a trap.
    local status=0
    (
        wait_for 20 test -s "$scratch/16-bit-display" || fail "Xvfb at 16-bit colour did not start"
        cannot_start 16-bit ":$(cat "$scratch/16-bit-display")" \
            "Velbora cannot show its colours: the screen runs at 16-bit colour." \
            "Set the display to 32-bit colour"
    ) || status=$?
    kill "$xvfb"
    return "$status"
}
step --needs wine_session "16-bit colour: message box and status 1" sixteen_bit_colour || true
# On a screen smaller than the window with its frame, the window opens with its
# title bar on the screen, its client area still 600 x 600. Wine's screen is
# its session's desktop's: this case has a session of its own, in a copy of
# the prefix (hard links: Wine replaces its files rather than write into
# them), its desktop process up on the small screen before the game starts.
# Wine draws no frame without a window manager: the client area lies below
# where the frame's top is.
small_screen() {
    local xvfb window geometry x y width height small_display status=0
    Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -noreset 3>"$scratch/small-display" 2>/dev/null &
    xvfb=$!
    cp -al "$WINEPREFIX" "$scratch/wine-small"
    (
        wait_for 20 test -s "$scratch/small-display" || fail "Xvfb at 640 x 480 did not start"
        small_display=:$(cat "$scratch/small-display")
        small() { env DISPLAY="$small_display" WINEPREFIX="$scratch/wine-small" "$@"; }
        small wineserver -p
        small wine notepad &
        # shellcheck disable=SC2016 # eval's to expand, on each try
        wait_for 120 eval 'small xwininfo -root -tree | grep -q Notepad' ||
            fail "Wine's desktop did not come up on the small screen"
        small wine "$exe" 2>"$scratch/small.stderr" &
        game_window() {
            window=$(small xdotool search --onlyvisible --classname '^velbora\.exe$' 2>/dev/null | head -n1)
            [ -n "$window" ]
        }
        wait_for 60 game_window || fail "no game window in 60 s: $(cat "$scratch/small.stderr")"
        # The game moves its window once it is open: the place is awaited.
        placed() {
            geometry=$(small xwininfo -id "$window")
            x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$geometry")
            y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$geometry")
            width=$(sed -n 's/^ *Width: *//p' <<<"$geometry")
            height=$(sed -n 's/^ *Height: *//p' <<<"$geometry")
            # The caption and the frame's edge, above the client area, on the screen
            [ "$y" -ge 20 ] && [ "$y" -le 60 ] && [ "$x" -ge 0 ]
        }
        wait_for 10 placed || fail "the client area's top-left corner is at $x,$y: the title bar is not on the screen"
        [ "$width x $height" = "600 x 600" ] || fail "the client area is $width x $height, not 600 x 600"
        echo "640 x 480: the client area, 600 x 600, at $x,$y; the title bar above it on the screen"
    ) || status=$?
    WINEPREFIX=$scratch/wine-small wineserver -k || true
    kill "$xvfb"
    return "$status"
}
step --needs wine_session "640 x 480 screen: the title bar on it" small_screen || true

# Without a display Windows makes no window, not even a message box: standard
# error alone says why, and what to do.
no_display() {
    local status=0
    env -u DISPLAY timeout 60 wine "$exe" 2>"$scratch/no-display.stderr" || status=$?
    [ "$status" = 1 ] || fail "exit status $status, not 1; standard error: $(cat "$scratch/no-display.stderr")"
    for line in "Velbora cannot open its window: the system refused to make one." \
        "Start the game from the Windows desktop"; do
        grep -qF "$line" "$scratch/no-display.stderr" || fail "standard error lacks '$line': $(cat "$scratch/no-display.stderr")"
    done
    echo "no display: status 1; standard error: $(head -n1 "$scratch/no-display.stderr")"
}
step --needs wine_session "no display: status 1 and the words" no_display || true

# 4. The installer, as players run it: one copy per machine wherever it is
# installed, nothing removed or replaced while the game runs, and nothing left
# behind by the uninstaller.
drive=$WINEPREFIX/drive_c
programs="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
start_menu="$programs/Velbora"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velbora'
vendor_key='HKLM\Software\Velbora developers\Velbora'
# The uninstaller removes its folder from a copy of itself in Temp, the user's
# or, where that cannot be written, Windows', which Windows deletes at its next
# start (PendingFileRenameOperations): neither is compared. Nor is what Wine
# itself keeps for the session in its 'Temporary System Parameters' once a
# program has started.
files_on_drive() { (cd "$drive" && find . -path './users/*/Temp/*' -prune -o -path './windows/temp/*' -prune -o -print | sort); }
registry() {
    local hive
    for hive in HKEY_LOCAL_MACHINE HKEY_CURRENT_USER; do
        wine regedit /E "$scratch/hive.reg" "$hive"
        iconv -f UTF-16 -t UTF-8 "$scratch/hive.reg" | tr -d '\r' | awk '
            /^\[/ { wine_session = index($0, "[HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters") == 1 }
            /^"PendingFileRenameOperations"=/ { pending = 1 }
            !pending && !wine_session { print }
            pending && !/\\$/ { pending = 0 }'
    done
}
snapshot() {
    files_on_drive >"$scratch/$1.files"
    registry >"$scratch/$1.registry"
}
same_as() {
    snapshot now
    diff "$scratch/$1.files" "$scratch/now.files" && diff "$scratch/$1.registry" "$scratch/now.registry"
}
# Windows text files end their lines as Windows does, for older Notepads.
windows_text() {
    local file
    for file in "$1"/*.txt; do
        if grep -qv $'\r$' "$file"; then fail "$file has lines without a carriage return"; fi
    done
}
# The game's files, as the zip holds them.
game_files=$(cmake -E tar tf "$zip" | sed -n "s|^$name/||p" | grep -v '/$\|^$' | sort)
installed_in() {
    local folder=$1 menu=${2:-$start_menu} file
    for file in $game_files Uninstall.exe; do
        [ -f "$folder/$file" ] || fail "no $file in $folder"
    done
    ! compgen -G "$folder/*.partial" >/dev/null || fail "half-written files left in $folder: $(ls "$folder")"
    windows_text "$folder"
    [ -f "$menu/Velbora.lnk" ] || fail "the installer made no Start-menu entry in $menu"
}
# TYPE and DATA of VALUE in the uninstall entry.
entry_value() {
    wine reg query "$uninstall_key" /v "$1" | tr -d '\r' | sed -n "s/^ *$1 *\(REG_[A-Z]*\) *\(.*\)$/\1 \2/p"
}
# The folder the game is registered in, as the uninstall entry has it.
registered_folder() { entry_value InstallLocation | sed -n 's/^REG_SZ //p'; }
# Runs COMMAND..., which must end with STATUS.
ends_with() {
    local expected=$1 status=0
    shift
    "$@" || status=$?
    [ "$status" = "$expected" ] || fail "$* ended with status $status, not $expected"
}
# Whether an uninstaller of this Wine prefix runs: each runs with _?= its folder.
uninstallers_run() {
    local pid
    for pid in $(pgrep -f '_[?]=' || true); do
        if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then return 0; fi
    done
    return 1
}
# Runs the quiet uninstall as Windows has it registered; its status is this one's.
quiet_uninstall_status() {
    local command
    command=$(entry_value QuietUninstallString | sed -n 's/^REG_SZ //p')
    [ -n "$command" ] || fail "no QuietUninstallString"
    printf '@%s\r\n@exit /b %%errorlevel%%\r\n' "$command" >"$scratch/quiet-uninstall.bat"
    wine cmd /c "$(winepath -w "$scratch/quiet-uninstall.bat")"
}
# The quiet uninstall must end with status 0; then the copy in Temp that
# removes its folder must end.
quiet_uninstall() {
    ends_with 0 quiet_uninstall_status
    wait_for 60 eval '! uninstallers_run' || fail "the uninstaller's copy in Temp did not end"
}
# Starts COMMAND... in the background and presses Return in the window titled
# TITLE (Next, I Agree, Install, Finish; Uninstall, Close) until the window has
# gone and the command has ended, which it must with status 0. (Started from
# outside its folder, the uninstaller's command ends as its window opens.)
through_pages() {
    local title=$1 window shown=""
    shift
    rm -f "$scratch/pages.status"
    (
        code=0
        "$@" || code=$?
        echo "$code" >"$scratch/pages.status"
    ) &
    next_page() {
        window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n1)
        if [ -n "$window" ]; then
            shown=yes
            xdotool windowfocus --sync "$window" key Return 2>/dev/null || true
            return 1
        fi
        [ -n "$shown" ] && test -s "$scratch/pages.status" && ! uninstallers_run
    }
    wait_for 120 next_page || fail "$* did not end in 120 s"
    [ "$(cat "$scratch/pages.status")" = 0 ] || fail "$* ended with status $(cat "$scratch/pages.status")"
}
installed="$drive/Games/Velbora"
install_twice() {
    local registered
    # The player's own folder for games, which the second install goes into.
    mkdir "$drive/Games"
    snapshot before
    (cd "$scratch" && cmake -E tar xf "$zip")
    windows_text "$scratch/$name"

    wine "$installer" /S || fail "the installer ended with status $?"
    installed_in "$drive/Program Files/Velbora"
    # Installed again elsewhere, the game is moved there: one copy, registered once.
    wine "$installer" /S '/D=C:\Games\Velbora' || fail "the second install ended with status $?"
    installed_in "$installed"
    [ ! -e "$drive/Program Files/Velbora" ] || fail "the first install is still there: $(ls "$drive/Program Files/Velbora")"
    registered=$(entry_value UninstallString)
    [ "$registered" = 'REG_SZ "C:\Games\Velbora\Uninstall.exe"' ] || fail "registered uninstaller: $registered"
    [ "$(ls "$start_menu")" = "$(printf 'Uninstall.lnk\nVelbora.lnk')" ] || fail "Start menu holds: $(ls "$start_menu")"
    echo "installer: installed twice, one copy left in C:\\Games\\Velbora"
}
step --needs wine_session "installer: one copy per machine" install_twice || true

# While the installed game runs, played by the e2e driver, the quiet uninstall
# as Windows has it registered and the installer both refuse with status 3 and
# change nothing; the game plays on.
refuse_while_running() {
    local status=0
    wine "$installed/Uninstall.exe" /S '_?=C:\Games\Velbora' || status=$?
    [ "$status" = 3 ] || fail "the uninstaller ended with status $status under the running game, not 3"
    status=0
    wine "$installer" /S || status=$?
    [ "$status" = 3 ] || fail "the installer ended with status $status under the running game, not 3"
    same_as installed || fail "a refused uninstall or install changed the above"
}
# Run alone, the steps that play on the installed game install it first.
installed_twice() { [ -f "$installed/Uninstall.exe" ] || install_twice; }
refused_while_playing() {
    installed_twice
    [ "$(entry_value QuietUninstallString)" = 'REG_SZ "C:\Games\Velbora\Uninstall.exe" /S _?=C:\Games\Velbora' ] ||
        fail "QuietUninstallString is $(entry_value QuietUninstallString)"
    snapshot installed
    export -f refuse_while_running fail files_on_drive registry snapshot same_as
    export drive installed installer scratch
    VELBORA_GAME=$installed/velbora.exe VELBORA_WHILE_PLAYING=$(command_words bash -c refuse_while_running) \
        bash tests/lib/ctest-case.sh build RealGame.PlaysOnWhileAnotherProgramRuns ||
        fail "the uninstall and install were not refused, or the game did not play on"
}
step --needs wine_session "installer: refused while the game runs" refused_while_playing || true

uninstall() {
    installed_twice
    quiet_uninstall
    same_as before || fail "the uninstaller left the files or registry entries above behind"
}
step --needs wine_session "uninstaller: nothing left behind" uninstall || true

# 5. Upgrades, downgrades and reinstalls, as players meet them: an upgrade goes
# where the game is; the Start-menu folder the player chose is kept by an
# upgrade and removed whole, with the folders the install made; a newer install
# is replaced only when the player says so; an install whose folder was
# deleted by hand, or that was stopped half-way, is installed again where it was.
IFS=. read -r major minor patch <<<"$version"
newer_version=$major.$minor.$((patch + 1))
newer_tree=$scratch/newer/velbora
newer_installer=$newer_tree/build-windows/velbora-$newer_version-windows-x64.exe
# This source as the next patch version, built in a copy: the version is the
# copy's project(VERSION), with a changelog entry for it.
build_newer() {
    local tree=$newer_tree
    copy_checkout "$tree"
    sed -i "s/^project(Velbora VERSION $version /project(Velbora VERSION $newer_version /" "$tree/CMakeLists.txt" ||
        fail "the copy's version could not be changed"
    sed -i "0,/^## \[/s//## [$newer_version] - $(date -u -d "@$SOURCE_DATE_EPOCH" +%F)\n\n### Fixed\n\n- Nothing: a newer version to install over this one.\n\n&/" \
        "$tree/CHANGELOG.md" || fail "the copy's changelog could not be changed"
    bash "$tree/tools/build-windows.sh" >"$scratch/newer.log" 2>&1 ||
        fail "the newer build failed: $(tail "$scratch/newer.log")"
    [ -f "$newer_installer" ] || fail "no $newer_installer"
}
step "installer: a newer version built" build_newer || true
# Run alone, the steps that need the newer version build it first.
newer_built() { [ -f "$newer_installer" ] || build_newer; }

# clang-tidy on the sources as built for Windows, through that build's compile
# database, told the target and the compiler's C++ headers, which clang-tidy
# 14 does not find by itself.
lint_windows_sources() {
    local args=(--target=x86_64-w64-mingw32) dir
    newer_built
    while read -r dir; do args+=("-isystem$dir"); done < <(x86_64-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
        sed -n 's|^ \(/[^ ]*/c++[^ ]*\)$|\1|p')
    [ ${#args[@]} -gt 1 ] || fail "x86_64-w64-mingw32-g++-posix names no C++ headers"
    bash tools/lib/clang-tidy-cached.sh "$newer_tree/build-windows" "^$newer_tree/src/" "${args[@]}"
}
step "clang-tidy: the Windows sources" lint_windows_sources || true

# The shortcuts under the Start menu's Programs folder, one a line.
shortcuts() { (cd "$programs" && find . -name '*.lnk' | sort); }
# The interactive installer at INSTALLER, of VERSION, must ask first whether
# to replace a newer version, in a box titled with its own version; the
# player answers No, the box's default button, with Return.
declines_downgrade() {
    local installer=$1 version=$2 box=""
    rm -f "$scratch/downgrade.status"
    (
        code=0
        wine "$installer" || code=$?
        echo "$code" >"$scratch/downgrade.status"
    ) &
    question() {
        box=$(xdotool search --onlyvisible --name "^Velbora $version Setup\$" 2>/dev/null | head -n1)
        [ -n "$box" ]
    }
    asked_or_ended() { question || test -s "$scratch/downgrade.status"; }
    wait_for 60 asked_or_ended || fail "no question in 60 s"
    [ -n "$box" ] || fail "the installer ended with status $(cat "$scratch/downgrade.status") without asking"
    xdotool windowfocus --sync "$box" key Return
    wait_for 60 test -s "$scratch/downgrade.status" || fail "the installer did not end once the player said No"
    [ "$(cat "$scratch/downgrade.status")" = 4 ] ||
        fail "declined, the installer ended with status $(cat "$scratch/downgrade.status"), not 4"
}
chosen_start_menu_folder() {
    local folder='C:\Arcade\Velbora' installed_at="$drive/Arcade/Velbora"
    local expected name type data size
    newer_built
    snapshot clean
    # Where the Start-menu page keeps the player's choice, and a silent run finds it
    wine reg add "$vendor_key" /v 'Start Menu Folder' /d 'Games\Arcade\Velbora' /f ||
        fail "the Start-menu folder could not be preset"
    wine "$installer" /S "/D=$folder" || fail "the install failed"
    expected=$(printf './Games/Arcade/Velbora/Uninstall.lnk\n./Games/Arcade/Velbora/Velbora.lnk')
    [ "$(shortcuts)" = "$expected" ] || fail "after the install, the Start menu holds: $(shortcuts)"
    # The silent upgrade, given no folder, goes where the game is and leaves one
    # set of shortcuts where the player put them
    wine "$newer_installer" /S || fail "the upgrade failed"
    installed_in "$installed_at" "$programs/Games/Arcade/Velbora"
    [ ! -e "$drive/Program Files/Velbora" ] || fail "the upgrade went to Program Files"
    [ "$(shortcuts)" = "$expected" ] || fail "after the upgrade, the Start menu holds: $(shortcuts)"
    # The uninstall entry: Windows reads the size in KiB, here the folder's give or take a tenth
    size=$(du -s -k --apparent-size "$installed_at" | cut -f1)
    while read -r name type data; do
        if [ "$name" = EstimatedSize ]; then
            read -r type data <<<"$(entry_value "$name")"
            if [ "$type" != REG_DWORD ] || [ $((data * 10)) -lt $((size * 9)) ] || [ $((data * 10)) -gt $((size * 11)) ]; then
                fail "EstimatedSize is $type $data, the folder $size KiB"
            fi
        else
            [ "$(entry_value "$name")" = "$type $data" ] || fail "$name is '$(entry_value "$name")', not '$type $data'"
        fi
    done <<ENTRY
DisplayName REG_SZ Velbora
DisplayVersion REG_SZ $newer_version
Publisher REG_SZ Velbora developers
DisplayIcon REG_SZ $folder\\velbora.exe
InstallLocation REG_SZ $folder
UninstallString REG_SZ "$folder\\Uninstall.exe"
QuietUninstallString REG_SZ "$folder\\Uninstall.exe" /S _?=$folder
EstimatedSize REG_DWORD
NoModify REG_DWORD 0x1
NoRepair REG_DWORD 0x1
ENTRY
    # The older version asks before it replaces the newer one; a silent run does not replace it
    snapshot newer
    declines_downgrade "$installer" "$version"
    ends_with 4 wine "$installer" /S "/D=$folder"
    same_as newer || fail "a declined downgrade changed the above"
    # Gone: the game, its shortcuts and Start-menu folders, and the folders the install made
    quiet_uninstall
    same_as clean || fail "the uninstaller left the files or registry entries above behind"
    echo "installer: shortcuts in Games\\Arcade\\Velbora, one set after the upgrade to $newer_version in its folder; downgrade declined; all removed"
}
step --needs wine_session "installer: a chosen Start-menu folder, an upgrade and a downgrade" chosen_start_menu_folder || true

# A player's upgrade through the pages, pressing Return on each, from a folder
# of their own: the folder page proposes where the game is. Then the Start
# menu's Uninstall removes it all, started from there, as is the Uninstall of
# a copy started in its folder, as Explorer starts it.
interactive_upgrade_and_uninstalls() {
    newer_built
    snapshot clean
    wine "$installer" /S '/D=C:\Games\Velbora' || fail "the install failed"
    through_pages "^Velbora $newer_version Setup" wine "$newer_installer"
    installed_in "$installed"
    [ ! -e "$drive/Program Files/Velbora" ] || fail "the upgrade went to Program Files"
    [ "$(entry_value DisplayVersion)" = "REG_SZ $newer_version" ] || fail "DisplayVersion: $(entry_value DisplayVersion)"
    through_pages '^Velbora Uninstall' wine start /wait /unix "$start_menu/Uninstall.lnk"
    same_as clean || fail "the Start menu's Uninstall left the above behind"
    wine "$installer" /S || fail "the install into Program Files failed"
    through_pages '^Velbora Uninstall' env -C "$drive/Program Files/Velbora" wine Uninstall.exe
    same_as clean || fail "the Uninstall started in its folder left the above behind"
    echo "installer: an interactive upgrade stayed in C:\\Games\\Velbora; uninstalled from the Start menu and from its folder"
}
step --needs wine_session "installer: an upgrade through the pages, uninstalls from the Start menu and the folder" \
    interactive_upgrade_and_uninstalls || true

# An older release's installer as players have it: built by its own
# tools/build-windows.sh.
build_old_installer() {
    env -C "$1" bash tools/build-windows.sh
}
# This release's installer over an older release, VERSION made from COMMIT,
# installed in a folder of the player's, given no folder: this release's game
# stays there with the player's own file and nothing of the older one's, one
# registration, one set of shortcuts; the uninstall leaves only that file. A
# release not older than this one skips the step.
upgrade_from() {
    local old_version=$1 commit=$2 old_installer left
    dpkg --compare-versions "$old_version" lt "$version" ||
        skip "$old_version is not older than the version under test, $version"
    old_installer=$(release_old_file "$commit" "build-windows/velbora-$old_version-windows-x64.exe" \
        build_old_installer) || fail "the $old_version installer did not build"
    snapshot clean
    wine "$old_installer" /S '/D=C:\Old\Velbora' || fail "$old_version's install failed"
    echo "a save" >"$drive/Old/Velbora/save.dat"
    wine "$installer" /S || fail "the upgrade failed"
    installed_in "$drive/Old/Velbora"
    cmp -s "$drive/Old/Velbora/velbora.exe" "$exe" || fail "the game in C:\\Old\\Velbora is not this release's"
    left=$(cd "$drive/Old/Velbora" && find . -type f | sed 's|^\./||' | sort)
    [ "$left" = "$(printf '%s\n' "$game_files" Uninstall.exe save.dat | sort)" ] ||
        fail "the folder holds more than this release's files and the player's: $left"
    [ "$(cat "$drive/Old/Velbora/save.dat")" = "a save" ] || fail "the player's file is gone"
    [ "$(registered_folder)" = 'C:\Old\Velbora' ] || fail "registered in $(registered_folder)"
    [ "$(shortcuts)" = "$(printf './Velbora/Uninstall.lnk\n./Velbora/Velbora.lnk')" ] || fail "the Start menu holds: $(shortcuts)"
    quiet_uninstall
    [ "$(ls "$drive/Old/Velbora")" = save.dat ] || fail "the uninstall left: $(ls "$drive/Old/Velbora")"
    rm -r "$drive/Old"
    same_as clean || fail "the uninstaller left the files or registry entries above behind"
    echo "installer: $old_version in C:\\Old\\Velbora upgraded in place to $version, the player's file kept"
}
history=$(release_history) || fail "RELEASES cannot be read"
mapfile -t releases <<<"$history"
for old in "${releases[@]}"; do
    step --needs wine_session "installer: an upgrade from ${old% *}'s installer" upgrade_from "${old% *}" "${old#* }" || true
done

# A player deleted the game's folder by hand: the installer replaces what is
# left of that install, its registration and shortcuts, and installs again.
reinstall_after_deleted() {
    snapshot clean
    wine "$installer" /S || fail "the first install failed"
    rm -r "$drive/Program Files/Velbora" || fail "the install folder could not be deleted"
    ends_with 0 wine "$installer" /S
    installed_in "$drive/Program Files/Velbora"
    [ "$(shortcuts)" = "$(printf './Velbora/Uninstall.lnk\n./Velbora/Velbora.lnk')" ] || fail "the Start menu holds: $(shortcuts)"
    quiet_uninstall
    same_as clean || fail "the uninstaller left the files or registry entries above behind"
}
step --needs wine_session "installer: installs again after its folder was deleted" reinstall_after_deleted || true

# An install into a folder of the player's, killed as each file, the
# uninstaller first, is created (inotify tells when, and the watcher kills it
# there and then), then run again with no folder given: one registered game in
# that folder, nothing half-written, and an uninstall that leaves nothing.
killed_then_installed_again() {
    local file watcher
    snapshot clean
    for file in Uninstall.exe $game_files; do
        mkdir -p "$installed"
        rm -f "$scratch/installer.pid" "$scratch/killed" "$scratch/watch.log"
        inotifywait -m -e create --format %f "$installed" 2>"$scratch/watch.log" | while read -r created; do
            if [ "$created" = "$file.partial" ]; then
                kill -KILL "$(cat "$scratch/installer.pid")"
                echo "$created" >"$scratch/killed"
                break
            fi
        done &
        watcher=$!
        wait_for 20 grep -q 'Watches established' "$scratch/watch.log" || fail "inotifywait did not start"
        wine "$installer" /S '/D=C:\Games\Velbora' &
        echo "$!" >"$scratch/installer.pid"
        wait "$!" && fail "the installer ended before it wrote $file"
        test -s "$scratch/killed" || fail "the installer ended before it wrote $file"
        # The watcher ends at the next event in the folder
        touch "$installed/watched"
        rm "$installed/watched"
        wait "$watcher" || true
        ends_with 0 wine "$installer" /S
        installed_in "$installed"
        [ ! -e "$drive/Program Files/Velbora" ] || fail "killed at $file, the next install went to Program Files"
        [ "$(registered_folder)" = 'C:\Games\Velbora' ] || fail "killed at $file, registered in $(registered_folder)"
        quiet_uninstall
        [ ! -e "$installed" ] || fail "killed at $file, the uninstall left: $(ls "$installed")"
    done
    same_as clean || fail "the uninstaller left the files or registry entries above behind"
    echo "installer: killed as each of Uninstall.exe ${game_files//$'\n'/ } was created, mended by the next run"
}
step --needs wine_session "installer: killed at each file, then installed again" killed_then_installed_again || true

# Smaller cases: the user's Temp read-only (the uninstaller cannot make the
# copy of itself that removes its folder: status 2, nothing removed), another
# program's README.txt in the chosen folder (the game gets a folder of its own
# there), and an uninstaller left in a folder that Windows no longer lists (it
# removes its own folder alone).
read_only_temp() {
    local temp status=0
    snapshot clean
    wine "$installer" /S || fail "the install failed"
    snapshot installed
    temp=$(winepath -u "$(wine cmd /c echo %TEMP% | tr -d '\r')")
    chattr +i "$temp" || fail "$temp could not be made read-only"
    (ends_with 2 quiet_uninstall_status) || status=$?
    chattr -i "$temp"
    [ "$status" = 0 ] || fail "the uninstall under a read-only Temp did not end with status 2"
    same_as installed || fail "the uninstall under a read-only Temp changed the above"
    quiet_uninstall
    same_as clean || fail "the uninstaller left the files or registry entries above behind"
}
step --needs wine_session "uninstaller: a read-only Temp" read_only_temp || true
another_programs_file() {
    snapshot clean
    mkdir "$drive/Tools"
    printf 'Another program\r\n' >"$drive/Tools/README.txt"
    wine "$installer" /S '/D=C:\Tools' || fail "the install failed"
    installed_in "$drive/Tools/Velbora"
    [ "$(cat "$drive/Tools/README.txt")" = $'Another program\r' ] || fail "the other program's README.txt was overwritten"
    [ "$(registered_folder)" = 'C:\Tools\Velbora' ] || fail "registered in $(registered_folder)"
    quiet_uninstall
    [ "$(ls "$drive/Tools")" = README.txt ] || fail "the uninstall left in C:\\Tools: $(ls "$drive/Tools")"
    rm -r "$drive/Tools"
    same_as clean || fail "the uninstaller left the files or registry entries above behind"
}
step --needs wine_session "installer: another program's file in the chosen folder" another_programs_file || true
leftover_uninstaller() {
    snapshot clean
    wine "$installer" /S '/D=C:\Games\Velbora' || fail "the first install failed"
    wine reg delete "$uninstall_key" /f || fail "the uninstall entry could not be deleted"
    wine reg delete "$vendor_key" /f || fail "the installer's key could not be deleted"
    wine "$installer" /S || fail "the second install failed"
    snapshot registered
    ends_with 0 wine "$installed/Uninstall.exe" /S '_?=C:\Games\Velbora'
    wait_for 60 eval '! uninstallers_run' || fail "the uninstaller's copy in Temp did not end"
    [ ! -e "$installed" ] || fail "the unregistered copy is left: $(ls "$installed")"
    installed_in "$drive/Program Files/Velbora"
    [ "$(registered_folder)" = 'C:\Program Files\Velbora' ] || fail "registered in $(registered_folder)"
    quiet_uninstall
    same_as clean || fail "the uninstaller left the files or registry entries above behind"
}
step --needs wine_session "uninstaller: one left in an unregistered folder" leftover_uninstaller || true

steps_asked_exist || true
exit "$failed"
