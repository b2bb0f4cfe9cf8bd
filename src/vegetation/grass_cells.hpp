// The cheap per-cell tests of the grass carpet: the candidate's position and
// radius test, then the patch noise and the density test. A run of cells (a
// piece of a row, or a few whole rows) goes in; the cells that pass come out
// packed, in visiting order, for the scatter's tests and the blade records.

#pragma once

#include <cstdint>

#include "vegetation/lattice_table.hpp"
#include "vegetation/scatter_random.hpp"
#include "vegetation/simd_dispatch.hpp"

namespace godot {
namespace veg {

// Offsets of the per-cell hash streams from the field's seed.
enum GrassStream : uint32_t {
	GRASS_STREAM_X = 0, // position inside the cell along x
	GRASS_STREAM_Z = 1, // position inside the cell along z
	GRASS_STREAM_DENSITY = 2,
	GRASS_STREAM_YAW = 3,
	GRASS_STREAM_SCALE = 4,
	GRASS_STREAM_COARSE_NOISE = 5, // seed of the coarse patch octave, not a stream
	GRASS_STREAM_TILT = 6,
	GRASS_STREAM_CUSTOM_0 = 7,
	GRASS_STREAM_CUSTOM_1 = 8,
	GRASS_STREAM_FINE_NOISE = 9, // seed of the fine patch octave, not a stream
	GRASS_STREAM_BIOME = 11,
};

// hash2i of a cell in stream p_offset, from the cell's sum for offset 0:
// the hash is linear in its seed before mixing, so the stream of offset n
// adds n times the seed multiplier to the sum.
template <class F>
BRINDORF2_WIDE F grass_stream(IntOf<F> p_sum, uint32_t p_offset) {
	return hash_finish<F>(p_sum + IntOf<F>::splat(p_offset * HASH_MUL_SEED));
}

inline float grass_stream(uint32_t p_sum, uint32_t p_offset) {
	return grass_stream<F1>(I1{ p_sum }, p_offset).v;
}

// The density test's constants: the patch noise n = 0.75 coarse + 0.25 fine
// (the fine octave at four times the frequency) gives the cover
// clamp01((n - 0.25) * 1.8).
constexpr float GRASS_COARSE_SHARE = 0.75f;
constexpr float GRASS_FINE_SHARE = 0.25f;
constexpr float GRASS_FINE_FREQUENCY = 4.0f;
constexpr float GRASS_COVER_OFFSET = 0.25f;
constexpr float GRASS_COVER_GAIN = 1.8f;

// What the tests of one rebuild share.
struct GrassCellParams {
	float cell = 1.0f;
	float center_x = 0.0f;
	float center_z = 0.0f;
	float radius_sq = 0.0f;
	float patch_scale = 1.0f;
	float density = 0.0f;
	uint32_t seed = 0;
};

// A cell's candidate position, (i + random) * cell and (k + random) * cell
// for its row i and column k, and whether it lies inside the disc (a NaN
// distance is not "greater", so it passes).
template <class F>
BRINDORF2_WIDE MaskOf<F> grass_cell_position(const GrassCellParams &p_params, IntOf<F> p_sum, F p_i, F p_k, F &r_x, F &r_z) {
	const F cell = F::splat(p_params.cell);
	r_x = (p_i + grass_stream<F>(p_sum, GRASS_STREAM_X)) * cell;
	r_z = (p_k + grass_stream<F>(p_sum, GRASS_STREAM_Z)) * cell;
	const F dx = r_x - F::splat(p_params.center_x);
	const F dz = r_z - F::splat(p_params.center_z);
	return cmp_not_gt(dx * dx + dz * dz, F::splat(p_params.radius_sq));
}

// The patch noise and density test of cells at (p_x, p_z): where the cell
// keeps a blade. p_coarse and p_fine give the two octaves from their noise
// axes (hashed, or read from a lattice table: the same values). NaN noise
// passes.
template <class F, class Coarse, class Fine>
BRINDORF2_WIDE MaskOf<F> grass_density(const GrassCellParams &p_params, IntOf<F> p_sum, F p_x, F p_z, const Coarse &p_coarse, const Fine &p_fine) {
	const F xs = p_x / F::splat(p_params.patch_scale);
	const F zs = p_z / F::splat(p_params.patch_scale);
	const F frequency = F::splat(GRASS_FINE_FREQUENCY);
	const F coarse = p_coarse(noise_axis(xs), noise_axis(zs));
	const F fine = p_fine(noise_axis(frequency * xs), noise_axis(frequency * zs));
	const F noise = F::splat(GRASS_COARSE_SHARE) * coarse + F::splat(GRASS_FINE_SHARE) * fine;
	const F cover = clamp01((noise - F::splat(GRASS_COVER_OFFSET)) * F::splat(GRASS_COVER_GAIN));
	return cmp_not_gt(grass_stream<F>(p_sum, GRASS_STREAM_DENSITY), cover * F::splat(p_params.density));
}

// A patch octave with its lattice points hashed where they are needed.
struct HashedOctave {
	uint32_t seed;
	template <class F>
	BRINDORF2_WIDE F operator()(const Axis<F> &p_x, const Axis<F> &p_z) const {
		return value_noise_blend(p_x, p_z, seed);
	}
};

class GrassCells {
public:
	// Longest run of cells one call takes.
	static constexpr int32_t RUN = 256;
	// Entries the arrays need: the vector paths read and write whole vectors
	// past the cells of a run.
	static constexpr int32_t OUT_SIZE = RUN + 8;

private:
	GrassCellParams params;
	uint32_t seed_sum = 0;
	// The code that tests the cells: at width 1 with lattice tables, with the
	// noise four cells at a time on the baseline x86-64 vector unit, or all of
	// it eight cells at a time with AVX2.
	Width width = Width::SCALAR;
	LatticeTable coarse_lattice;
	LatticeTable fine_lattice;

