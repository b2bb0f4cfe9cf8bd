#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) in build-fuzz
# and runs each one for the given number of seconds (default 60) from its seed corpus in
# fuzz/corpus/<name>/. The committed corpus is copied to a scratch directory first, so a run never
# changes it. Prints executions and coverage per target; exits non-zero when a target fails.
#
#   bash scripts/fuzz.sh [seconds] [target...]      e.g. bash scripts/fuzz.sh 600 canopy_shadow
#   bash scripts/fuzz.sh --check                    exit 0 when fuzzing can run here
#
# Environment: FUZZ_JOBS (targets run at once, default 2), FUZZ_OUT (scratch directory,
# default build-fuzz/runs).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true

# clang with libFuzzer's runtime, installed only when fuzzing is asked for.
have_libfuzzer() {
	command -v clang++ >/dev/null 2>&1 || return 1
	local dir
	dir=$(clang++ -print-resource-dir 2>/dev/null) || return 1
	ls "$dir"/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 || ls "$dir"/lib/*/libclang_rt.fuzzer*.a >/dev/null 2>&1
}
installable() {
	command -v apt-get >/dev/null 2>&1 || return 1
	apt-cache show clang >/dev/null 2>&1 || return 1
	apt-cache show libclang-rt-14-dev >/dev/null 2>&1 || apt-cache show libclang-rt-dev >/dev/null 2>&1
}
# --check: exit 0 when fuzzing can run here (clang with libFuzzer present or installable).
if [ "$seconds" = "--check" ]; then
	have_libfuzzer || installable
	exit $?
fi

if ! have_libfuzzer; then
	bash scripts/setup.sh
	echo "fuzz: installing clang and libFuzzer"
	SUDO=""
	[ "$(id -u)" -ne 0 ] && SUDO="sudo"
	export DEBIAN_FRONTEND=noninteractive
	$SUDO apt-get update -q
	$SUDO apt-get install -y -q --no-install-recommends clang libclang-rt-14-dev \
		|| $SUDO apt-get install -y -q --no-install-recommends clang libclang-rt-dev
	have_libfuzzer || { echo "fuzz: clang with libFuzzer is not available" >&2; exit 1; }
else
	bash scripts/setup.sh
fi

jobs=${FUZZ_JOBS:-2}
echo "== build (libFuzzer + AddressSanitizer + UndefinedBehaviorSanitizer)"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DBRINDORF2_FUZZ=ON -DBRINDORF2_BENCH=OFF >/dev/null
cmake --build build-fuzz -j 4 --target fuzz_targets

if [ $# -gt 0 ]; then
	targets=("$@")
else
	targets=()
	for f in fuzz/fuzz_*.cpp; do
		n=$(basename "$f" .cpp)
		targets+=("${n#fuzz_}")
	done
fi

out=${FUZZ_OUT:-build-fuzz/runs}
rm -rf "$out"
mkdir -p "$out"

run_one() {
	local name=$1
	local dir="$out/$name"
	mkdir -p "$dir/corpus" "$dir/artifacts"
	if [ -d "fuzz/corpus/$name" ]; then
		cp -r "fuzz/corpus/$name/." "$dir/corpus/"
	fi
	# Errors the library prints are expected here; the sanitizers and the targets' own checks
	# decide what fails. Each input must finish well within the timeout.
	ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		"build-fuzz/fuzz_$name" "$dir/corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
		-max_len=4096 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" >"$dir/log.txt" 2>&1
	echo $? >"$dir/rc"
}

pids=()
for name in "${targets[@]}"; do
	[ -x "build-fuzz/fuzz_$name" ] || { echo "fuzz: no target fuzz_$name" >&2; exit 1; }
	while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
		sleep 1
	done
	echo "== fuzz_$name (${seconds} s)"
	run_one "$name" &
	pids+=($!)
done
wait

failed=0
printf '%-20s %12s %8s %8s %8s  %s\n' target executions exec/s cov ft result
for name in "${targets[@]}"; do
	dir="$out/$name"
	log="$dir/log.txt"
	rc=$(cat "$dir/rc" 2>/dev/null || echo 1)
	runs=$(grep -oP 'stat::number_of_executed_units:\s*\K[0-9]+' "$log" | tail -1 || true)
	speed=$(grep -oP 'stat::average_exec_per_sec:\s*\K[0-9]+' "$log" | tail -1 || true)
	cov=$(grep -oP '\bcov: \K[0-9]+' "$log" | tail -1 || true)
	ft=$(grep -oP '\bft: \K[0-9]+' "$log" | tail -1 || true)
	if [ "$rc" -eq 0 ]; then
		result=ok
	else
		result="FAILED (see $log; input in $dir/artifacts/)"
		failed=1
	fi
	printf '%-20s %12s %8s %8s %8s  %s\n' "$name" "${runs:--}" "${speed:--}" "${cov:--}" "${ft:--}" "$result"
done
if [ "$failed" -ne 0 ]; then
	for name in "${targets[@]}"; do
		if [ "$(cat "$out/$name/rc" 2>/dev/null || echo 1)" -ne 0 ]; then
			echo "---- fuzz_$name"
			grep -m1 -A25 -E 'ERROR|runtime error|deadly signal|timeout|out-of-memory' "$out/$name/log.txt" || tail -30 "$out/$name/log.txt"
		fi
	done
	exit 1
fi
