#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks scripts/spdx.sh on a small repository of its own: each kind of source file gets the
# licence line once, in its comment form and in its place (after "#!" and "<?xml"), the rest of the
# file and its mode are kept, data files are left alone, a second run changes nothing, and --check
# lists exactly the files still without the line.
#   tst_spdx.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
spdx=$source_dir/scripts/spdx.sh
command -v git >/dev/null || { echo "SKIP: git is not installed"; exit 77; }

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT

mkdir -p "$repo/src" "$repo/scripts"
printf '#include "a.h"\nint a() { return 1; }\n' >"$repo/src/a.cpp"
printf '#pragma once\nint a();' >"$repo/src/a.h" # no newline at the end
printf 'add_library(a a.cpp)\n' >"$repo/src/CMakeLists.txt"
printf '#!/usr/bin/env bash\necho hi\n' >"$repo/scripts/run.sh"
chmod 755 "$repo/scripts/run.sh"
printf '<?xml version="1.0"?>\n<ui version="4.0"/>\n' >"$repo/src/form.ui"
printf '<RCC>\n</RCC>\n' >"$repo/src/res.qrc"
printf '// SPDX-License-Identifier: MIT\nint b();\n' >"$repo/src/b.h"
printf '{"a": 1}\n' >"$repo/src/data.json"
printf 'untracked\n' >"$repo/src/untracked.cpp"
git -C "$repo" init -q
git -C "$repo" add src/a.cpp src/a.h src/CMakeLists.txt scripts/run.sh src/form.ui src/res.qrc \
    src/b.h src/data.json
git -C "$repo" -c user.name=test -c user.email=test@localhost commit -qm fixture

if "$spdx" --check "$repo" >"$repo/check.out" 2>&1; then fail "--check passes on files without the line"; fi
expected_missing=$(printf 'scripts/run.sh\nsrc/CMakeLists.txt\nsrc/a.cpp\nsrc/a.h\nsrc/form.ui\nsrc/res.qrc')
[ "$(sed -n 's/^no licence line: //p' "$repo/check.out" | sort)" = "$expected_missing" ] ||
    fail "--check lists: $(cat "$repo/check.out")"
[ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ] || fail "--check changed files"

"$spdx" "$repo" >/dev/null
"$spdx" "$repo" >"$repo/second.out"
[ ! -s "$repo/second.out" ] || fail "a second run changed files: $(cat "$repo/second.out")"

expect() { # FILE, then its whole expected text
    [ "$(cat "$repo/$1")" = "$2" ] || fail "$1 reads: $(cat "$repo/$1")"
}
expect src/a.cpp $'// SPDX-License-Identifier: MIT\n#include "a.h"\nint a() { return 1; }'
expect src/a.h $'// SPDX-License-Identifier: MIT\n#pragma once\nint a();'
expect src/CMakeLists.txt $'# SPDX-License-Identifier: MIT\nadd_library(a a.cpp)'
expect scripts/run.sh $'#!/usr/bin/env bash\n# SPDX-License-Identifier: MIT\necho hi'
expect src/form.ui $'<?xml version="1.0"?>\n<!-- SPDX-License-Identifier: MIT -->\n<ui version="4.0"/>'
expect src/res.qrc $'<!-- SPDX-License-Identifier: MIT -->\n<RCC>\n</RCC>'
expect src/b.h $'// SPDX-License-Identifier: MIT\nint b();'
expect src/data.json '{"a": 1}'
expect src/untracked.cpp 'untracked'
[ -x "$repo/scripts/run.sh" ] || fail "scripts/run.sh lost its execute bit"
"$spdx" --check "$repo" >/dev/null || fail "--check fails after the script has run"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
