#!/usr/bin/env bash
# Builds everything with AddressSanitizer + UndefinedBehaviorSanitizer in its own folder
# (build-asan, or BUILD_DIR) and runs every test under them. A finding fails its test.
# Leak reports are off: Qt and fontconfig keep caches until exit, which is not ours to fix.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-asan}
# Set before the build too: the test lists are read by running the test programs.
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
# AddressSanitizer's frames are several times larger than plain ones: the formula tests'
# longest allowed chains (a few thousand terms, evaluated recursively) need more than the
# default 8 MiB stack here, though not in the program itself.
ulimit -s 65536 2>/dev/null || true
launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTRO_SANITIZE=ON \
    -DKESTRO_BUILD_TESTS=ON -DKESTRO_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}"
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "${JOBS:-$(nproc)}" --timeout 900 \
    --no-tests=error "$@"
