#!/usr/bin/env bash
# Starts a copy of the built program folder under a virtual display, as the README's run
# command does without a display, and checks that the main window comes up with no
# dossier open (its caption is the title alone) and that its first activation brings up
# the start screen with the login on top of it; any other window (an error box) fails.
# Usage: main_window_shows.sh <program folder>
set -euo pipefail

# Captions of the viewable top-level windows, from the top of the stack down. A window
# can be destroyed between the listing and the look at it (Qt makes and drops short-lived
# windows while starting); such a window is simply not shown any more.
shown_windows() {
    local id info
    shown=()
    while read -r id; do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        if grep -q "Map State: IsViewable" <<<"$info"; then
            shown+=("$(sed -n 's/^xwininfo: Window id: [^ ]* "\(.*\)"$/\1/p' <<<"$info")")
        fi
    done < <(xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p')
}

expected_shown() {
    [[ ${#shown[@]} -eq 2 && "${shown[0]}" == "Audit Vandrel 2026 névjegy" &&
       "${shown[1]}" == "Kestro26 v1.01" ]]
}

if [[ "${1:-}" == "--inside" ]]; then
    exe=$2
    "$exe" &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
    shown=()
    # A loaded machine can take a while between the main window and the login on top
    # of it, so the windows are looked at until they are the expected two or time runs out.
    for _ in $(seq 1 80); do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "the program ended before its window came up" >&2
            exit 1
        fi
        shown_windows
        if expected_shown; then
            sleep 1   # let an error box that follows the window come up as well
            shown_windows
            printf 'shown: %s\n' "${shown[@]}"
            expected_shown
            exit
        fi
        sleep 0.5
    done
    if ((${#shown[@]})); then
        printf 'shown after 40 seconds: %s\n' "${shown[@]}" >&2
    else
        echo "no window came up within 40 seconds" >&2
    fi
    exit 1
fi

program=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A copy of the program folder and a home of its own, so the run changes neither the
# build's Data nor the user's documents, and meets no running copy of the program.
cp -r "$program" "$work/program"
mkdir -p "$work/home" "$work/tmp"
export HOME="$work/home" TMPDIR="$work/tmp" USER="kestro-check-$$"
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_RUNTIME_DIR
xvfb-run -a bash "$0" --inside "$work/program/kestro26"
