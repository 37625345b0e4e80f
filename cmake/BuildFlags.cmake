# How the game is compiled beyond warnings: builds that give the same
# executable wherever the source and build trees lie.

# Debug information and __FILE__ name paths relative to the trees, so the
# executable, and its build ID, do not depend on where they lie. The last
# match wins: a build tree inside the source tree maps to "." too.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
