#!/bin/sh
# Kills the commands that replace several files together, at random moments and (with
# strace) at every rename, runs the next start after each kill and looks at what is left:
#   resort  the link table's re-sort (kapcsol.dbf and its memo file)
#   new     the controller's "Új vezérlő" (the empty template's tables)
#   open    the controller's "Megnyitás" (a saved controller's tables)
#   save    the controller's "Mentés" (an archive over an older one)
#   post    the posting's write of the workbook
# One line per mode: kills, wholly old, wholly new, mixed, rounds with leftovers (work
# folders, temporary copies, locks, 7zz still running).
#
#   bench/dbf/file_set_kill_loop.sh <build folder> [random kills per mode] [modes...]
#   (default 50 kills per mode, every mode)
set -u
build=${1:?build folder}
rounds=${2:-50}
shift
[ $# -gt 0 ] && shift
modes=${*:-resort new open save post}
helper="$build/bench/ledger/file_set_loop"
[ -x "$helper" ] || { echo "missing $helper (build with -DKESTRO_BUILD_BENCH=ON)"; exit 2; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
trap 'exit 130' INT TERM
prog="$dir/program"
"$helper" prepare "$prog" || { echo "prepare failed"; exit 2; }
now_ms() { date +%s%3N; }
total_bad=0

for mode in $modes; do
    "$helper" reset "$prog" "$mode" || exit 2
    t0=$(now_ms)
    "$helper" run "$prog" "$mode" >/dev/null 2>&1
    span=$(( $(now_ms) - t0 ))
    [ "$span" -lt 20 ] && span=20
    kills=0 old=0 new=0 mixed=0 left=0 finished=0 renames=0

    # after one killed run: the next start, then what it found
    look() {
        out=$("$helper" check "$prog" "$mode" 2>>"$dir/log.$mode")
        set -- $out
        case "${1:-}" in
            old) old=$((old + 1)) ;;
            new) new=$((new + 1)) ;;
            *) mixed=$((mixed + 1)); echo "$mode: a mixed result ($out)" ;;
        esac
        [ "${2:-1}" -gt 0 ] && left=$((left + 1)) && echo "$mode: leftovers after the start (see below)"
    }

    i=0
    while [ "$i" -lt "$rounds" ]; do
        "$helper" reset "$prog" "$mode" || exit 2
        "$helper" run "$prog" "$mode" >/dev/null 2>&1 &
        pid=$!
        r=$(( $(od -An -N2 -tu2 /dev/urandom) % span ))
        sleep "$((r / 1000)).$(printf '%03d' $((r % 1000)))"
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        if [ $? -eq 137 ]; then
            kills=$((kills + 1))
            i=$((i + 1))
            look
        else
            finished=$((finished + 1))
            # a run that finished first is no kill; give up on a mode that always does
            [ "$finished" -gt $((rounds * 4)) ] && break
        fi
    done

    # a kill at each rename the command makes, in turn
    if command -v strace >/dev/null 2>&1; then
        n=1
        while [ "$n" -le 300 ]; do
            "$helper" reset "$prog" "$mode" || exit 2
            # the program's own renames (7zz, untraced, goes with it)
            strace -qq -o /dev/null -e trace=rename -e inject=rename:signal=KILL:when=$n \
                "$helper" run "$prog" "$mode" >/dev/null 2>&1
            [ $? -eq 137 ] || break
            kills=$((kills + 1))
            renames=$((renames + 1))
            look
            n=$((n + 1))
        done
    fi
    printf '%-7s %4d kills (%d at a rename, a run ~%d ms): %4d wholly old, %4d wholly new, %d mixed, %d with leftovers\n' \
        "$mode" "$kills" "$renames" "$span" "$old" "$new" "$mixed" "$left"
    [ "$mixed" -gt 0 ] || [ "$left" -gt 0 ] && { total_bad=$((total_bad + 1)); grep -h . "$dir/log.$mode" | sort | uniq -c | head -20; }
done
[ "$total_bad" -eq 0 ]
