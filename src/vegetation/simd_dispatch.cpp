/*
 * Chooses the lanes the kernels run at: the processor's widest supported width, probed once,
 * capped by a process-wide limit that limit_width can change at any time.
 */
#include "vegetation/simd_dispatch.hpp"

#include <atomic>

namespace godot {
namespace veg {

namespace {

Width processor_width() {
#if BRINDORF2_HAVE_AVX2_PATHS
	__builtin_cpu_init();
	if (__builtin_cpu_supports("avx2")) {
		return Width::AVX2;
	}
#endif
	return BRINDORF2_HAVE_SSE2_PATHS ? Width::SSE2 : Width::SCALAR;
}

std::atomic<int> width_limit{ int(Width::AVX2) };

} // namespace

Width widest() {
	static const Width processor = processor_width();
	const int limit = width_limit.load(std::memory_order_relaxed);
	// The enum values are lane counts, so comparing them picks the narrower: an SSE2 processor (4)
	// under the default AVX2 limit (8) gives SSE2.
	return int(processor) < limit ? processor : Width(limit);
}

void limit_width(Width p_width) {
	width_limit.store(int(p_width), std::memory_order_relaxed);
}

} // namespace veg
} // namespace godot
