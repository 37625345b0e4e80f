#!/usr/bin/env bash
# Builds Velbora for Windows and proves it under Wine, in one Wine session:
# the executable's header, every end-to-end test against velbora.exe, the
# game's message where OpenGL falls short of 2.0, the installer (one copy per
# machine, however often it runs; nothing removed or replaced under a running
# game; an uninstall leaves no file and no registry key behind) and two builds
# that give the same bytes. Wine's home, menus and caches lie in the run's
# scratch folder. Runs every step, then prints each one's verdict and time.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/common.sh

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
# One time for both builds compared at the end, whatever is committed meanwhile.
SOURCE_DATE_EPOCH=$(source_date_epoch)
export SOURCE_DATE_EPOCH

step "build" bash tools/build-windows.sh || exit 1
bash tools/lib/install-packages.sh wine
name=velbora-$(cached_value build-windows CMAKE_PROJECT_VERSION)-windows-x64
exe=$PWD/build-windows/velbora.exe
zip=$PWD/build-windows/$name.zip
installer=$PWD/build-windows/$name.exe
# With VELBORA_RELEASE naming a release folder (tools/release.sh), what is
# tested is what ships: its zip, the game in it, and its installer. This
# build still gives the linker's map for the notices, and the same-bytes check.
if [ -n "${VELBORA_RELEASE:-}" ]; then
    zip=$VELBORA_RELEASE/$name.zip
    installer=$VELBORA_RELEASE/$name.exe
    mkdir "$scratch/release"
    (cd "$scratch/release" && cmake -E tar xf "$zip")
    exe=$scratch/release/$name/velbora.exe
    echo "Testing the release's files in $VELBORA_RELEASE"
fi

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
    main_code=$(x86_64-w64-mingw32-objdump -d --disassemble=main build-windows/velbora.exe)
    grep -q __stack_chk_guard <<<"$main_code" || fail "the game's main has no stack protector"
    grep -q 'type=14' <<<"$(wrestool -l "$exe")" || fail "velbora.exe has no icon"
    grep -qx 'Velbora' <<<"$(wrestool -x --raw -t16 "$exe" | strings -el)" || fail "velbora.exe has no version resource"
    echo "velbora.exe: GUI, ASLR, high-entropy ASLR, DEP, stack protector, icon, version; imports ${dlls//$'\n'/ }"
}
step "executable" check_executable || true
# project(VERSION) in velbora.exe's and the installer's version resources, and in the zip's and installer's names.
step "version" bash tests/version/check_version.sh "$(cached_value build-windows CMAKE_PROJECT_VERSION)" \
    windows-exe "$exe" windows-exe "$installer" file-name "$zip" || true

# The licences of all that is linked in: a notice for each file the linker
# took, in the zip as in the installer (checked below).
check_notices() {
    local notices
    notices=$(cmake -E tar tf "$zip" | grep '/THIRD-PARTY-NOTICES.txt$') || fail "the zip has no THIRD-PARTY-NOTICES.txt"
    (cd "$scratch" && cmake -E tar xf "$zip" "$notices")
    bash tests/notices/check_notices.sh build-windows/velbora.map "$scratch/$notices" ||
        fail "the notices do not match the link map"
}
step "notices" check_notices || true

# 2. Every end-to-end test, driven from this machine, against velbora.exe under
# Wine, in a Wine prefix made for this run.
step "native end-to-end driver" build_e2e_driver || exit 1
# Wine's menu builder is off: the Start menu's shortcuts are checked as files,
# and what it records in the registry is Wine's, not the game's.
export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
echo "Making a Wine prefix in $WINEPREFIX"
wineboot --init
wineserver -w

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

# One Wine session and one display for the whole run, as on a Windows machine
# that stays up: the session's desktop process is started first, on that
# display, and kept up by a program that stays open. A desktop process that
# starts together with a game, on a busy machine, can fail to set up its
# display: the game then gets no window and no OpenGL, and SFML crashes (Wine's
# exit status 5). Here no game starts one.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/session-display" 2>/dev/null &
session_xvfb=$!
wait_for 20 test -s "$scratch/session-display" || fail "Xvfb did not start"
DISPLAY=:$(cat "$scratch/session-display")
export DISPLAY
wineserver -p
wine notepad &
desktop_up() { xwininfo -root -tree | grep -q Notepad; }
wait_for 120 desktop_up || fail "Wine's desktop did not come up"
echo "Wine session up, its desktop on $DISPLAY"

export VELBORA_DISPLAY=$DISPLAY VELBORA_LAUNCHER=wine
# A Windows game has no desktop entry to match its window class with, and the
# X servers without GLX that the e2e cases of the Linux game's start-up use
# are not Wine's session's: step 3 has Wine's own.
step "every e2e test under Wine" env VELBORA_GAME="$exe" ctest --preset e2e-wine || true

