#!/usr/bin/env bash
# Builds Velbora for Windows and proves it under Wine, in one Wine session:
# the executable's header, every end-to-end test against velbora.exe, the
# game's message where it cannot start (no GLX, OpenGL 1.1, a 16-bit screen,
# no display), the installer (one copy per machine, however often it runs;
# nothing removed or replaced under a running game; an uninstall leaves no
# file and no registry key behind; upgrades, downgrades and reinstalls as
# players meet them) and two builds that give the same bytes (left to the
# release's verification when it tests a release's files). Wine's home, menus
# and caches lie in the run's scratch folder. Runs every step, then prints
# each one's verdict and time. Needs root, for the builds' Debian system.
set -euo pipefail
cd "$(dirname "$0")/.."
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
# One time for both builds compared at the end, whatever is committed meanwhile.
SOURCE_DATE_EPOCH=$(source_date_epoch)
export SOURCE_DATE_EPOCH

# With VELBORA_RELEASE naming a release folder (tools/release.sh), nothing is
# built but the next version: what is tested is what ships, its zip, the game
# in it and its installer, with the linker's map and the executable before
# stripping that the release's build left beside it; the release's
# verification rebuilt them.
if [ -n "${VELBORA_RELEASE:-}" ]; then
    version=$(release_version_listed "$VELBORA_RELEASE/SHA256SUMS")
    name=velbora-$version-windows-x64
    zip=$VELBORA_RELEASE/$name.zip
    installer=$VELBORA_RELEASE/$name.exe
    built=$(release_build_records "$VELBORA_RELEASE")/windows
    mkdir "$scratch/release"
    (cd "$scratch/release" && cmake -E tar xf "$zip")
    exe=$scratch/release/$name/velbora.exe
    echo "Testing the release's files in $VELBORA_RELEASE"
else
    step "build" bash tools/build-windows.sh || exit 1
    version=$(cached_value build-windows CMAKE_PROJECT_VERSION)
    name=velbora-$version-windows-x64
    built=$PWD/build-windows
    exe=$built/velbora.exe
    zip=$built/$name.zip
    installer=$built/$name.exe
fi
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
step "no GLX: a message box and status 1" cannot_start no-glx ":$(cat "$scratch/no-glx-display")" \
    "Velbora cannot draw: the system offers no OpenGL pixel format." "$needs_opengl" || true
step "OpenGL 1.1: a message box and status 1" cannot_start opengl-1.1 "$DISPLAY" \
    "Velbora cannot draw: OpenGL here is only version 1.1" "$needs_opengl" MESA_GL_VERSION_OVERRIDE=1.1 || true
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
            "The game needs 24-bit colour: set the display to 32-bit colour"
    ) || status=$?
    kill "$xvfb"
    return "$status"
}
step "16-bit colour: message box and status 1" sixteen_bit_colour || true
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
step "no display: status 1 and the words" no_display || true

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
    local folder=$1 menu=${2:-$start_menu} file
    for file in velbora.exe LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt Uninstall.exe; do
        [ -f "$folder/$file" ] || fail "no $file in $folder"
    done
    windows_text "$folder"
    [ -f "$menu/Velbora.lnk" ] || fail "the installer made no Start-menu entry in $menu"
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
    registered=$(wine reg query "$uninstall_key" /v UninstallString | tr -d '\r' | sed -n 's/.*REG_SZ *//p')
    [ "$registered" = '"C:\Games\Velbora\Uninstall.exe"' ] || fail "registered uninstaller: $registered"
    [ "$(ls "$start_menu")" = "$(printf 'Uninstall.lnk\nVelbora.lnk')" ] || fail "Start menu holds: $(ls "$start_menu")"
    echo "installer: installed twice, one copy left in C:\\Games\\Velbora"
}
step "installer: one copy per machine" install_twice || true

