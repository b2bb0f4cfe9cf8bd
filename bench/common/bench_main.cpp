// Shared main of the benchmark programs: runs the benchmarks, then closes the library as the
// engine does at shut-down.
#include "host_env.hpp"

#include <benchmark/benchmark.h>

int main(int argc, char **argv) {
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	testenv::unload_library();
	return 0;
}
