#!/usr/bin/env bash
# Builds the library and runs the whole test suite twice: a normal build, then a build with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc 2>/dev/null || echo 2)

echo "== build (RelWithDebInfo)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRINDORF2_BENCH=OFF >/dev/null
cmake --build build -j "$jobs"

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDORF2_SANITIZE=ON -DBRINDORF2_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"

echo "== tests (sanitizers)"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest -j "$jobs" --output-on-failure --timeout 600)

# Fuzz smoke: every fuzz target for a few seconds (FUZZ_SECONDS, default 5; 0 skips), where clang
# with libFuzzer is present or can be installed. Runs before the final test run so the log still
# ends with its summary.
fuzz_seconds=${FUZZ_SECONDS:-5}
if [ "$fuzz_seconds" -gt 0 ]; then
	if bash scripts/fuzz.sh --check >/dev/null 2>&1; then
		echo "== fuzz smoke (${fuzz_seconds} s per target)"
		FUZZ_JOBS=4 bash scripts/fuzz.sh "$fuzz_seconds"
	else
		echo "== fuzz smoke skipped: clang with libFuzzer is neither installed nor installable"
	fi
fi

# Engine build: src/ against the real godot-cpp beside the clone (../shared), for Linux and for
# Windows, installed into a scratch project and checked; skipped with a note where ../shared is absent.
echo "== engine build (godot-cpp, Linux and Windows)"
bash scripts/engine_check.sh

echo "== tests"
cd build
ctest -j "$jobs" --output-on-failure --timeout 600
