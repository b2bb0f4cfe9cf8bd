// The noise and density test of GrassCells on the baseline x86-64 vector
// unit: four cells per step, each lane doing the single-precision operations
// of the scalar code in its order. Lattice points are hashed where they are
// needed rather than read from a table.

#include "vegetation/grass_cells.hpp"

#if BRINDORF2_HAVE_SSE2_PATHS

#include <emmintrin.h>

namespace godot {
namespace veg {

namespace {

// The low 32 bits of each lane's product (SSE2 multiplies only pairs of
// lanes into 64 bits).
inline __m128i mul32(__m128i p_a, __m128i p_b) {
	const __m128i even = _mm_mul_epu32(p_a, p_b);
	const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(p_a, 32), _mm_srli_epi64(p_b, 32));
	return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)), _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// p_mask ? p_b : p_a, lane by lane.
inline __m128 blend4(__m128 p_mask, __m128 p_a, __m128 p_b) {
	return _mm_or_ps(_mm_and_ps(p_mask, p_b), _mm_andnot_ps(p_mask, p_a));
}

inline __m128 hash_finish4(__m128i p_h) {
	p_h = _mm_xor_si128(p_h, _mm_srli_epi32(p_h, 13));
	p_h = mul32(p_h, _mm_set1_epi32(int32_t(1274126177u)));
	p_h = _mm_xor_si128(p_h, _mm_srli_epi32(p_h, 16));
	const __m128i low = _mm_and_si128(p_h, _mm_set1_epi32(0xFFFFFF));
	return _mm_mul_ps(_mm_cvtepi32_ps(low), _mm_set1_ps(1.0f / 16777216.0f));
}

// noise_axis on four lanes.
struct Axis4 {
	__m128i index;
	__m128 weight;
};

inline Axis4 noise_axis4(__m128 p_v) {
	const __m128 magnitude = _mm_and_ps(p_v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
	// NaN is not below the limit.
	const __m128 small = _mm_cmplt_ps(magnitude, _mm_set1_ps(8388608.0f));
	// Truncation; out of range and NaN give INT32_MIN, as lattice_index does,
	// and in range it is exact.
	__m128i i = _mm_cvttps_epi32(p_v);
	// Step down where truncation went up, for small magnitudes only.
	const __m128 up = _mm_and_ps(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), p_v), small);
	i = _mm_add_epi32(i, _mm_castps_si128(up));
	const __m128 f = blend4(small, _mm_sub_ps(p_v, p_v), _mm_sub_ps(p_v, _mm_cvtepi32_ps(i)));
	Axis4 a;
	a.index = i;
	a.weight = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(3.0f), _mm_add_ps(f, f)), _mm_mul_ps(f, f));
	return a;
}

// value_noise_blend on four lanes.
inline __m128 value_noise4(const Axis4 &p_x, const Axis4 &p_z, uint32_t p_seed) {
	const __m128i mul_x = _mm_set1_epi32(int32_t(HASH_MUL_X));
	const __m128i mul_z = _mm_set1_epi32(int32_t(HASH_MUL_Z));
	const __m128i s00 = _mm_add_epi32(_mm_add_epi32(mul32(p_x.index, mul_x), mul32(p_z.index, mul_z)),
			_mm_set1_epi32(int32_t(p_seed * HASH_MUL_SEED)));
	const __m128 h00 = hash_finish4(s00);
	const __m128 h10 = hash_finish4(_mm_add_epi32(s00, mul_x));
	const __m128 h01 = hash_finish4(_mm_add_epi32(s00, mul_z));
	const __m128 h11 = hash_finish4(_mm_add_epi32(_mm_add_epi32(s00, mul_x), mul_z));
	// blend_corners: along x first, then along z.
	const __m128 a = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(h10, h00), p_x.weight), h00);
	const __m128 b = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(h11, h01), p_x.weight), h01);
	return _mm_add_ps(_mm_mul_ps(_mm_sub_ps(b, a), p_z.weight), a);
}

} // namespace

void grass_density_sse2(const GrassCellParams &p_params, int32_t p_count, const uint32_t *p_sum, const float *p_x, const float *p_z, int32_t *r_keep) {
	const __m128 patch_scale = _mm_set1_ps(p_params.patch_scale);
	const __m128 density = _mm_set1_ps(p_params.density);
	const __m128 zero = _mm_setzero_ps();
	const __m128 one = _mm_set1_ps(1.0f);
	const __m128 four = _mm_set1_ps(4.0f);
	const __m128i offset_density = _mm_set1_epi32(int32_t(GRASS_STREAM_DENSITY * HASH_MUL_SEED));
	const uint32_t coarse_seed = p_params.seed + GRASS_STREAM_COARSE_NOISE;
	const uint32_t fine_seed = p_params.seed + GRASS_STREAM_FINE_NOISE;
	for (int32_t n = 0; n < p_count; n += 4) {
		const __m128i sum = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_sum + n));
		const __m128 xs = _mm_div_ps(_mm_loadu_ps(p_x + n), patch_scale);
		const __m128 zs = _mm_div_ps(_mm_loadu_ps(p_z + n), patch_scale);
		const __m128 coarse = value_noise4(noise_axis4(xs), noise_axis4(zs), coarse_seed);
		const __m128 fine = value_noise4(noise_axis4(_mm_mul_ps(four, xs)), noise_axis4(_mm_mul_ps(four, zs)), fine_seed);
		__m128 t = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(0.75f), coarse), _mm_mul_ps(_mm_set1_ps(0.25f), fine)), _mm_set1_ps(0.25f)), _mm_set1_ps(1.8f));
		// Clamped to [0, 1] by compare and select; NaN stays NaN.
		t = blend4(_mm_cmplt_ps(t, zero), t, zero);
		t = blend4(_mm_cmpgt_ps(t, one), t, one);
		const __m128 dense = _mm_cmpngt_ps(hash_finish4(_mm_add_epi32(sum, offset_density)), _mm_mul_ps(t, density));
		_mm_storeu_si128(reinterpret_cast<__m128i *>(r_keep + n), _mm_and_si128(_mm_castps_si128(dense), _mm_set1_epi32(1)));
	}
}

} // namespace veg
} // namespace godot

#endif
