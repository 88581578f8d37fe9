#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Puts the licence line "SPDX-License-Identifier: MIT" at the top of every source file of the
# repository that has none, in the comment form of the file's type: after a "#!" line or an XML
# declaration, otherwise as the first line. Safe to run again: a file that names its licence in
# its first five lines is left as it is.
# Usage: scripts/spdx.sh [--check] [REPOSITORY]   (default: the repository this script is in)
#   --check  changes nothing; lists the files without the line and exits 1 when there are any.
set -euo pipefail
check=0
if [ "${1:-}" = --check ]; then
    check=1
    shift
fi
repo=${1:-$(cd "$(dirname "$0")/.." && pwd)}
readonly tag="SPDX-License-Identifier: MIT"

# The licence line for PATH, empty for files that are not source (data, pictures, generated
# translations) or whose format has no comments.
licence_line() {
    case ${1##*/} in
    *.cpp | *.h | *.rc.in) echo "// $tag" ;;
    CMakeLists.txt | *.cmake | *.sh | *.py) echo "# $tag" ;;
    *.ui | *.qrc | *.xml | *.xml.in) echo "<!-- $tag -->" ;;
    *) ;;
    esac
}

missing=0
while IFS= read -r -d '' path; do
    line=$(licence_line "$path")
    [ -n "$line" ] && [ -f "$repo/$path" ] || continue
    head -n 5 "$repo/$path" | grep -q 'SPDX-License-Identifier:' && continue
    if [ "$check" = 1 ]; then
        echo "no licence line: $path"
        missing=$((missing + 1))
        continue
    fi
    file=$repo/$path
    first=$(head -n 1 "$file")
    if [[ $first == '#!'* || $first == '<?xml'* ]]; then
        { echo "$first"; echo "$line"; tail -n +2 "$file"; } >"$file.spdx"
    else
        { echo "$line"; cat "$file"; } >"$file.spdx"
    fi
    cat "$file.spdx" >"$file" # keeps the file's mode
    rm "$file.spdx"
    echo "added: $path"
done < <(git -C "$repo" ls-files -z)

if [ "$missing" -ne 0 ]; then
    echo "$missing file(s) without \"$tag\"; scripts/spdx.sh adds it" >&2
    exit 1
fi
