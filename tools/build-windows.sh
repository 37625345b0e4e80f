#!/usr/bin/env bash
# Cross-builds Velbora for 64-bit Windows on Debian: velbora.exe, a zip and an
# installer in build-windows/. SFML and FreeType are built from Debian's
# source packages as static libraries, once, and kept in the cache
# (tools/static-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh windows

toolchain=$(pwd)/cmake/toolchains/mingw-w64-x86_64.cmake
deps=$(bash tools/static-deps.sh windows)

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$deps" -DBUILD_TESTING=OFF
cmake --build build-windows -j"$(nproc)"
(cd build-windows && cpack)
ls -l build-windows/velbora.exe build-windows/velbora-*-windows-x64.{zip,exe}
