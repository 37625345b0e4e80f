#!/usr/bin/env bash
# Checks the portable executable's contract with the systems it is meant for,
# as auditwheel checks a manylinux wheel: nothing newer than glibc 2.28, only
# libraries that every X11 or XWayland desktop has, no search path of its own,
# and hardened (PIE, full RELRO, stack not executable). Each breach is named.
# Usage: contract.sh EXECUTABLE
set -euo pipefail

exe=${1:?usage: $0 EXECUTABLE}
glibc_floor=2.28
# The C library's parts, X11's libraries for the window, cursors and screen
# modes, and libudev for joysticks. libGL.so.1 is opened at run time.
allowed='^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|librt\.so\.1|ld-linux-x86-64\.so\.2|libX11\.so\.6|libXrandr\.so\.2|libXcursor\.so\.1|libudev\.so\.1)$'

breaches=()
grep -q 'Machine:.*X86-64' <<<"$(readelf -h "$exe")" || breaches+=("not an x86-64 executable")

dynamic=$(readelf -d "$exe")
while read -r library; do
    grep -Eq "$allowed" <<<"$library" || breaches+=("needs $library, which a desktop may lack")
done < <(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic")
grep -Eq '\((RPATH|RUNPATH)\)' <<<"$dynamic" && breaches+=("has a library search path: $(grep -E 'RPATH|RUNPATH' <<<"$dynamic")")

# Every versioned symbol it takes from a library: glibc's no newer than the
# floor, and none of the C++ runtime's or GCC's, which are linked in. The
# other libraries' versions are those of the libraries allowed above.
# objdump prints the version with or without brackets, by its release.
imports=$(objdump -T "$exe" |
    awk '/\*UND\*/ && $(NF - 1) ~ /^\(?[A-Z]/ { version = $(NF - 1); gsub(/[()]/, "", version); print version, $NF }')
while read -r version; do
    case "$version" in
        GLIBC_PRIVATE | GLIBCXX_* | CXXABI_* | GCC_*) ;;
        GLIBC_[0-9]*) [ "$(printf '%s\n' "${version#GLIBC_}" "$glibc_floor" | sort -V | tail -n1)" = "$glibc_floor" ] && continue ;;
        *) continue ;;
    esac
    breaches+=("needs $version: $(awk -v v="$version" '$1 == v { print $2 }' <<<"$imports" | xargs)")
done < <(cut -d' ' -f1 <<<"$imports" | sort -u)

grep -q 'Type:.*DYN' <<<"$(readelf -h "$exe")" && grep -q 'FLAGS_1.*PIE' <<<"$dynamic" ||
    breaches+=("not a position-independent executable")
grep -q 'GNU_RELRO' <<<"$(readelf -lW "$exe")" && grep -Eq 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" ||
    breaches+=("no full RELRO")
grep -q 'GNU_STACK.* RW ' <<<"$(readelf -lW "$exe")" || breaches+=("its stack is executable")
grep -q " __stack_chk_fail$" <<<"$imports" || breaches+=("no stack protector")

if [ ${#breaches[@]} -gt 0 ]; then
    for breach in "${breaches[@]}"; do echo "FAIL: $exe: $breach" >&2; done
    exit 1
fi
echo "$exe: glibc $(grep -o '^GLIBC_[0-9.]*' <<<"$imports" | sed 's/GLIBC_//' | sort -V | tail -n1) at most; needs $(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic" | xargs); PIE, full RELRO"
