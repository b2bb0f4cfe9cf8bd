// GrassCells::run for processors with AVX2: eight cells per step, each lane
// doing the single-precision operations of the portable code in its order.

#include "vegetation/grass_cells.hpp"

#if BRINDORF2_HAVE_AVX2_PATHS

#include <immintrin.h>

#include "vegetation/noise_avx2.hpp"

namespace godot {
namespace veg {

namespace {

// Lane indices of the set bits of every 8-bit mask, lowest first: the
// permutation that packs the kept lanes of a vector to its front.
struct PackTable {
	uint8_t lanes[256][8];
	int32_t count[256];

	constexpr PackTable() :
			lanes(), count() {
		for (int m = 0; m < 256; m++) {
			int n = 0;
			for (int b = 0; b < 8; b++) {
				if (m & (1 << b)) {
					lanes[m][n++] = uint8_t(b);
				}
			}
			count[m] = n;
			for (; n < 8; n++) {
				lanes[m][n] = 0;
			}
		}
	}
};

constexpr PackTable PACK_TABLE;

// Packs the lanes of p_mask to the front and stores all eight at r_*: the
// arrays have room for a whole vector past the run. Returns how many were kept.
BRINDORF2_TARGET_AVX2 inline int32_t pack_store(int p_mask, __m256i p_sum, __m256 p_x, __m256 p_z, uint32_t *r_sum, float *r_x, float *r_z) {
	const __m256i order = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(PACK_TABLE.lanes[p_mask])));
	_mm256_storeu_si256(reinterpret_cast<__m256i *>(r_sum), _mm256_permutevar8x32_epi32(p_sum, order));
	_mm256_storeu_ps(r_x, _mm256_permutevar8x32_ps(p_x, order));
	_mm256_storeu_ps(r_z, _mm256_permutevar8x32_ps(p_z, order));
	return PACK_TABLE.count[p_mask];
}

// The mask of the first p_left lanes (all eight from 8 on).
inline int lanes_below(int32_t p_left) {
	return p_left < 8 ? (1 << p_left) - 1 : 0xFF;
}

} // namespace

BRINDORF2_TARGET_AVX2 int32_t grass_cells_avx2(const GrassCellParams &p_params, int32_t p_i, int32_t p_rows, int32_t p_k0, int32_t p_count, uint32_t *r_sum, float *r_x, float *r_z) {
	const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
	const __m256 cell = _mm256_set1_ps(p_params.cell);
	const __m256 center_x = _mm256_set1_ps(p_params.center_x);
	const __m256 center_z = _mm256_set1_ps(p_params.center_z);
	const __m256 radius_sq = _mm256_set1_ps(p_params.radius_sq);
	const __m256i offset_x = _mm256_set1_epi32(int32_t(GRASS_STREAM_X * HASH_MUL_SEED));
	const __m256i offset_z = _mm256_set1_epi32(int32_t(GRASS_STREAM_Z * HASH_MUL_SEED));

	// Position and radius test of every cell, the kept ones packed to the
	// front in visiting order. Indices wrap like the scalar uint32_t sums;
	// lanes past a row are worked out and then dropped.
	int32_t inside = 0;
	for (int32_t row = 0; row < p_rows; row++) {
		const int32_t i = p_i + row;
		const uint32_t row_sum = uint32_t(i) * HASH_MUL_X + p_params.seed * HASH_MUL_SEED;
		const __m256 fi = _mm256_set1_ps(float(i));
		for (int32_t n = 0; n < p_count; n += 8) {
			const __m256i k = _mm256_add_epi32(_mm256_set1_epi32(int32_t(uint32_t(p_k0) + uint32_t(n))), lane);
			const __m256i sum = _mm256_add_epi32(_mm256_set1_epi32(int32_t(row_sum)), _mm256_mullo_epi32(k, _mm256_set1_epi32(int32_t(HASH_MUL_Z))));
			const __m256 x = _mm256_mul_ps(_mm256_add_ps(fi, hash_finish8(_mm256_add_epi32(sum, offset_x))), cell);
			const __m256 z = _mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(k), hash_finish8(_mm256_add_epi32(sum, offset_z))), cell);
			const __m256 dx = _mm256_sub_ps(x, center_x);
			const __m256 dz = _mm256_sub_ps(z, center_z);
			const __m256 d = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dz, dz));
			const int mask = _mm256_movemask_ps(_mm256_cmp_ps(d, radius_sq, _CMP_NGT_UQ)) & lanes_below(p_count - n);
			inside += pack_store(mask, sum, x, z, r_sum + inside, r_x + inside, r_z + inside);
		}
	}

	// Patch noise and density test on the cells inside, eight at a time,
	// packed again in place: a vector is read before anything is stored over
	// it, and stores never reach past it.
	const __m256 patch_scale = _mm256_set1_ps(p_params.patch_scale);
	const __m256 density = _mm256_set1_ps(p_params.density);
	const __m256 zero = _mm256_setzero_ps();
	const __m256 one = _mm256_set1_ps(1.0f);
	const __m256 four = _mm256_set1_ps(4.0f);
	const __m256i offset_density = _mm256_set1_epi32(int32_t(GRASS_STREAM_DENSITY * HASH_MUL_SEED));
	const uint32_t coarse_seed = p_params.seed + GRASS_STREAM_COARSE_NOISE;
	const uint32_t fine_seed = p_params.seed + GRASS_STREAM_FINE_NOISE;
	int32_t kept = 0;
	for (int32_t n = 0; n < inside; n += 8) {
		const __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(r_sum + n));
		const __m256 x = _mm256_loadu_ps(r_x + n);
		const __m256 z = _mm256_loadu_ps(r_z + n);
		const __m256 xs = _mm256_div_ps(x, patch_scale);
		const __m256 zs = _mm256_div_ps(z, patch_scale);
		const __m256 coarse = value_noise8(noise_axis8(xs), noise_axis8(zs), coarse_seed);
		const __m256 fine = value_noise8(noise_axis8(_mm256_mul_ps(four, xs)), noise_axis8(_mm256_mul_ps(four, zs)), fine_seed);
		__m256 t = _mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(0.75f), coarse), _mm256_mul_ps(_mm256_set1_ps(0.25f), fine)), _mm256_set1_ps(0.25f)), _mm256_set1_ps(1.8f));
		// Clamped to [0, 1] by compare and select; NaN stays NaN.
		t = _mm256_blendv_ps(t, zero, _mm256_cmp_ps(t, zero, _CMP_LT_OQ));
		t = _mm256_blendv_ps(t, one, _mm256_cmp_ps(t, one, _CMP_GT_OQ));
		const __m256 dense = _mm256_cmp_ps(hash_finish8(_mm256_add_epi32(sum, offset_density)), _mm256_mul_ps(t, density), _CMP_NGT_UQ);
		const int mask = _mm256_movemask_ps(dense) & lanes_below(inside - n);
		kept += pack_store(mask, sum, x, z, r_sum + kept, r_x + kept, r_z + kept);
	}
	return kept;
}

} // namespace veg
} // namespace godot

#endif
