#!/usr/bin/env bash
# Plays a short real game under valgrind memcheck on a virtual display: the
# hazard catches the idle player after two seconds or so and the game exits.
# Fails on an invalid read or write, or a definite leak, outside the
# suppressed graphics stack.
# Usage: memcheck.sh VELBORA_EXECUTABLE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# Mesa would keep its compiled shaders in the home folder; a test leaves nothing there.
export MESA_SHADER_CACHE_DISABLE=true
exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    valgrind --error-exitcode=99 --num-callers=40 --leak-check=full --errors-for-leak-kinds=definite \
    --suppressions="$here/graphics-stack.supp" "$1"
