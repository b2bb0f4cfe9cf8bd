// Value noise on eight lanes for the AVX2 loops. Every function does on each
// lane exactly the single-precision operations of its scalar counterpart in
// scatter_random.hpp and lattice_table.hpp, in the same order.

#pragma once

#include "vegetation/simd_dispatch.hpp"

#if BRINDORF2_HAVE_AVX2_PATHS

#include <immintrin.h>

#include <cstdint>

#include "vegetation/lattice_table.hpp"
#include "vegetation/scatter_random.hpp"

namespace godot {
namespace veg {

// hash_finish on eight lanes.
BRINDORF2_TARGET_AVX2 inline __m256 hash_finish8(__m256i p_h) {
	p_h = _mm256_xor_si256(p_h, _mm256_srli_epi32(p_h, 13));
	p_h = _mm256_mullo_epi32(p_h, _mm256_set1_epi32(int32_t(1274126177u)));
	p_h = _mm256_xor_si256(p_h, _mm256_srli_epi32(p_h, 16));
	const __m256i low = _mm256_and_si256(p_h, _mm256_set1_epi32(0xFFFFFF));
	return _mm256_mul_ps(_mm256_cvtepi32_ps(low), _mm256_set1_ps(1.0f / 16777216.0f));
}

// The lanes whose magnitude is below 2^23 (NaN is not), as all-ones masks:
// there noise_axis truncates and steps down.
BRINDORF2_TARGET_AVX2 inline __m256 noise_small8(__m256 p_v) {
	const __m256 magnitude = _mm256_and_ps(p_v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
	return _mm256_cmp_ps(magnitude, _mm256_set1_ps(8388608.0f), _CMP_LT_OQ);
}

// noise_axis on eight lanes.
struct Axis8 {
	__m256i index;
	__m256 weight;
};

BRINDORF2_TARGET_AVX2 inline Axis8 noise_axis8(__m256 p_v) {
	const __m256 small = noise_small8(p_v);
	// Truncation; out of range and NaN give INT32_MIN, as lattice_index does,
	// and in range it is exact.
	__m256i i = _mm256_cvttps_epi32(p_v);
	// Step down where truncation went up, for small magnitudes only.
	const __m256 up = _mm256_and_ps(_mm256_cmp_ps(_mm256_cvtepi32_ps(i), p_v, _CMP_GT_OQ), small);
	i = _mm256_add_epi32(i, _mm256_castps_si256(up));
	const __m256 f_small = _mm256_sub_ps(p_v, _mm256_cvtepi32_ps(i));
	const __m256 f_large = _mm256_sub_ps(p_v, p_v);
	const __m256 f = _mm256_blendv_ps(f_large, f_small, small);
	Axis8 a;
	a.index = i;
	a.weight = _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_add_ps(f, f)), _mm256_mul_ps(f, f));
	return a;
}

// blend_corners on eight lanes: along x first, then along z.
BRINDORF2_TARGET_AVX2 inline __m256 blend_corners8(__m256 p_h00, __m256 p_h10, __m256 p_h01, __m256 p_h11, __m256 p_wx, __m256 p_wz) {
	const __m256 a = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(p_h10, p_h00), p_wx), p_h00);
	const __m256 b = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(p_h11, p_h01), p_wx), p_h01);
	return _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(b, a), p_wz), a);
}

// value_noise_blend on eight lanes: the corners are hashed.
BRINDORF2_TARGET_AVX2 inline __m256 value_noise8(const Axis8 &p_x, const Axis8 &p_z, uint32_t p_seed) {
	const __m256i s00 = _mm256_add_epi32(
			_mm256_add_epi32(_mm256_mullo_epi32(p_x.index, _mm256_set1_epi32(int32_t(HASH_MUL_X))),
					_mm256_mullo_epi32(p_z.index, _mm256_set1_epi32(int32_t(HASH_MUL_Z)))),
			_mm256_set1_epi32(int32_t(p_seed * HASH_MUL_SEED)));
	const __m256i mul_x = _mm256_set1_epi32(int32_t(HASH_MUL_X));
	const __m256i mul_z = _mm256_set1_epi32(int32_t(HASH_MUL_Z));
	return blend_corners8(hash_finish8(s00), hash_finish8(_mm256_add_epi32(s00, mul_x)), hash_finish8(_mm256_add_epi32(s00, mul_z)),
			hash_finish8(_mm256_add_epi32(_mm256_add_epi32(s00, mul_x), mul_z)), p_x.weight, p_z.weight);
}

// Where LatticeTable::sample would read its table: the lanes whose cell lies
// inside p_table, as all-ones masks, with the offset of each cell's first
// corner in r_offset.
BRINDORF2_TARGET_AVX2 inline __m256 table_cells8(const LatticeTable &p_table, const Axis8 &p_x, const Axis8 &p_z, __m256i &r_offset) {
	// Unsigned comparison, as the scalar bounds test.
	const __m256i ci = _mm256_sub_epi32(p_x.index, _mm256_set1_epi32(p_table.first_x()));
	const __m256i cj = _mm256_sub_epi32(p_z.index, _mm256_set1_epi32(p_table.first_z()));
	const __m256i in_i = _mm256_cmpeq_epi32(_mm256_min_epu32(ci, _mm256_set1_epi32(int32_t(p_table.cells_along_x() - 1u))), ci);
	const __m256i in_j = _mm256_cmpeq_epi32(_mm256_min_epu32(cj, _mm256_set1_epi32(int32_t(p_table.cells_along_z() - 1u))), cj);
	r_offset = _mm256_add_epi32(_mm256_mullo_epi32(cj, _mm256_set1_epi32(int32_t(p_table.cells_along_x() + 1u))), ci);
	return _mm256_castsi256_ps(_mm256_and_si256(in_i, in_j));
}

// LatticeTable::sample on the lanes of p_take, from the offsets that
// table_cells8 gave; the other lanes read nothing and give 0.
BRINDORF2_TARGET_AVX2 inline __m256 table_sample8(const LatticeTable &p_table, __m256i p_offset, __m256 p_take, const Axis8 &p_x, const Axis8 &p_z) {
	const int32_t row = int32_t(p_table.cells_along_x() + 1u);
	const float *v = p_table.data();
	const __m256 zero = _mm256_setzero_ps();
	const __m256 h00 = _mm256_mask_i32gather_ps(zero, v, p_offset, p_take, 4);
	const __m256 h10 = _mm256_mask_i32gather_ps(zero, v + 1, p_offset, p_take, 4);
	const __m256 h01 = _mm256_mask_i32gather_ps(zero, v + row, p_offset, p_take, 4);
	const __m256 h11 = _mm256_mask_i32gather_ps(zero, v + row + 1, p_offset, p_take, 4);
	return blend_corners8(h00, h10, h01, h11, p_x.weight, p_z.weight);
}

} // namespace veg
} // namespace godot

#endif
