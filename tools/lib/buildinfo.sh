# shellcheck shell=bash
# The .buildinfo of a release file: what it was built with, in the form of
# Debian's .buildinfo files. Its fields, and which of them a rebuild compares,
# are described in docs/releasing.md, "Buildinfo files". Written here alone
# and read here alone. Sourced, from the checkout's top folder.

# A build's record, the body of each .buildinfo of the files it made: FACT
# lines, one argument each (a list as one argument of lines " NAME (= VERSION)");
# where the Debian system at ROOT came from; the file system of BUILD_DIR,
# whose folder sizes and listing order CPack writes into packages; that no
# compiler cache was used; then the packages installed at ROOT. Written by the
# build while its system exists; buildinfo_write heads it with the file's name.
# Usage: buildinfo_record OUT ROOT BUILD_DIR [FACT]...
buildinfo_record() {
    local out=$1 root=$2 build_dir=$3 archive
    shift 3
    archive=$(bash tools/lib/debian-system.sh archive "$root") || return 1
    if [ -e "$root/usr/bin/ccache" ]; then
        echo "$root holds a compiler cache, ccache: a build whose bytes are compared must compile every file" >&2
        return 1
    fi
    {
        printf '%s\n' "$@"
        echo "Compiler-Cache: none"
        echo "Archive: $archive"
        echo "Build-Folder-File-System: $(stat -f -c %T "$build_dir")"
        echo "Installed-Build-Depends:"
        # shellcheck disable=SC2016 # dpkg-query's format, not the shell's
        dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Abbrev} ${Package}:${Architecture} (= ${Version})\n' |
            sed -n 's/^ii  */ /p' | sort
    } >"$out"
}

# The whole .buildinfo OUT of FILE, built from the source tarball TARBALL by
# the build whose record (buildinfo_record) is RECORD. The release and its
# rebuild write every .buildinfo this way, docs/releasing.md's format.
# Usage: buildinfo_write OUT FILE TARBALL RECORD
buildinfo_write() {
    local out=$1 file=$2 tarball=$3 record=$4
    {
        echo "Format: 1.0"
        echo "Source: velbora"
        echo "Version: $(basename "$tarball" .tar.gz | sed 's/^velbora-//')"
        echo "Filename: $file"
        echo "Built-From: $(basename "$tarball") (SHA256 $(sha256sum <"$tarball" | cut -d' ' -f1))"
        cat "$record"
    } >"$out"
}

# The value of the field NAME of the .buildinfo FILE, from its one line
# "NAME: VALUE"; fails where FILE has no such line, or more than one.
# Usage: buildinfo_field FILE NAME
buildinfo_field() {
    awk -v file="$1" -v name="$2" '
        index($0, name ": ") == 1 { value = substr($0, length(name) + 3); count++ }
        END {
            if (count != 1) { printf "%s: %d lines of %s, not one\n", file, count, name > "/dev/stderr"; exit 1 }
            print value
        }' "$1"
}

# The packages that the .buildinfo FILE records as installed, "NAME:ARCH
# VERSION" one a line; fails on any line that is not a package and a version
# alone, since they go into apt's preferences and command line.
# Usage: buildinfo_installed FILE
buildinfo_installed() {
    awk -v file="$1" '
        $0 == "Installed-Build-Depends:" { on = 1; next }
        on && !/^ / { exit }
        on {
            if ($0 !~ /^ [a-z0-9][a-z0-9+.-]*:[a-z0-9]+ \(= [A-Za-z0-9.+~:-]+\)$/) { bad = $0; exit }
            print $1, substr($3, 1, length($3) - 1)
            count++
        }
        END {
            if (bad != "") { print file ": not a package and its version: " bad > "/dev/stderr"; exit 1 }
            if (!count) { print file ": records no installed packages" > "/dev/stderr"; exit 1 }
        }' "$1"
}

# The lines of the .buildinfo FILE that shape a build's bytes, which a
# rebuild compares with its own: every package of every list, and the build
# folder's file system. Sorted, so that two files compare line by line.
# Usage: buildinfo_compared FILE
buildinfo_compared() {
    grep -E '^ |^Build-Folder-File-System:' "$1" | sort
}
