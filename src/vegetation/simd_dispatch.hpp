// Which width the vegetation kernels run at, decided once per process from
// the processor: the one place that chooses an instruction set.
//
// The kernels are written once over the wide types of wide.hpp. Width 1 (plain
// scalar code) is always built and is the reference; SSE2 (four lanes) is the
// baseline of x86-64; AVX2 (eight lanes) is compiled into functions marked
// BRINDORF2_TARGET_AVX2 and chosen at run time. Every lane does the scalar
// code's single-precision operations in the same order: AVX2 brings no fused
// multiply-add (that is a separate extension, never enabled here), so every
// width gives the same bits.

#pragma once

namespace godot {
namespace veg {

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define BRINDORF2_HAVE_AVX2_PATHS 1
#define BRINDORF2_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define BRINDORF2_HAVE_AVX2_PATHS 0
#define BRINDORF2_TARGET_AVX2
#endif

// The baseline vector unit of x86-64 (and of x86 builds that ask for it).
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define BRINDORF2_HAVE_SSE2_PATHS 1
#else
#define BRINDORF2_HAVE_SSE2_PATHS 0
#endif

// Lanes of the kernels.
enum class Width {
	SCALAR = 1,
	SSE2 = 4,
	AVX2 = 8,
};

// The widest the kernels may use: what the processor has, no wider than
// limit_width allows.
Width widest();

// Shorthands: the AVX2 kernels may run / the SSE2 ones may.
inline bool use_avx2() {
	return widest() == Width::AVX2;
}
inline bool use_sse2() {
	return widest() != Width::SCALAR;
}

// Keeps the kernels at p_width or narrower (Width::AVX2: what the processor
// has). Tests and benchmarks run every width on one machine with it.
void limit_width(Width p_width);

} // namespace veg
} // namespace godot
