# How the game is compiled beyond warnings: Debian's hardening, and builds that
# give the same executable wherever the source and build trees lie. These come
# on top of CXXFLAGS and LDFLAGS from the environment, which apply as usual.

# The flags of dpkg-buildflags under hardening=+all on amd64 and arm64 (as
# Debian 13's dpkg gives them). Position-independent executables are already
# the compiler's default on Debian.
option(VELBORA_HARDENING "Compile and link with Debian's hardening flags" ON)
if(VELBORA_HARDENING)
    include(CheckCXXCompilerFlag)
    add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
    # Fortified sources need optimisation; without it glibc only warns.
    add_compile_definitions(
        $<$<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>:_FORTIFY_SOURCE=2>)
    if(WIN32)
        # mingw-w64 keeps the stack protector's and fortified functions' runtime in libssp.
        link_libraries(ssp)
    else()
        add_link_options(LINKER:-z,relro LINKER:-z,now)
    endif()
    # Not every architecture has these two. Windows probes every large stack
    # frame by its ABI (___chkstk_ms), and mingw-w64's g++ 12 crashes on the
    # game's main when asked to probe as well.
    check_cxx_compiler_flag(-fstack-clash-protection VELBORA_HAVE_STACK_CLASH_PROTECTION)
    if(VELBORA_HAVE_STACK_CLASH_PROTECTION AND NOT WIN32)
        add_compile_options(-fstack-clash-protection)
    endif()
    check_cxx_compiler_flag(-fcf-protection VELBORA_HAVE_CF_PROTECTION)
    if(VELBORA_HAVE_CF_PROTECTION)
        add_compile_options(-fcf-protection)
    endif()
    # arm64's counterpart of -fcf-protection: return addresses signed and the
    # targets of indirect branches marked.
    if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
        check_cxx_compiler_flag(-mbranch-protection=standard VELBORA_HAVE_BRANCH_PROTECTION)
        if(VELBORA_HAVE_BRANCH_PROTECTION)
            add_compile_options(-mbranch-protection=standard)
        endif()
    endif()
endif()

# Debug information and __FILE__ name paths relative to the trees, so the
# executable, and its build ID, do not depend on where they lie. The last
# match wins: a build tree inside the source tree maps to "." too. A cross
# build names the sysroot's headers as they lie on the target system.
if(CMAKE_SYSROOT)
    add_compile_options(-ffile-prefix-map=${CMAKE_SYSROOT}=)
endif()
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
