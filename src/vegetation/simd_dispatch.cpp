#include "vegetation/simd_dispatch.hpp"

#include <atomic>

namespace godot {
namespace veg {

namespace {

bool processor_has_avx2() {
#if BRINDORF2_HAVE_AVX2_PATHS
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx2");
#else
	return false;
#endif
}

std::atomic<bool> avx2_allowed{ true };

} // namespace

bool use_avx2() {
	static const bool has_avx2 = processor_has_avx2();
	return has_avx2 && avx2_allowed.load(std::memory_order_relaxed);
}

void allow_avx2(bool p_allow) {
	avx2_allowed.store(p_allow, std::memory_order_relaxed);
}

} // namespace veg
} // namespace godot
