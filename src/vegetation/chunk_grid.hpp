// Square chunks of the ground, as VegBuilder and TrunkField file plants into
// them: the index of a coordinate's chunk and a key that orders chunks.

#pragma once

#include <cstdint>

#include "vegetation/wide.hpp"

namespace godot {
namespace veg {

// floor(p_num / p_den) as a 32-bit chunk index per lane, with the lanes
// where that exists: the quotient is a number whose floor lies inside the
// 32-bit range (elsewhere converting it would be undefined, and the index is
// meaningless).
template <class F>
BRINDORF2_WIDE MaskOf<F> chunk_index(F p_num, F p_den, IntOf<F> &r_index) {
	const F q = floor(p_num / p_den);
	r_index = trunc_int(q);
	return cmp_ge(q, F::splat(-2147483648.0f)) & cmp_lt(q, F::splat(2147483648.0f));
}

// The scalar form: false where the index does not exist.
inline bool chunk_index(float p_num, float p_den, int32_t &r_index) {
	I1 index;
	const bool ok = mask_bits(chunk_index(F1{ p_num }, F1{ p_den }, index)) != 0;
	r_index = int32_t(index.v);
	return ok;
}

// Orders keys by kx, then kz, both as signed integers.
inline int64_t chunk_key(int32_t p_kx, int32_t p_kz) {
	return int64_t(p_kx) * INT64_C(4294967296) + (int64_t(p_kz) + INT64_C(2147483648));
}

} // namespace veg
} // namespace godot
