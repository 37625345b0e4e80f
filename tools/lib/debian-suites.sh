# shellcheck shell=bash
# The Debian releases that the game is packaged for and played on, one a line:
# the one table of them that every script reads. Sourced.
#
# Each release goes by its codename, which keeps naming the same release when
# testing moves on to the next one: a package's changelog and build record
# name it, and a later rebuild makes the same system from it.
#   number   makes the package's revision, 1~deb12
#   sfml     the major version of the release's SFML, which the package depends on
#   libstdcxx  the C++ library that the release's g++-aarch64-linux-gnu builds against
#   arm64    "plays" where the arm64 game shows its picture under qemu-user within
#            the end-to-end tests' limits; Debian 13's Mesa does not
#   status   "testing" for the release that is Debian testing now, whose
#            archive may serve a Release file past its date
debian_suites_table() {
    cat <<'EOF'
codename  number  sfml  libstdcxx         arm64  status
bookworm  12      2     libstdc++-12-dev  plays  stable
trixie    13      2     libstdc++-14-dev  -      stable
forky     14      3     libstdc++-16-dev  -      testing
EOF
}

# The codenames, oldest release first.
debian_suites() {
    debian_suites_table | awk 'NR > 1 { print $1 }'
}

# The codename of a release given by codename, number or as "testing"; a name
# not in the table comes back as it is, for a release the game is not packaged for.
debian_suite_codename() {
    debian_suites_table | awk -v name="$1" '
        NR > 1 && ($1 == name || $2 == name || (name == "testing" && $6 == "testing")) { print $1; found = 1; exit }
        END { if (!found) print name }'
}

# One field of a release's line: debian_suite_field CODENAME COLUMN. Fails for
# a release that the table does not list.
debian_suite_field() {
    local value
    value=$(debian_suites_table | awk -v name="$1" -v column="$2" '
        NR == 1 { for (i = 1; i <= NF; i++) if ($i == column) field = i; next }
        field && $1 == name { print $field }')
    [ -n "$value" ] || { echo "no $2 of Debian $1 in tools/lib/debian-suites.sh" >&2; return 1; }
    echo "$value"
}
