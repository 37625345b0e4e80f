#!/usr/bin/env bash
# Configures a copy of the game with CHANGELOG.md written anew, once per case:
# a changelog that disagrees with project(VERSION), or that cannot be read as
# one, must stop the configure step with a plain message; a good one gives a
# Debian changelog, metainfo and manual page that their tools accept, and the
# package timestamps of its newest release when there is no git. The tools
# read it with the same parser, through cmake/ChangelogQuery.cmake: what they
# are told must be what it holds, and what the configure step refuses as no
# changelog they must refuse too, with the same message.
# Usage: check_changelog.sh SOURCE_DIR VERSION CXX_COMPILER
set -euo pipefail
source_dir=$1
version=$2
compiler=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# What the configure step reads, without git or a build tree.
mkdir "$scratch/source"
cp -r "$source_dir"/{CMakeLists.txt,LICENSE,cmake,data,src} "$scratch/source/"

# Configures with CHANGELOG.md read from standard input, in one tree for all
# cases, so that the compiler is looked at once; the log is in $scratch/log.
configure() {
    cat >"$scratch/source/CHANGELOG.md"
    rm -rf "$scratch/build/data"
    env -u SOURCE_DATE_EPOCH cmake -S "$scratch/source" -B "$scratch/build" -DBUILD_TESTING=OFF \
        -DCMAKE_CXX_COMPILER="$compiler" >"$scratch/log" 2>&1
}
# The tools' question QUERY [VERSION] about the CHANGELOG.md last configured.
query() {
    cmake -DVELBORA_CHANGELOG="$scratch/source/CHANGELOG.md" -DQUERY="$1" -DVERSION="${2:-}" \
        -P "$source_dir/cmake/ChangelogQuery.cmake"
}
# Usage: refused CASE MESSAGE [tools] < CHANGELOG.md; with "tools", the
# tools' reader must refuse it too: it cannot be read as a changelog at all.
refused() {
    local case=$1 message=$2 log
    if configure; then
        fail "$case: the configure step went ahead"
    fi
    for log in "$scratch/log" ${3:+"$scratch/query.log"}; do
        if [ "$log" = "$scratch/query.log" ] && query releases >"$log" 2>&1; then
            fail "$case: the tools' reader went ahead"
        fi
        # CMake wraps its messages: compare them as one line.
        tr -s ' \n' ' ' <"$log" | grep -qF "$message" ||
            fail "$case: refused, but without '$message': $(cat "$log")"
    done
    echo "refused: $case"
}

entry=$'### Fixed\n\n- Something.\n'
refused "newest release is not project(VERSION)" \
    "CHANGELOG.md's newest release is 0.9.0, but project(VERSION) in CMakeLists.txt is $version" \
    <<<$'# Changelog\n\n## [0.9.0] - 2026-12-01\n\n'"$entry"
refused "an older release above a newer one" \
    "line 7: release 99.0.0 of 2026-12-01 is below $version of 2026-12-15, but is not older" tools \
    <<<"## [$version] - 2026-12-15"$'\n\n'"$entry"$'\n## [99.0.0] - 2026-12-01\n\n'"$entry"
refused "no day of the calendar" "line 1: release $version's date 2026-02-30 is no day of the calendar" tools \
    <<<"## [$version] - 2026-02-30"$'\n\n'"$entry"
refused "a heading without its date" "line 3: '## [$version]' is no release heading" tools \
    <<<$'# Changelog\n\n'"## [$version]"$'\n\n'"$entry"
refused "a release that says nothing" "line 3: release $version says nothing" tools \
    <<<"## [$version] - 2026-12-15"$'\n\n## [0.9.0] - 2026-12-01\n\n'"$entry"
refused "a heading in a release" "line 3: '#### More': a release holds sections '### Added', '### Fixed' and so on" \
    tools <<<"## [$version] - 2026-12-15"$'\n\n#### More\n\n- Something.'
refused "no release" "CHANGELOG.md has no release" <<<$'# Changelog\n\n## [Unreleased]\n\n'"$entry"

# A good changelog: what is not yet released stays out; markup, semicolons
# and brackets reach the files as written; long entries are wrapped; two
# releases of one day are in order in the Debian changelog, as lintian wants.
configure <<EOF || fail "a good changelog was refused: $(cat "$scratch/log")"
# Changelog

## [Unreleased]

- Not yet released.

## [$version] - 2026-12-15

