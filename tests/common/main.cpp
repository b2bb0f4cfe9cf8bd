// Test main for suites that need the library's classes: loads the library through the host
// loader once, runs the tests, then unloads it as the engine does at shut-down.
#include "host_env.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "vegetation/simd_dispatch.hpp"

int main(int argc, char **argv) {
	testing::InitGoogleTest(&argc, argv);
	// The suite runs a second time with the vector paths off, so the portable
	// code meets the same exact results on this machine.
	const char *portable = std::getenv("BRINDORF2_TEST_PORTABLE");
	if (portable && std::strcmp(portable, "1") == 0) {
		godot::veg::allow_avx2(false);
	}
	testenv::load_library();
	int result = RUN_ALL_TESTS();
	testenv::unload_library();
	return result;
}
