// The noise and density test of GrassCells on the baseline x86-64 vector
// unit: grass_density four cells at a time, the lattice points hashed where
// they are needed rather than read from a table.

#include "vegetation/grass_cells.hpp"

#if BRINDORF2_HAVE_SSE2_PATHS

namespace godot {
namespace veg {

void grass_density_sse2(const GrassCellParams &p_params, int32_t p_count, const uint32_t *p_sum, const float *p_x, const float *p_z, int32_t *r_keep) {
	const HashedOctave coarse{ p_params.seed + GRASS_STREAM_COARSE_NOISE };
	const HashedOctave fine{ p_params.seed + GRASS_STREAM_FINE_NOISE };
	const I4 one = I4::splat(1);
	for (int32_t n = 0; n < p_count; n += 4) {
		const M4 dense = grass_density(p_params, I4::load(p_sum + n), F4::load(p_x + n), F4::load(p_z + n), coarse, fine);
		store(r_keep + n, mask_int(dense) & one);
	}
}

} // namespace veg
} // namespace godot

#endif
