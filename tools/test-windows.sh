#!/usr/bin/env bash
# Builds Velbora for Windows and proves it under Wine, each game on a virtual
# display of its own: the executable's header, every end-to-end test against
# velbora.exe, the installer (a silent install, the installed game plays and
# exits 0, a silent uninstall leaves nothing behind) and two builds that give
# the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/build-windows.sh
bash tools/install-deps.sh wine

exe=$PWD/build-windows/velbora.exe
scratch=$(mktemp -d)
session_xvfb=""
stop() {
    if command -v wineserver >/dev/null; then WINEPREFIX=$scratch/wine wineserver -k 2>/dev/null || true; fi
    if [ -n "$session_xvfb" ]; then kill "$session_xvfb" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap stop EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# 1. The executable: a GUI program with ASLR, 64-bit ASLR and DEP, the stack
# protector, its icon and version, and no DLL that Windows does not ship.
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "velbora.exe is not a GUI program"
for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
    grep -qw "$flag" <<<"$headers" || fail "velbora.exe lacks $flag"
done
dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
foreign=$(grep -viE '^(ADVAPI32|GDI32|KERNEL32|msvcrt|OPENGL32|USER32|WINMM)\.dll$' <<<"$dlls" || true)
[ -z "$foreign" ] || fail "velbora.exe imports DLLs that are not Windows' own: $foreign"
main_code=$(x86_64-w64-mingw32-objdump -d --disassemble=main "$exe")
grep -q __stack_chk_guard <<<"$main_code" || fail "the game's main has no stack protector"
grep -q 'type=14' <<<"$(wrestool -l "$exe")" || fail "velbora.exe has no icon"
grep -qx 'Velbora' <<<"$(wrestool -x --raw -t16 "$exe" | strings -el)" || fail "velbora.exe has no version resource"
echo "velbora.exe: GUI, ASLR, high-entropy ASLR, DEP, stack protector, icon, version; imports $(echo $dlls)"

# The licences of all that is linked in: a notice for each file the linker
# took, in the zip as in the installer (checked below).
bash tests/notices/check_notices.sh build-windows/velbora.map build-windows/THIRD-PARTY-NOTICES.txt
cmake -E tar tf build-windows/velbora-*-windows-x64.zip | grep -q '/THIRD-PARTY-NOTICES.txt$' ||
    fail "the zip has no THIRD-PARTY-NOTICES.txt"

# 2. Every end-to-end test, driven from this machine, against velbora.exe under
# Wine, in a Wine prefix made for this run.
cmake --preset default -DBUILD_TESTING=ON >/dev/null
cmake --build --preset default --target velbora_e2e_tests -j"$(nproc)"
export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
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
export DISPLAY=:$(cat "$scratch/session-display")
wineserver -p
wine notepad &
desktop_up() { xwininfo -root -tree | grep -q Notepad; }
wait_for 120 desktop_up || fail "Wine's desktop did not come up"
echo "Wine session up, its desktop on $DISPLAY"

export VELBORA_DISPLAY=$DISPLAY VELBORA_LAUNCHER=wine
VELBORA_GAME=$exe ctest --test-dir build -L e2e --output-on-failure

# 3. The installer, as a player's silent install would run it.
drive=$WINEPREFIX/drive_c
installed="$drive/Program Files/Velbora"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velbora'
# The uninstaller runs from a copy of itself in the user's Temp folder, which
# Windows removes at its next start: that folder is not compared.
files_on_drive() { (cd "$drive" && find . -path './users/*/Temp/*' -prune -o -print | sort); }
files_on_drive >"$scratch/before"
wine build-windows/velbora-*-windows-x64.exe /S
for file in velbora.exe LICENSE.txt README.txt Uninstall.exe; do
    [ -f "$installed/$file" ] || fail "the installer left no $file"
done
[ -f "$installed/THIRD-PARTY-NOTICES.txt" ] || fail "the installer left no THIRD-PARTY-NOTICES.txt"
[ -f "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Velbora/Velbora.lnk" ] ||
    fail "the installer made no Start-menu entry"
wine reg query "$uninstall_key" /v UninstallString >/dev/null || fail "the uninstaller is not registered"
VELBORA_GAME=$installed/velbora.exe ctest --test-dir build -R 'RealGame.CloseRequestWhilePlayingExitsZero' --output-on-failure
# The uninstaller hands over to its copy and returns at once; the copy's end is the uninstall's.
wine "$installed/Uninstall.exe" /S
uninstalling() { pgrep -f 'Un\.exe' >/dev/null; }
wait_for 120 eval '! uninstalling' || fail "the uninstaller did not finish"
files_on_drive >"$scratch/after"
diff "$scratch/before" "$scratch/after" || fail "the uninstaller left the files above behind"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then fail "the uninstaller is still registered"; fi
echo "installer: installed, played, uninstalled, nothing left behind"

# 4. Two builds of this source, in fresh trees at other paths, give the same
# velbora.exe and the same zip.
deps=$(sed -n 's/^CMAKE_FIND_ROOT_PATH:[A-Z]*=//p' build-windows/CMakeCache.txt)
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
for tree in first/velbora second/tree/velbora; do
    mkdir -p "$scratch/$tree"
    git ls-files -z | tar --null -T - -cf - | tar -C "$scratch/$tree" -xf -
    cmake -S "$scratch/$tree" -B "$scratch/$tree/build" -DBUILD_TESTING=OFF -DCMAKE_FIND_ROOT_PATH="$deps" \
        -DCMAKE_TOOLCHAIN_FILE="$scratch/$tree/cmake/toolchains/mingw-w64-x86_64.cmake" >/dev/null
    cmake --build "$scratch/$tree/build" -j"$(nproc)" >/dev/null
    (cd "$scratch/$tree/build" && cpack -G ZIP >/dev/null)
done
cmp "$scratch"/{first,second/tree}/velbora/build/velbora.exe || fail "two builds gave different executables"
cmp "$scratch"/{first,second/tree}/velbora/build/velbora-*-windows-x64.zip || fail "two builds gave different zips"
echo "reproducible: two builds gave the same velbora.exe and the same zip"
echo "Windows build: all checks passed"
