// The ground map's pixels, a row at a time: the noise's last blend, the biome
// weight and the ground colour, written once over the wide types. The
// portable pixel loop of VegScatter::render_map is the width-1 instance; the
// vector widths run ground_row.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vegetation/ground_colour.hpp"
#include "vegetation/wide.hpp"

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

// The ground noise and the biome weight of the pixels from column p_j on.
template <class F>
BRINDORF2_WIDE void noise_and_biome(const GroundRow &p_in, size_t p_j, F &r_noise, F &r_biome) {
	const F p = F::load(p_in.coarse_d + p_j) * F::splat(p_in.coarse_wz) + F::load(p_in.coarse_a + p_j);
	const F q = F::load(p_in.fine_d + p_j) * F::splat(p_in.fine_wz) + F::load(p_in.fine_a + p_j);
	r_noise = ground_noise(p, q);
	r_biome = F::splat(0.0f);
	if (!p_in.ring_a) {
		return;
	}
	const F d2 = F::load(p_in.dx2 + p_j) + F::splat(p_in.dz2);
	// !(d2 >= far_d2), true for NaN too; +0 where far.
	const MaskOf<F> near = cmp_not_ge(d2, F::splat(p_in.far_d2));
	if (mask_bits(near) != 0) {
		const F n = F::load(p_in.ring_d + p_j) * F::splat(p_in.ring_wz) + F::load(p_in.ring_a + p_j);
		r_biome = keep(biome_weight_from(n, sqrt(d2), p_in.r_in, p_in.r_out), near);
	}
}

#if BRINDORF2_HAVE_SSE2_PATHS
// Four pixels' bytes to RGB.
inline void store_rgb(uint8_t *r_out, I4 p_r, I4 p_g, I4 p_b) {
	alignas(16) int32_t r[4], g[4], b[4];
	store(r, p_r);
	store(g, p_g);
	store(b, p_b);
	for (int k = 0; k < 4; k++) {
		r_out[3 * k] = uint8_t(r[k]);
		r_out[3 * k + 1] = uint8_t(g[k]);
		r_out[3 * k + 2] = uint8_t(b[k]);
	}
}
#endif

#if BRINDORF2_HAVE_AVX2_PATHS
// Eight pixels' bytes to RGB: each lane's bytes become R, G, B, 0; then the
// four pixels of each half are packed into its low twelve bytes.
BRINDORF2_TARGET_AVX2 inline void store_rgb(uint8_t *r_out, I8 p_r, I8 p_g, I8 p_b) {
	// Bytes 0-2, 4-6, 8-10 and 12-14 of each half.
	const __m256i pack_rgb = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
			0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
	const __m256i rgb0 = _mm256_or_si256(_mm256_or_si256(p_r.v, _mm256_slli_epi32(p_g.v, 8)), _mm256_slli_epi32(p_b.v, 16));
	const __m256i packed = _mm256_shuffle_epi8(rgb0, pack_rgb);
	// Sixteen bytes for pixels 0-3 (the last four are overwritten next),
	// then exactly twelve for pixels 4-7.
	_mm_storeu_si128((__m128i *)r_out, _mm256_castsi256_si128(packed));
	const __m128i high = _mm256_extracti128_si256(packed, 1);
	_mm_storel_epi64((__m128i *)(r_out + 12), high);
	const int32_t last4 = _mm_extract_epi32(high, 2);
	std::memcpy(r_out + 20, &last4, 4);
}
#endif

// Writes the RGB bytes of the row's pixels from the first on, a whole vector
// at a time, and returns how many it wrote (the rest is left to the portable
// loop).
template <class F>
BRINDORF2_WIDE size_t ground_row(const GroundRow &p_in, size_t p_width, uint8_t *r_rgb) {
	size_t j = 0;
	for (; j + F::WIDTH <= p_width; j += F::WIDTH) {
		F noise, biome;
		noise_and_biome(p_in, j, noise, biome);
		IntOf<F> r, g, b;
		ground_colour(noise, biome, r, g, b);
		store_rgb(r_rgb + j * 3, r, g, b);
	}
	return j;
}

} // namespace map
} // namespace veg
} // namespace godot
