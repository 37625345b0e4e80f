# The portable Linux build (tools/build-portable.sh): one executable for any
# x86-64 desktop with glibc 2.28 or later, with SFML and the C++ runtime
# linked in, and beside it what a player needs to install it.
# --as-needed keeps libraries the game never calls out of its dependencies.
target_link_options(velbora PRIVATE -static-libstdc++ -static-libgcc LINKER:--as-needed)
include(cmake/ThirdPartyNotices.cmake)

# The unpacked tarball: the game at the top, with everything install.sh puts
# in place, and the texts a player reads first.
set(velbora_id io.github.velbora.Velbora)
install(TARGETS velbora RUNTIME DESTINATION .)
install(FILES data/${velbora_id}.desktop data/${velbora_id}.svg
        ${PROJECT_BINARY_DIR}/data/${velbora_id}.metainfo.xml ${PROJECT_BINARY_DIR}/data/velbora.6
        packaging/portable/README.txt ${VELBORA_NOTICES} DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
install(PROGRAMS packaging/portable/install.sh DESTINATION .)

# The tarball's timestamps, as the Debian package's; tools/build-portable.sh
# packs it and reads them from the cache.
include(cmake/SourceDateEpoch.cmake)
