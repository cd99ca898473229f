#!/bin/sh
# The source folders are layers, each including only from itself and the
# layers below it:
#
#   base < algo < xml < model < store < analysis < formula < core
#
# Public headers (include/, written without a folder) may be included
# anywhere and include nothing of the library. The one file of a lower layer
# allowed to include a higher one is the store's page preparation, which
# creates and runs the preparation analyzers.
#
# Prints each include that breaks the order and fails when there is one.
set -eu
cd "${1:-$(dirname "$0")/..}"

find base algo xml model store analysis formula core include \
     -name '*.h' -o -name '*.cpp' | sort | while read -r file; do
    grep -n '^#include "[^"]*/' "$file" | sed "s|^|$file:|" || true
done | awk -F: '
BEGIN {
    rank["base"] = 0; rank["algo"] = 1; rank["xml"] = 2; rank["model"] = 3
    rank["store"] = 4; rank["analysis"] = 5; rank["formula"] = 6; rank["core"] = 7
    rank["include"] = -1
}
{
    file = $1; line = $2
    text = $0; sub(/^[^:]*:[^:]*:/, "", text)
    target = text; sub(/^#include "/, "", target); sub(/".*$/, "", target)
    split(file, fparts, "/"); split(target, tparts, "/")
    from = fparts[1]; to = tparts[1]
    if (!(to in rank)) next                     # a system or test path
    if (file == "store/PagePreparation.cpp" && target ~ /^analysis\/prepare\//) next
    if (rank[to] > rank[from] || from == "include") {
        printf "%s:%s: %s includes %s, a higher layer\n", file, line, from, target
        bad = 1
    }
}
END { exit bad }
'
