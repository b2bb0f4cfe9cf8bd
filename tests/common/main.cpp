// Test main for suites that need the library's classes: loads the library through the host
// loader once, runs the tests, then unloads it as the engine does at shut-down.
#include "host_env.hpp"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
	testing::InitGoogleTest(&argc, argv);
	testenv::load_library();
	int result = RUN_ALL_TESTS();
	testenv::unload_library();
	return result;
}
