#!/bin/sh
# Kills a table rewrite (pack, empty, add field) at random moments and checks
# after each kill that the table and its memo file still belong together.
#
#   bench/dbf/kill_loop.sh <build folder> [rounds]    (default 200 rounds)
set -u
build=${1:?build folder}
rounds=${2:-200}
helper="$build/bench/dbf/dbf_pack_loop"
[ -x "$helper" ] || { echo "missing $helper (build with -DKESTRO_BUILD_BENCH=ON)"; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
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
echo "$rounds kills, $bad left a broken table"
[ "$bad" -eq 0 ]
