// The math value types are header-only and need no engine, so this suite has its own main
// and does not load the extension.
#include <gtest/gtest.h>

int main(int argc, char **argv) {
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
