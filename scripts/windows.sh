# The Windows build, sourced by ./test after scripts/common.sh: cross-compiles build-windows/
# with cmake/mingw-w64.cmake, runs its unit tests under wine, then runs the whole-run tests of
# build/ again through the Windows runner (build-windows/bin/run-headless.exe).

WINDOWS_PACKAGES=(wine wine64 g++-mingw-w64-x86-64 googletest xvfb xdotool)
WINDOWS_BUILD="$ROOT/build-windows"

# The README's Windows build: Release programs without debug information.
windows_build() {
    install_missing "${WINDOWS_PACKAGES[@]}"
    build_tree "$WINDOWS_BUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake"
}

# wine_start BUILD_DIR: a wine prefix of the build's own, its server started once and kept
# (persistent, all output detached), so that no test waits for a server to start or holds
# CTest's output open through one. Drive T: holds a link "p" to the temporary folder, which
# gives temporary names of the same length on both sides (tests/fixtures_posix.cpp).
wine_start() {
    export WINEPREFIX="$(cd "$1" && pwd)/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >/dev/null 2>&1 || true
    wineboot -i </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    mkdir -p "$WINEPREFIX/drive-t"
    ln -sfn "${TMPDIR:-/tmp}" "$WINEPREFIX/drive-t/p"
    ln -sfn ../drive-t "$WINEPREFIX/dosdevices/t:"
}

wine_stop() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k </dev/null >/dev/null 2>&1 || true
}

windows_tests() {
    local jobs="$1" start=$SECONDS
    windows_build
    wine_start "$WINDOWS_BUILD"
    trap wine_stop EXIT
    (cd "$WINDOWS_BUILD" && ctest --output-on-failure -j "$jobs")
    # The Windows runner itself, against the Linux one: the same report, byte for byte.
    cmp <("$ROOT/build/bin/run-headless" Klangschaufel) <(wine "$WINDOWS_BUILD/bin/run-headless.exe" Klangschaufel)
    (cd "$ROOT/build" && DUVER_WINDOWS_RUNNER="$WINDOWS_BUILD/bin/run-headless.exe" \
        ctest --output-on-failure -j "$jobs" -L run)
    wine_stop
    trap - EXIT
    echo "Windows build and tests: $((SECONDS - start)) s"
}