# While the installed game runs, played by the e2e driver, its uninstaller,
# run as Windows has it registered, and the installer both refuse with an
# error status and change nothing; the game plays on.
refuse_while_running() {
    local status=0
    wine "$installed/Uninstall.exe" /S || status=$?
    [ "$status" = 3 ] || fail "the uninstaller ended with status $status under the running game, not 3"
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

# Uninstall.exe in FOLDER hands over to the uninstaller's copy in Temp and
# returns at once; the copy's end is the uninstall's.
uninstall_from() {
    wine "$1/Uninstall.exe" /S
    uninstalling() { pgrep -f 'velbora-uninstall\.exe' >/dev/null; }
    wait_for 120 eval '! uninstalling' || fail "the uninstaller did not finish"
}
uninstall() {
    uninstall_from "$installed"
    same_as before || fail "the uninstaller left the files or registry entries above behind"
}
step "uninstaller: nothing left behind" uninstall || true

# 5. Upgrades, downgrades and reinstalls, as players meet them: the Start-menu
# folder the player chose is kept by an upgrade and removed whole, with the
# folders the install made; a newer install is replaced only when the player
# says so; an install whose folder was deleted by hand is installed again.
programs="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs"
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

# clang-tidy on the sources as built for Windows, through that build's compile
# database, told the target and the compiler's C++ headers, which clang-tidy
# 14 does not find by itself.
lint_windows_sources() {
    local args=(--target=x86_64-w64-mingw32) dir
    while read -r dir; do args+=("-isystem$dir"); done < <(x86_64-w64-mingw32-g++-posix -E -x c++ -v - </dev/null 2>&1 |
        sed -n 's|^ \(/[^ ]*/c++[^ ]*\)$|\1|p')
    [ ${#args[@]} -gt 1 ] || fail "x86_64-w64-mingw32-g++-posix names no C++ headers"
    bash tools/lib/clang-tidy-cached.sh "$newer_tree/build-windows" "^$newer_tree/src/" "${args[@]}"
}
step "clang-tidy: the Windows sources" lint_windows_sources || true

# The shortcuts under the Start menu's Programs folder, one a line.
shortcuts() { (cd "$programs" && find . -name '*.lnk' | sort); }
# TYPE and DATA of VALUE in the uninstall entry.
entry_value() {
    wine reg query "$uninstall_key" /v "$1" | tr -d '\r' | sed -n "s/^ *$1 *\(REG_[A-Z]*\) *\(.*\)$/\1 \2/p"
}
# Runs COMMAND..., which must end with STATUS.
ends_with() {
    local expected=$1 status=0
    shift
    "$@" || status=$?
    [ "$status" = "$expected" ] || fail "$* ended with status $status, not $expected"
}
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
    snapshot clean
    # Where the Start-menu page keeps the player's choice, and a silent run finds it
    wine reg add 'HKLM\Software\Velbora developers\Velbora' /v 'Start Menu Folder' /d 'Games\Arcade\Velbora' /f ||
        fail "the Start-menu folder could not be preset"
    wine "$installer" /S "/D=$folder" || fail "the install failed"
    expected=$(printf './Games/Arcade/Velbora/Uninstall.lnk\n./Games/Arcade/Velbora/Velbora.lnk')
    [ "$(shortcuts)" = "$expected" ] || fail "after the install, the Start menu holds: $(shortcuts)"
    # The upgrade, into the same folder, leaves one set of shortcuts where the player put them
    wine "$newer_installer" /S "/D=$folder" || fail "the upgrade failed"
    installed_in "$installed_at" "$programs/Games/Arcade/Velbora"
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
DisplayVersion REG_SZ $newer_version
InstallLocation REG_SZ $folder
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
    uninstall_from "$installed_at"
    same_as clean || fail "the uninstaller left the files or registry entries above behind"
    echo "installer: shortcuts in Games\\Arcade\\Velbora, one set after the upgrade to $newer_version; downgrade declined; all removed"
}
step "installer: a chosen Start-menu folder, an upgrade and a downgrade" chosen_start_menu_folder || true

# A player deleted the game's folder by hand: the installer replaces what is
# left of that install, its registration and shortcuts, and installs again.
reinstall_after_deleted() {
    snapshot clean
    wine "$installer" /S || fail "the first install failed"
    rm -r "$drive/Program Files/Velbora" || fail "the install folder could not be deleted"
    ends_with 0 wine "$installer" /S
    installed_in "$drive/Program Files/Velbora"
    [ "$(shortcuts)" = "$(printf './Velbora/Uninstall.lnk\n./Velbora/Velbora.lnk')" ] || fail "the Start menu holds: $(shortcuts)"
    uninstall_from "$drive/Program Files/Velbora"
    same_as clean || fail "the uninstaller left the files or registry entries above behind"
}
step "installer: installs again after its folder was deleted" reinstall_after_deleted || true

# 6. Two builds of this source, in fresh trees at other paths, give the same
# velbora.exe and the same zip.
build_twice() {
    local tree
    for tree in first/velbora second/tree/velbora; do
        copy_checkout "$scratch/$tree"
        bash "$scratch/$tree/tools/build-windows.sh" >/dev/null || fail "the build in $tree failed"
    done
    same_bytes "$scratch"/{first,second/tree}/velbora/build-windows/velbora.exe
    same_bytes "$scratch"/{first,second/tree}/velbora/build-windows/"$name.zip"
}
[ -n "${VELBORA_RELEASE:-}" ] || step "reproducible executable and zip" build_twice || true
exit "$failed"
