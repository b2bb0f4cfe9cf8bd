// Test main for suites that need the library's classes: loads the library through the host
// loader once, runs the tests, then unloads it as the engine does at shut-down.
#include "host_env.hpp"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
	testing::InitGoogleTest(&argc, argv);
	// The vegetation suites run once per kernel width (BRINDORF2_TEST_WIDTH), so every width
	// meets the same exact results on this machine.
	godot::veg::limit_width(testenv::suite_width());
	testenv::load_library();
	int result = RUN_ALL_TESTS();
	testenv::unload_library();
	return result;
}
