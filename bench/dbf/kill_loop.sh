#!/bin/sh
# Kills table writes at random moments and checks the table after each kill.
#   pack: a table rewrite (pack, empty, add field); the table and its memo
#         file must still belong together.
#   edit: posts that rewrite rows crossing a 4 KiB page; no row may be left
#         half old, half new.
#
#   bench/dbf/kill_loop.sh <build folder> [rounds] [pack|edit]   (default 200 rounds, pack)
set -u
build=${1:?build folder}
rounds=${2:-200}
mode=${3:-pack}
case "$mode" in
    pack) helper="$build/bench/dbf/dbf_pack_loop"; what="left a broken table" ;;
    edit) helper="$build/bench/dbf/dbf_edit_loop"; what="left a torn row" ;;
    *) echo "unknown mode $mode (pack or edit)"; exit 2 ;;
esac
[ -x "$helper" ] || { echo "missing $helper (build with -DKESTRO_BUILD_BENCH=ON)"; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
if [ "$mode" = edit ]; then
    "$helper" prepare "$dir" || exit 2
fi
bad=0
i=0
while [ "$i" -lt "$rounds" ]; do
    "$helper" loop "$dir" >/dev/null 2>&1 &
    pid=$!
    # 20..400 ms: long enough to land inside a rewrite most of the time
    sleep "0.$(printf '%03d' $(( $(od -An -N2 -tu2 /dev/urandom) % 380 + 20 )))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if ! out=$("$helper" check "$dir" 2>&1); then
        bad=$((bad + 1))
        echo "round $i: $out"
    fi
    i=$((i + 1))
done
echo "$rounds kills, $bad $what"
[ "$bad" -eq 0 ]
