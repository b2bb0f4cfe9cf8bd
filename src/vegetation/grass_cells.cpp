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

GrassCells::GrassCells(const GrassCellParams &p_params, int32_t p_ix0, int32_t p_iz0, int32_t p_reach) :
		params(p_params),
		seed_sum(p_params.seed * HASH_MUL_SEED),
		width(widest()),
		coarse_lattice(p_params.seed + GRASS_STREAM_COARSE_NOISE),
		fine_lattice(p_params.seed + GRASS_STREAM_FINE_NOISE) {
	if (width != Width::SCALAR) {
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
	const double f = GRASS_FINE_FREQUENCY;
	fine_lattice.cover(f * std::fmin(lo_x, hi_x), f * std::fmax(lo_x, hi_x), f * std::fmin(lo_z, hi_z), f * std::fmax(lo_z, hi_z), cells / 4);
}

int32_t GrassCells::run(int32_t p_i, int32_t p_rows, int32_t p_k0, int32_t p_count, uint32_t *r_sum, float *r_x, float *r_z) const {
#if BRINDORF2_HAVE_AVX2_PATHS
	if (width == Width::AVX2) {
		return grass_cells_avx2(params, p_i, p_rows, p_k0, p_count, r_sum, r_x, r_z);
	}
#endif
	return _run_portable(p_i, p_rows, p_k0, p_count, r_sum, r_x, r_z);
}

void GrassCells::_density_scalar(int32_t p_count, const uint32_t *p_sum, const float *p_x, const float *p_z, int32_t *r_keep) const {
	// The octaves read their lattice tables (the same values as hashing).
	struct TableOctave {
		const LatticeTable &table;
		F1 operator()(const Axis<F1> &p_ax, const Axis<F1> &p_az) const {
			NoiseAxis ax;
			ax.index = int32_t(p_ax.index.v);
			ax.weight = p_ax.weight.v;
			NoiseAxis az;
			az.index = int32_t(p_az.index.v);
			az.weight = p_az.weight.v;
			return F1{ table.sample(ax, az) };
		}
	};
	const TableOctave coarse{ coarse_lattice };
	const TableOctave fine{ fine_lattice };
	for (int32_t n = 0; n < p_count; n++) {
		r_keep[n] = mask_bits(grass_density(params, I1{ p_sum[n] }, F1{ p_x[n] }, F1{ p_z[n] }, coarse, fine));
	}
}

int32_t GrassCells::_run_portable(int32_t p_i, int32_t p_rows, int32_t p_k0, int32_t p_count, uint32_t *r_sum, float *r_x, float *r_z) const {
	// The cells go through the tests in stages, each stage a tight loop
	// without data-dependent branches: whether a candidate passes the
	// density test is a coin toss, and a mispredicted branch would throw away
	// the long noise computation of the cells behind it. Every test is a pure
	// function of the cell, so the stages decide exactly what the cell-by-cell
	// order would.
	int32_t keep[RUN + 4];

	// Stage 1, position and radius test: two hashes and a squared distance.
	// Every cell is worked out (the loop vectorises, each lane doing the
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
			F1 x, z;
			keeps[n] = mask_bits(grass_cell_position(params, I1{ sum }, F1{ fi }, F1{ float(k) }, x, z));
			sums[n] = sum;
			xs[n] = x.v;
			zs[n] = z.v;
		}
		total += p_count;
	}
	const int32_t inside = keep_marked(total, keep, r_sum, r_x, r_z);

	// Stage 2, patch noise and density test: two octaves of value noise, the
	// fine one at four times the frequency.
#if BRINDORF2_HAVE_SSE2_PATHS
	if (width == Width::SSE2) {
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