# 3. Where OpenGL cannot give a 2.0 context, the player is told why in a
# message box titled Velbora, and on standard error, and the game ends with
# status 1. Wine offers no OpenGL at all on a display without GLX; Mesa held
# to OpenGL 1.1 is what Windows offers by itself where no graphics driver is
# installed. (Turning Wine's opengl32.dll off is no such case: then Windows
# does not load the game at all, since it imports that DLL.)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -extension GLX 3>"$scratch/no-glx-display" 2>/dev/null &
no_glx_xvfb=$!
wait_for 20 test -s "$scratch/no-glx-display" || fail "Xvfb without GLX did not start"
# cannot_start NAME DISPLAY WORDS [VARIABLE=VALUE...]: starts the game there,
# waits for its message box or its end, dismisses the box as a player would
# (Return presses its OK button), and checks the status and standard error.
cannot_start() {
    local name=$1 display=$2 words=$3 box="" status
    shift 3
    rm -f "$scratch/$name".*
    (
        code=0
        DISPLAY=$display env "$@" wine "$exe" 2>"$scratch/$name.stderr" || code=$?
        echo "$code" >"$scratch/$name.status"
    ) &
    # The game's own window has the same title and class, but Return does not end the game.
    message_box() {
        local window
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
    for line in "$words" "Velbora needs OpenGL 2.0: install or update the graphics card's driver"; do
        grep -qF "$line" "$scratch/$name.stderr" || fail "$name: standard error lacks '$line': $(cat "$scratch/$name.stderr")"
    done
    echo "$name: message box shown and dismissed, status 1; standard error: $(head -n1 "$scratch/$name.stderr")"
}
step "no GLX: a message box and status 1" cannot_start no-glx ":$(cat "$scratch/no-glx-display")" \
    "Velbora cannot draw: the system offers no OpenGL pixel format." || true
step "OpenGL 1.1: a message box and status 1" cannot_start opengl-1.1 "$DISPLAY" \
    "Velbora cannot draw: OpenGL here is only version 1.1" MESA_GL_VERSION_OVERRIDE=1.1 || true

# 4. The installer, as players run it: one copy per machine wherever it is
# installed, nothing removed or replaced while the game runs, and nothing left
# behind by the uninstaller.
drive=$WINEPREFIX/drive_c
start_menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Velbora"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velbora'
# The uninstaller runs from a copy of itself in the user's Temp folder, which
# Windows removes at its next start (PendingFileRenameOperations): neither is
# compared. Nor is what Wine itself keeps for the session in its 'Temporary
# System Parameters' once a program has started.
files_on_drive() { (cd "$drive" && find . -path './users/*/Temp/*' -prune -o -print | sort); }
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
installed_in() {
    local folder=$1 file
    for file in velbora.exe LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt Uninstall.exe; do
        [ -f "$folder/$file" ] || fail "no $file in $folder"
    done
    windows_text "$folder"
    [ -f "$start_menu/Velbora.lnk" ] || fail "the installer made no Start-menu entry"
}
installed="$drive/Games/Velbora"
install_twice() {
    local registered
    # The player's own folder for games, which the second install goes into.
    mkdir "$drive/Games"
    snapshot before
    (cd "$scratch" && cmake -E tar xf "$zip")
    windows_text "$scratch/$name"

    wine "$installer" /S
    installed_in "$drive/Program Files/Velbora"
    # Installed again elsewhere, the game is moved there: one copy, registered once.
    wine "$installer" /S '/D=C:\Games\Velbora'
    installed_in "$installed"
    [ ! -e "$drive/Program Files/Velbora" ] || fail "the first install is still there: $(ls "$drive/Program Files/Velbora")"
    registered=$(wine reg query "$uninstall_key" /v UninstallString | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
    [ "$registered" = '"C:\Games\Velbora\Uninstall.exe"' ] || fail "registered uninstaller: $registered"
    [ "$(ls "$start_menu")" = "$(printf 'Uninstall.lnk\nVelbora.lnk')" ] || fail "Start menu holds: $(ls "$start_menu")"
    echo "installer: installed twice, one copy left in C:\\Games\\Velbora"
}
step "installer: one copy per machine" install_twice || true

# While the installed game runs, played by the e2e driver, its uninstaller
# (run in place, so that its exit status is its own) and the installer both
# refuse with an error status and change nothing; the game plays on.
refuse_while_running() {
    local status=0
    wine "$installed/Uninstall.exe" /S '_?=C:\Games\Velbora' || status=$?
    [ "$status" -ne 0 ] || fail "the uninstaller went ahead under the running game"
    status=0
    wine "$installer" /S || status=$?
    [ "$status" -ne 0 ] || fail "the installer went ahead under the running game"
    same_as installed || fail "a refused uninstall or install changed the above"
}
refused_while_playing() {
    snapshot installed
    export -f refuse_while_running fail files_on_drive registry snapshot same_as
    export drive installed installer scratch
    VELBORA_GAME=$installed/velbora.exe VELBORA_WHILE_PLAYING=$(command_words bash -c refuse_while_running) \
        bash tools/lib/ctest-case.sh build RealGame.PlaysOnWhileAnotherProgramRuns ||
        fail "the uninstall and install were not refused, or the game did not play on"
}
step "installer: refused while the game runs" refused_while_playing || true

# The uninstaller hands over to its copy and returns at once; the copy's end is the uninstall's.
uninstall() {
    wine "$installed/Uninstall.exe" /S
    uninstalling() { pgrep -f 'Un\.exe' >/dev/null; }
    wait_for 120 eval '! uninstalling' || fail "the uninstaller did not finish"
    same_as before || fail "the uninstaller left the files or registry entries above behind"
}
step "uninstaller: nothing left behind" uninstall || true

# 5. Two builds of this source, in fresh trees at other paths, give the same
# velbora.exe and the same zip.
build_twice() {
    local tree
    VELBORA_STATIC_LIBS=$(cached_value build-windows CMAKE_FIND_ROOT_PATH)
    export VELBORA_STATIC_LIBS
    for tree in first/velbora second/tree/velbora; do
        copy_checkout "$scratch/$tree"
        (cd "$scratch/$tree" && cmake --preset windows && cmake --build --preset windows -j"$(nproc)" &&
            cd build-windows && cpack -G ZIP) >/dev/null || fail "the build in $tree failed"
    done
    same_bytes "$scratch"/{first,second/tree}/velbora/build-windows/velbora.exe
    same_bytes "$scratch"/{first,second/tree}/velbora/build-windows/"$name.zip"
}
step "reproducible executable and zip" build_twice || true
exit "$failed"
