# Sourced by ./scripts/test and ./scripts/stress-tests: the one way to build and run the suite.
# build_tests installs what is missing and builds everything (tests and benchmarks included) with
# warnings as errors and the address and undefined-behaviour sanitizers; in_test_session runs a
# command (ctest) with the tests' environment under a virtual X display and the tests' own bus.

test_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
test_build="$test_root/build-test"

build_tests() {
    "$test_root/scripts/install-deps"
    cmake -S "$test_root" -B "$test_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DQUILLMORE_WERROR=ON -DQUILLMORE_SANITIZE=ON -DQUILLMORE_BUILD_TESTS=ON \
        -DQUILLMORE_BUILD_BENCH=ON
    cmake --build "$test_build" -j"$(nproc)"
}

in_test_session() {
    # Leaks are faults. Process-wide instances are never destroyed but stay reachable (a static
    # pointer holds each), so they are not reported.
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    # Tests never reach the internet: every service address points at nothing unless a test sets
    # it.
    local v
    for v in COINGECKO BINANCE_STREAM BINANCE_API COINBASE_API COINBASE_FEED RATES; do
        export "QUILLMORE_${v}_URL=http://127.0.0.1:9"
    done
    # Each test starts a bus of its own; this one, of the same configuration (no service folders
    # of the machine), is for anything else the run starts. The desktop's bus is never reached.
    (cd "$test_build" && dbus-run-session --config-file="$test_build/tests/test-bus.conf" -- \
        xvfb-run -a -s "-screen 0 1920x1080x24" "$@")
}
