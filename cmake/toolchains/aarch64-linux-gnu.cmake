# Cross-compiles for 64-bit ARM Debian with Debian's aarch64-linux-gnu g++,
# against an arm64 Debian tree given as CMAKE_SYSROOT (tools/build-arm64.sh
# makes one). Tests run on this machine through qemu-user, which reads the
# arm64 loader and libraries from that tree.
if(NOT CMAKE_SYSROOT)
    message(FATAL_ERROR "Give the arm64 Debian tree to build against: -DCMAKE_SYSROOT=/path/to/sysroot")
endif()
if(NOT EXISTS "${CMAKE_SYSROOT}/usr/include/aarch64-linux-gnu")
    message(FATAL_ERROR "CMAKE_SYSROOT=${CMAKE_SYSROOT} holds no arm64 Debian with libc6-dev")
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L ${CMAKE_SYSROOT})

# Libraries, headers and package files from the sysroot only; build tools from this machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