	// The noise and density test of p_count cells: r_keep[n] is 1 where cell
	// n passes, else 0.
	void _density_scalar(int32_t p_count, const uint32_t *p_sum, const float *p_x, const float *p_z, int32_t *r_keep) const;
	int32_t _run_portable(int32_t p_i, int32_t p_rows, int32_t p_k0, int32_t p_count, uint32_t *r_sum, float *r_x, float *r_z) const;

public:
	// Prepares the tests for the grid of cells [p_ix0 - p_reach, p_ix0 + p_reach]
	// x [p_iz0 - p_reach, p_iz0 + p_reach], at the widest width allowed.
	GrassCells(const GrassCellParams &p_params, int32_t p_ix0, int32_t p_iz0, int32_t p_reach);

	Width get_width() const { return width; }

	// Tests cells (i, p_k0) to (i, p_k0 + p_count - 1) of the p_rows rows
	// i = p_i to p_i + p_rows - 1 (p_rows * p_count at most RUN) and writes
	// the sum, x and z of those that pass to the front of the arrays
	// (OUT_SIZE entries each) in visiting order, row after row. Returns how
	// many passed.
	int32_t run(int32_t p_i, int32_t p_rows, int32_t p_k0, int32_t p_count, uint32_t *r_sum, float *r_x, float *r_z) const;
};

#if BRINDORF2_HAVE_SSE2_PATHS
// The noise and density test of the cells inside the disc, four at a time:
// r_keep[n] is 1 where cell n passes, else 0. Reads and writes whole groups
// of four, up to 3 entries past p_count.
void grass_density_sse2(const GrassCellParams &p_params, int32_t p_count, const uint32_t *p_sum, const float *p_x, const float *p_z, int32_t *r_keep);
#endif

#if BRINDORF2_HAVE_AVX2_PATHS
// GrassCells::run on eight cells at a time; the same bits.
int32_t grass_cells_avx2(const GrassCellParams &p_params, int32_t p_i, int32_t p_rows, int32_t p_k0, int32_t p_count, uint32_t *r_sum, float *r_x, float *r_z);
#endif

} // namespace veg
} // namespace godot
