// AVX2 kernel of the scatter's ground map: the ground colour of eight pixels
// at a time.
//
// Every lane does the single-precision operations of the portable pixel loop
// in VegScatter::render_map (the noise's last blend, the biome weight and
// ground_colour_channels), in the same order, so the bytes are the same. Only
// veg_scatter.cpp includes this file, and only where
// BRINDORF2_HAVE_AVX2_PATHS is set.

#pragma once

#include "vegetation/simd_dispatch.hpp"

#if BRINDORF2_HAVE_AVX2_PATHS

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace godot {
namespace veg {
namespace map {

// One row of pixels. Each noise is b_minus_a[j] * wz + a[j] (see
// NoiseGridRows). ring_a is null when every pixel of the row lies at
// dx2[j] + dz2 >= far_d2, where the biome weight is 0 without its noise.
struct GroundRow {
	const float *coarse_a;
	const float *coarse_d;
	float coarse_wz;
	const float *fine_a;
	const float *fine_d;
	float fine_wz;
	const float *ring_a;
	const float *ring_d;
	float ring_wz;
	const float *dx2;
	float dz2;
	float far_d2;
	float r_in;
	float r_out;
};

// channel_byte on eight lanes: the clamps as the same masks, then
// trunc(v * 255).
BRINDORF2_TARGET_AVX2 inline __m256i channel_bytes8(__m256 p_v) {
	const __m256 one = _mm256_set1_ps(1.0f);
	const __m256 positive = _mm256_and_ps(p_v, _mm256_cmp_ps(p_v, _mm256_setzero_ps(), _CMP_GT_OQ));
	const __m256 below_one = _mm256_cmp_ps(positive, one, _CMP_LT_OQ);
	const __m256 clamped = _mm256_or_ps(_mm256_and_ps(positive, below_one), _mm256_andnot_ps(below_one, one));
	return _mm256_cvttps_epi32(_mm256_mul_ps(clamped, _mm256_set1_ps(255.0f)));
}

// Writes the RGB bytes of the row's pixels from the first on, eight at a
// time, and returns how many it wrote (a multiple of 8, the rest is left to
// the portable loop).
BRINDORF2_TARGET_AVX2 inline size_t ground_row(const GroundRow &p_in, size_t p_width, uint8_t *r_rgb) {
	const __m256 coarse_wz = _mm256_set1_ps(p_in.coarse_wz);
	const __m256 fine_wz = _mm256_set1_ps(p_in.fine_wz);
	const __m256 ring_wz = _mm256_set1_ps(p_in.ring_wz);
	const __m256 dz2 = _mm256_set1_ps(p_in.dz2);
	const __m256 far_d2 = _mm256_set1_ps(p_in.far_d2);
	const float w_scalar = p_in.r_out - p_in.r_in;
	const __m256 w = _mm256_set1_ps(w_scalar);
	const __m256 w_div = _mm256_set1_ps(w_scalar < 1.0f ? 1.0f : w_scalar);
	const __m256 r_in = _mm256_set1_ps(p_in.r_in);
	const __m256 zero = _mm256_setzero_ps();
	const __m256 one = _mm256_set1_ps(1.0f);
	// Bytes 0-2, 4-6, 8-10 and 12-14 of each half: the R, G and B of its
	// four pixels, packed into twelve bytes.
	const __m256i pack_rgb = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
			0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);

	size_t j = 0;
	for (; j + 8 <= p_width; j += 8) {
		const __m256 p = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(p_in.coarse_d + j), coarse_wz), _mm256_loadu_ps(p_in.coarse_a + j));
		const __m256 q = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(p_in.fine_d + j), fine_wz), _mm256_loadu_ps(p_in.fine_a + j));
		const __m256 noise = _mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.6f), p), _mm256_mul_ps(_mm256_set1_ps(0.4f), q));

		__m256 biome = zero;
		if (p_in.ring_a) {
			const __m256 d2 = _mm256_add_ps(_mm256_loadu_ps(p_in.dx2 + j), dz2);
			// !(d2 >= far_d2), true for NaN too.
			const __m256 near = _mm256_cmp_ps(d2, far_d2, _CMP_NGE_UQ);
			if (_mm256_movemask_ps(near) != 0) {
				const __m256 n = _mm256_add_ps(_mm256_mul_ps(_mm256_loadu_ps(p_in.ring_d + j), ring_wz), _mm256_loadu_ps(p_in.ring_a + j));
				// VegScatter::_biome_weight_from(n, sqrt(d2)).
				__m256 t = _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(n, _mm256_set1_ps(0.5f)), _mm256_set1_ps(0.7f)), w), _mm256_sqrt_ps(d2)), r_in);
				t = _mm256_div_ps(t, w_div);
				t = _mm256_blendv_ps(t, zero, _mm256_cmp_ps(t, zero, _CMP_LT_OQ));
				t = _mm256_blendv_ps(t, one, _mm256_cmp_ps(t, one, _CMP_GT_OQ));
				const __m256 weight = _mm256_sub_ps(one, _mm256_mul_ps(_mm256_mul_ps(t, t), _mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_add_ps(t, t))));
				biome = _mm256_and_ps(weight, near); // +0 where far
			}
		}

		// ground_colour_channels(noise, biome).
		const __m256 r0 = _mm256_sub_ps(_mm256_set1_ps(0.78f), _mm256_mul_ps(_mm256_set1_ps(0.1f), noise));
		const __m256 g0 = _mm256_sub_ps(_mm256_set1_ps(0.66f), _mm256_mul_ps(_mm256_set1_ps(0.1f), noise));
		const __m256 b0 = _mm256_sub_ps(_mm256_set1_ps(0.47f), _mm256_mul_ps(noise, _mm256_set1_ps(0.08f)));
		const __m256 six_tenths = _mm256_set1_ps(0.6f);
		const __m256 r = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(0.42f), r0), biome), six_tenths), r0);
		const __m256 g = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(0.5f), g0), biome), six_tenths), g0);
		const __m256 b = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(0.28f), b0), biome), six_tenths), b0);

		// Each lane's bytes are R, G, B, 0; then the four pixels of each half
		// packed into its low twelve bytes.
		const __m256i rgb0 = _mm256_or_si256(_mm256_or_si256(channel_bytes8(r), _mm256_slli_epi32(channel_bytes8(g), 8)), _mm256_slli_epi32(channel_bytes8(b), 16));
		const __m256i packed = _mm256_shuffle_epi8(rgb0, pack_rgb);
		uint8_t *out = r_rgb + j * 3;
		// Sixteen bytes for pixels 0-3 (the last four are overwritten next),
		// then exactly twelve for pixels 4-7.
		_mm_storeu_si128((__m128i *)out, _mm256_castsi256_si128(packed));
		const __m128i high = _mm256_extracti128_si256(packed, 1);
		_mm_storel_epi64((__m128i *)(out + 12), high);
		const int32_t last4 = _mm_extract_epi32(high, 2);
		std::memcpy(out + 20, &last4, 4);
	}
	return j;
}

} // namespace map
} // namespace veg
} // namespace godot

#endif // BRINDORF2_HAVE_AVX2_PATHS