### Added

- Keys [arrows] & more <here>; a long entry that goes on and on, well past the
  end of one line of the Debian changelog, and then a little further still.

## [0.9.0] - 2026-12-15

A first paragraph
of two lines.

[0.9.0]: https://example.org/0.9.0
EOF
data=$scratch/build/data
changelog=$data/changelog
releases=$(dpkg-parsechangelog -l "$changelog" --format rfc822 --all -S Version | sed '/^$/d' | tr '\n' ' ')
[ "$releases" = "$version 0.9.0 " ] || fail "the Debian changelog's releases: $releases"
mapfile -t times < <(dpkg-parsechangelog -l "$changelog" --format rfc822 --all -S Timestamp | sed '/^$/d')
[ "${times[1]}" -lt "${times[0]}" ] || fail "the older release of the day is not older: ${times[*]}"
if grep -q 'Not yet released' "$changelog" "$data/io.github.velbora.Velbora.metainfo.xml"; then
    fail "the unreleased entry was written out"
fi
grep -qF 'Keys [arrows] & more <here>; a long' "$changelog" || fail "the entry is not as written: $(cat "$changelog")"
long=$(grep -v '^ -- ' "$changelog" | awk 'length > 80' || true)
[ -z "$long" ] || fail "Debian changelog lines over 80 columns: $long"
grep -qxF '  * A first paragraph of two lines.' "$changelog" || fail "the paragraph is not one entry: $(cat "$changelog")"
appstreamcli validate --no-net "$data/io.github.velbora.Velbora.metainfo.xml" >"$scratch/appstream.log" ||
    fail "metainfo rejected: $(cat "$scratch/appstream.log")"
grep -qF '<li>Keys [arrows] &amp; more &lt;here&gt;; a long entry' "$data/io.github.velbora.Velbora.metainfo.xml" ||
    fail "the metainfo's entry is not as written: $(cat "$data/io.github.velbora.Velbora.metainfo.xml")"
grep -qxF ".TH VELBORA 6 2026-12-15 \"Velbora $version\" \"Games\"" "$data/velbora.6" ||
    fail "the manual page's header: $(head -n 1 "$data/velbora.6")"
# Without git nor SOURCE_DATE_EPOCH, the packages' timestamps are the newest release's.
epoch=$(sed -n 's/^VELBORA_SOURCE_DATE_EPOCH:INTERNAL=//p' "$scratch/build/CMakeCache.txt")
[ "$epoch" = "$(dpkg-parsechangelog -l "$changelog" -S Timestamp)" ] ||
    fail "SOURCE_DATE_EPOCH without git is '$epoch', not the Debian changelog's time"
# Made on the release's day, nothing may be dated later than that day's start.
[ "$epoch" = "$(date -u -d '2026-12-15 00:00' +%s)" ] || fail "SOURCE_DATE_EPOCH without git is $epoch, not 2026-12-15 00:00 UTC"
echo "a good changelog: Debian changelog, metainfo, manual page and SOURCE_DATE_EPOCH ($epoch) made from it"

# What the tools are told of the same changelog: each release and its day,
# newest first; whether anything waits under [Unreleased]; and a release's
# text as written, from its first line, its sections one heading up, for
# release notes. Printed after other lines into one file, as the tools do,
# where opening standard output anew would write over them.
{
    echo "releases:"
    query releases
    echo "unreleased:"
    query unreleased
    echo "notes $version:"
    query notes "$version"
    echo "notes 0.9.0:"
    query notes 0.9.0
} >"$scratch/answers" || fail "the tools' reader refused a good changelog"
cat >"$scratch/expected" <<EOF
releases:
$version 2026-12-15
0.9.0 2026-12-15
unreleased:
1
notes $version:
## Added

- Keys [arrows] & more <here>; a long entry that goes on and on, well past the
  end of one line of the Debian changelog, and then a little further still.

notes 0.9.0:
A first paragraph
of two lines.

[0.9.0]: https://example.org/0.9.0
EOF
diff -u "$scratch/expected" "$scratch/answers" >&2 || fail "the tools' reader told otherwise than the changelog holds"
if query notes 0.8.0 >"$scratch/query.log" 2>&1; then
    fail "the tools' reader gave notes of a release the changelog does not hold: $(cat "$scratch/query.log")"
fi
echo "the tools' reader: each release and its day, what is unreleased, and a release's notes as written"
