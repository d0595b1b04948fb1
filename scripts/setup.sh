#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need. Quiet and quick when all is there.
# Usage: scripts/setup.sh [--tests | --bench]   (--bench: the tests' packages and the peers
# the benchmarks compare with)
set -euo pipefail

RUNTIME_PKGS=(cmake ninja-build g++ qt6-base-dev libcurl4-openssl-dev
    libxlsxwriter-dev libfreexl-dev zlib1g-dev libjpeg-dev 7zip qpdf qt6-translations-l10n)
TEST_PKGS=(libgtest-dev python3-pyftpdlib python3-dbfread python3-openpyxl python3-dbf
    poppler-utils xvfb xauth x11-utils python3-xlwt libxml2-utils libshp-dev)
BENCH_PKGS=(libreoffice-calc-nogui)

want=("${RUNTIME_PKGS[@]}")
if [[ "${1:-}" == "--tests" || "${1:-}" == "--bench" ]]; then
    want+=("${TEST_PKGS[@]}")
fi
if [[ "${1:-}" == "--bench" ]]; then
    want+=("${BENCH_PKGS[@]}")
fi

missing=()
for p in "${want[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Telepítés: ${missing[*]}"
    SUDO=""
    if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
