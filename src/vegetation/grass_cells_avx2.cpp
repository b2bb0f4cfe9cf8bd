// GrassCells::run for processors with AVX2: grass_cell_position and
// grass_density eight cells at a time, with the cells that pass each packed
// to the front.

#include "vegetation/grass_cells.hpp"

#if BRINDORF2_HAVE_AVX2_PATHS

#include <immintrin.h>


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
	const I8 lane = { _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7) };

	// Position and radius test of every cell, the kept ones packed to the
	// front in visiting order. Indices wrap like the scalar uint32_t sums;
	// lanes past a row are worked out and then dropped.
	int32_t inside = 0;
	for (int32_t row = 0; row < p_rows; row++) {
		const int32_t i = p_i + row;
		const uint32_t row_sum = uint32_t(i) * HASH_MUL_X + p_params.seed * HASH_MUL_SEED;
		const F8 fi = F8::splat(float(i));
		for (int32_t n = 0; n < p_count; n += 8) {
			const I8 k = I8::splat(uint32_t(p_k0) + uint32_t(n)) + lane;
			const I8 sum = I8::splat(row_sum) + k * I8::splat(HASH_MUL_Z);
			F8 x, z;
			const M8 in_disc = grass_cell_position(p_params, sum, fi, to_float(k), x, z);
			const int mask = mask_bits(in_disc) & lanes_below(p_count - n);
			inside += pack_store(mask, sum.v, x.v, z.v, r_sum + inside, r_x + inside, r_z + inside);
		}
	}

	// Patch noise and density test on the cells inside, eight at a time,
	// packed again in place: a vector is read before anything is stored over
	// it, and stores never reach past it.
	const HashedOctave coarse{ p_params.seed + GRASS_STREAM_COARSE_NOISE };
	const HashedOctave fine{ p_params.seed + GRASS_STREAM_FINE_NOISE };
	int32_t kept = 0;
	for (int32_t n = 0; n < inside; n += 8) {
		const I8 sum = I8::load(r_sum + n);
		const F8 x = F8::load(r_x + n);
		const F8 z = F8::load(r_z + n);
		const int mask = mask_bits(grass_density(p_params, sum, x, z, coarse, fine)) & lanes_below(inside - n);
		kept += pack_store(mask, sum.v, x.v, z.v, r_sum + kept, r_x + kept, r_z + kept);
	}
	return kept;
}

} // namespace veg
} // namespace godot

#endif
