#!/usr/bin/env bash
# Checks the library graph of a configured build folder (default build/):
# every library links only libraries of lower layers, only the port layer
# links Qt SerialPort, and nothing below the widgets links Qt Widgets, not even
# through another library; and each folder of src/ builds the library of its
# name (src/serial builds tavik_serial) and no other. Prints the graph of the
# project's own libraries.
#   bash scripts/check-layers.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${TAVIK_BUILD_DIR:-$root/build}}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
cmake --graphviz="$out/graph.dot" "$build" > /dev/null
# Edges "a -> b" of the libraries, from the comments cmake writes beside them.
grep -E '^ *"node[0-9]+" -> "node[0-9]+".*// ' "$out/graph.dot" | sed 's#.*// ##' | sort -u > "$out/edges"

awk -v layers="tavik_common:0 tavik_link:1 tavik_data:1 tavik_files:1 tavik_visits:1 tavik_controls:1 tavik_serial:2 tavik_state:2 \
tavik_presentation:2 tavik_workflows:3 tavik_session:3 tavik_archive:3 tavik_walktest:3 tavik_report:4 tavik_view:5 tavik_shell:6 tavik_app:7 tavik-diag:8" '
BEGIN {
    n = split(layers, pairs, " ")
    for (i = 1; i <= n; ++i) { split(pairs[i], kv, ":"); rank[kv[1]] = kv[2] }
    # Below the widgets: these must not reach Qt Widgets or our controls, directly or not.
    split("tavik_common tavik_link tavik_data tavik_files tavik_visits tavik_serial tavik_state tavik_presentation tavik_workflows tavik_session tavik_report tavik_archive tavik_walktest", core, " ")
}
{
    a = $1; b = $3
    if (!(a in rank)) next
    deps[a] = deps[a] " " b
    if (b in rank) {
        print "  " a " -> " b
        if (rank[b] >= rank[a]) { print "layer fault: " a " (layer " rank[a] ") links " b " (layer " rank[b] ")"; bad = 1 }
    }
    if (b == "Qt6::SerialPort" && a != "tavik_serial" && a != "tavik-diag") { print "fence fault: " a " links Qt SerialPort"; bad = 1 }
}
function reaches(t, target,    i, m, list) {
    if (seen[t]++) return 0
    m = split(deps[t], list, " ")
    for (i = 1; i <= m; ++i) { if (list[i] == target || reaches(list[i], target)) return 1 }
    return 0
}
END {
    for (i in core) {
        for (k in seen) delete seen[k]
        if (reaches(core[i], "Qt6::Widgets")) { print "fence fault: " core[i] " reaches Qt Widgets"; bad = 1 }
        for (k in seen) delete seen[k]
        if (reaches(core[i], "tavik_controls")) { print "fence fault: " core[i] " reaches the controls"; bad = 1 }
    }
    exit bad
}' "$out/edges"
# One folder, one library: every add_library in src/X/CMakeLists.txt is tavik_X.
folder_bad=0
for dir in "$root"/src/*/; do
    name="$(basename "$dir")"
    libs="$(grep -oE 'add_library\(tavik_[a-z_]+' "$dir/CMakeLists.txt" 2>/dev/null | sed 's/add_library(//' | sort -u)"
    if [ "$libs" != "tavik_$name" ]; then
        echo "folder fault: src/$name builds ${libs:-no library}, not tavik_$name"
        folder_bad=1
    fi
done
[ "$folder_bad" -eq 0 ] || exit 1
echo "layers: every library links only lower layers; Qt Widgets and Qt SerialPort stay behind their fences; each folder builds the library of its name"
