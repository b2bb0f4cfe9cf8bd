// The cheap per-cell tests of the grass carpet: the candidate's position and
// radius test, then the patch noise and the density test. A run of cells (a
// piece of a row, or a few whole rows) goes in; the cells that pass come out
// packed, in visiting order, for the scatter's tests and the blade records.

#pragma once

#include <cstdint>

#include "vegetation/lattice_table.hpp"
#include "vegetation/scatter_random.hpp"
#include "vegetation/simd_dispatch.hpp"

// The baseline vector unit of x86-64 (and of x86 builds that ask for it).
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define BRINDORF2_HAVE_SSE2_PATHS 1
#else
#define BRINDORF2_HAVE_SSE2_PATHS 0
#endif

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
inline float grass_stream(uint32_t p_sum, uint32_t p_offset) {
	return hash_finish(p_sum + p_offset * HASH_MUL_SEED);
}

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

class GrassCells {
public:
	// Longest run of cells one call takes.
	static constexpr int32_t RUN = 256;
	// Entries the arrays need: the vector paths read and write whole vectors
	// past the cells of a run.
	static constexpr int32_t OUT_SIZE = RUN + 8;

	// The code that tests the cells: plain scalar code with lattice tables
	// (every processor), the same with the noise four cells at a time on the
	// baseline x86-64 vector unit, or eight cells at a time with AVX2.
	enum Path {
		PATH_SCALAR,
		PATH_SSE2,
		PATH_AVX2,
	};

private:
	GrassCellParams params;
	uint32_t seed_sum = 0;
	Path path = PATH_SCALAR;
	LatticeTable coarse_lattice;
	LatticeTable fine_lattice;

	// The noise and density test of p_count cells: r_keep[n] is 1 where cell
	// n passes, else 0.
	void _density_scalar(int32_t p_count, const uint32_t *p_sum, const float *p_x, const float *p_z, int32_t *r_keep) const;
	int32_t _run_portable(int32_t p_i, int32_t p_rows, int32_t p_k0, int32_t p_count, uint32_t *r_sum, float *r_x, float *r_z) const;

public:
	// Prepares the tests for the grid of cells [p_ix0 - p_reach, p_ix0 + p_reach]
	// x [p_iz0 - p_reach, p_iz0 + p_reach], on the fastest path the processor
	// allows, or on the scalar one when p_scalar is true (tests compare them).
	GrassCells(const GrassCellParams &p_params, int32_t p_ix0, int32_t p_iz0, int32_t p_reach, bool p_scalar = false);

	Path get_path() const { return path; }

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
