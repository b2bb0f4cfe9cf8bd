#include "vegetation/grass_cells.hpp"

#include <cmath>
#include <cstddef>

namespace godot {
namespace veg {

namespace {

// Moves the cells whose verdict is 1 to the front, in order; returns how many.
int32_t keep_marked(int32_t p_count, const int32_t *p_keep, uint32_t *r_sum, float *r_x, float *r_z) {
	int32_t kept = 0;
	for (int32_t n = 0; n < p_count; n++) {
		r_sum[kept] = r_sum[n];
		r_x[kept] = r_x[n];
		r_z[kept] = r_z[n];
		kept += p_keep[n];
	}
	return kept;
}

} // namespace

GrassCells::GrassCells(const GrassCellParams &p_params, int32_t p_ix0, int32_t p_iz0, int32_t p_reach, bool p_scalar) :
		params(p_params),
		seed_sum(p_params.seed * HASH_MUL_SEED),
		coarse_lattice(p_params.seed + GRASS_STREAM_COARSE_NOISE),
		fine_lattice(p_params.seed + GRASS_STREAM_FINE_NOISE) {
	if (!p_scalar) {
		if (use_avx2()) {
			path = PATH_AVX2;
		} else if (BRINDORF2_HAVE_SSE2_PATHS) {
			path = PATH_SSE2;
		}
	}
	if (path != PATH_SCALAR) {
		// The vector paths hash the lattice points where they need them.
		return;
	}
	// Both patch octaves sample a lattice of a few points per axis over the
	// whole grid: hash its points once per rebuild instead of four times per
	// cell. The grid's cells lie in [(i0 - R) * cell, (i0 + R + 1) * cell]
	// on each axis; a sample that still falls outside the table (rounding)
	// is hashed as before, so the table changes no value.
	const double c = double(params.cell);
	const double ps = double(params.patch_scale);
	const double lo_x = (double(p_ix0) - double(p_reach)) * c / ps;
	const double hi_x = (double(p_ix0) + double(p_reach) + 1.0) * c / ps;
	const double lo_z = (double(p_iz0) - double(p_reach)) * c / ps;
	const double hi_z = (double(p_iz0) + double(p_reach) + 1.0) * c / ps;
	// A table is worth it while it has fewer points than the grid has cells.
	const size_t cells = size_t(2 * int64_t(p_reach) + 1) * size_t(2 * int64_t(p_reach) + 1);
	coarse_lattice.cover(std::fmin(lo_x, hi_x), std::fmax(lo_x, hi_x), std::fmin(lo_z, hi_z), std::fmax(lo_z, hi_z), cells / 4);
	fine_lattice.cover(4.0 * std::fmin(lo_x, hi_x), 4.0 * std::fmax(lo_x, hi_x), 4.0 * std::fmin(lo_z, hi_z), 4.0 * std::fmax(lo_z, hi_z), cells / 4);
}

int32_t GrassCells::run(int32_t p_i, int32_t p_rows, int32_t p_k0, int32_t p_count, uint32_t *r_sum, float *r_x, float *r_z) const {
#if BRINDORF2_HAVE_AVX2_PATHS
	if (path == PATH_AVX2) {
		return grass_cells_avx2(params, p_i, p_rows, p_k0, p_count, r_sum, r_x, r_z);
	}
#endif
	return _run_portable(p_i, p_rows, p_k0, p_count, r_sum, r_x, r_z);
}

void GrassCells::_density_scalar(int32_t p_count, const uint32_t *p_sum, const float *p_x, const float *p_z, int32_t *r_keep) const {
	const float patch_scale = params.patch_scale;
	const float density = params.density;
	for (int32_t n = 0; n < p_count; n++) {
		const float xs = p_x[n] / patch_scale;
		const float zs = p_z[n] / patch_scale;
		const float coarse = coarse_lattice.sample(noise_axis(xs), noise_axis(zs));
		const float fine = fine_lattice.sample(noise_axis(4.0f * xs), noise_axis(4.0f * zs));
		float t = ((0.75f * coarse + 0.25f * fine) - 0.25f) * 1.8f;
		// Clamped to [0, 1]; NaN stays NaN (and then passes).
		t = t < 0.0f ? 0.0f : t;
		t = t > 1.0f ? 1.0f : t;
		r_keep[n] = !(grass_stream(p_sum[n], GRASS_STREAM_DENSITY) > t * density);
	}
}

int32_t GrassCells::_run_portable(int32_t p_i, int32_t p_rows, int32_t p_k0, int32_t p_count, uint32_t *r_sum, float *r_x, float *r_z) const {
	const float cell = params.cell;
	const float center_x = params.center_x;
	const float center_z = params.center_z;
	const float radius_sq = params.radius_sq;

	// The cells go through the tests in stages, each stage a tight loop
	// without data-dependent branches: whether a candidate passes the
	// density test is a coin toss, and a mispredicted branch would throw away
	// the long noise computation of the cells behind it. Every test is a pure
	// function of the cell, so the stages decide exactly what the cell-by-cell
	// order would.
	int32_t keep[RUN + 4];

	// Stage 1, position and radius test: two hashes and a squared distance. A
	// NaN distance is not "greater", so it passes, as in the cell-by-cell
	// test. Every cell is worked out (the loop vectorises, each lane doing the
	// scalar operations), then the kept ones are packed to the front in order.
	int32_t total = 0;
	for (int32_t row = 0; row < p_rows; row++) {
		const int32_t i = p_i + row;
		const uint32_t row_sum = uint32_t(i) * HASH_MUL_X + seed_sum;
		const float fi = float(i);
		uint32_t *sums = r_sum + total;
		float *xs = r_x + total;
		float *zs = r_z + total;
		int32_t *keeps = keep + total;
		for (int32_t n = 0; n < p_count; n++) {
			const int32_t k = p_k0 + n;
			const uint32_t sum = row_sum + uint32_t(k) * HASH_MUL_Z;
			const float x = (fi + grass_stream(sum, GRASS_STREAM_X)) * cell;
			const float z = (float(k) + grass_stream(sum, GRASS_STREAM_Z)) * cell;
			const float dx = x - center_x;
			const float dz = z - center_z;
			sums[n] = sum;
			xs[n] = x;
			zs[n] = z;
			keeps[n] = !(dx * dx + dz * dz > radius_sq);
		}
		total += p_count;
	}
	const int32_t inside = keep_marked(total, keep, r_sum, r_x, r_z);

	// Stage 2, patch noise and density test: two octaves of value noise, the
	// fine one at four times the frequency.
#if BRINDORF2_HAVE_SSE2_PATHS
	if (path == PATH_SSE2) {
		grass_density_sse2(params, inside, r_sum, r_x, r_z, keep);
	} else {
		_density_scalar(inside, r_sum, r_x, r_z, keep);
	}
#else
	_density_scalar(inside, r_sum, r_x, r_z, keep);
#endif
	return keep_marked(inside, keep, r_sum, r_x, r_z);
}

} // namespace veg
} // namespace godot
