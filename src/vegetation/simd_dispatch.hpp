// Which vector instruction set the hot vegetation loops may use, decided once
// per process from the processor.
//
// The portable code is always built and is the reference. A loop may also be
// compiled a second time for AVX2 (with BRINDORF2_TARGET_AVX2 on its function)
// and chosen at run time with use_avx2(). Every lane of a vector path must do
// exactly the single-precision operations of the portable code, in the same
// order: AVX2 brings no fused multiply-add (that is a separate extension,
// never enabled here), so the results are the same bits.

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

// True when the AVX2 paths may run: the processor has AVX2 and they have not
// been switched off with allow_avx2(false).
bool use_avx2();

// Switches the AVX2 paths off (false) or back to what the processor has
// (true). Tests use it to run the portable paths on a machine with AVX2.
void allow_avx2(bool p_allow);

} // namespace veg
} // namespace godot
