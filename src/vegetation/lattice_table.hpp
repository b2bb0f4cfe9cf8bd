// Value noise sampled many times over one small lattice: the random points
// of a bounded area at a coarse scale, as the scatter's clump test samples it.

#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "vegetation/scatter_random.hpp"

namespace godot {
namespace veg {

// value_noise_blend for many samples of one small lattice (random points of
// a bounded area at a coarse scale): hash2i of every lattice point of the
// rectangle is worked out once; samples outside it are hashed as usual.
class LatticeTable {
	std::vector<float> values; // row after row along z, points along x
	int32_t ix0 = 0;
	int32_t iz0 = 0;
	uint32_t cells_x = 0; // points - 1 along each axis
	uint32_t cells_z = 0;
	uint32_t seed = 0;

public:
	explicit LatticeTable(uint32_t p_seed) :
			seed(p_seed) {}

	// Covers the lattice cells of [p_lo_x, p_hi_x] x [p_lo_z, p_hi_z] (lattice
	// units) when that takes at most p_max_points points; otherwise stays
	// empty and every sample is hashed.
	void cover(double p_lo_x, double p_hi_x, double p_lo_z, double p_hi_z, size_t p_max_points) {
		values.clear();
		cells_x = 0;
		cells_z = 0;
		if (!(p_lo_x <= p_hi_x) || !(p_lo_z <= p_hi_z) || !(p_lo_x > -1e9) || !(p_hi_x < 1e9) || !(p_lo_z > -1e9) || !(p_hi_z < 1e9)) {
			return;
		}
		const double x0 = std::floor(p_lo_x);
		const double z0 = std::floor(p_lo_z);
		const double points = (std::floor(p_hi_x) - x0 + 2.0) * (std::floor(p_hi_z) - z0 + 2.0);
		if (points > double(p_max_points)) {
			return;
		}
		ix0 = int32_t(x0);
		iz0 = int32_t(z0);
		cells_x = uint32_t(std::floor(p_hi_x) - x0) + 1u;
		cells_z = uint32_t(std::floor(p_hi_z) - z0) + 1u;
		values.resize(size_t(cells_x + 1) * size_t(cells_z + 1));
		float *v = values.data();
		for (uint32_t j = 0; j <= cells_z; j++) {
			for (uint32_t i = 0; i <= cells_x; i++) {
				*v++ = hash2i(int32_t(uint32_t(ix0) + i), int32_t(uint32_t(iz0) + j), seed);
			}
		}
	}

	// The table itself, for loops that gather corners from it: a row holds
	// cells_along_x() + 1 points, starting at lattice point (first_x(), first_z()).
	bool empty() const { return cells_x == 0; }
	const float *data() const { return values.data(); }
	int32_t first_x() const { return ix0; }
	int32_t first_z() const { return iz0; }
	uint32_t cells_along_x() const { return cells_x; }
	uint32_t cells_along_z() const { return cells_z; }

	float sample(const NoiseAxis &p_x, const NoiseAxis &p_z) const {
		const uint32_t i = uint32_t(p_x.index) - uint32_t(ix0);
		const uint32_t j = uint32_t(p_z.index) - uint32_t(iz0);
		if (i < cells_x && j < cells_z) {
			const float *row = values.data() + size_t(j) * (cells_x + 1) + i;
			const float *next = row + cells_x + 1;
			return blend_corners(row[0], row[1], next[0], next[1], p_x.weight, p_z.weight);
		}
		return value_noise_blend(p_x, p_z, seed);
	}
};

// Where LatticeTable::sample would read its table: the lanes whose cell lies
// inside p_table (an empty table has none: callers check empty() first), with
// the offset of each cell's first corner in r_offset.
template <class F>
BRINDORF2_WIDE MaskOf<F> table_cells(const LatticeTable &p_table, const Axis<F> &p_x, const Axis<F> &p_z, IntOf<F> &r_offset) {
	using I = IntOf<F>;
	// Unsigned comparisons, as the scalar bounds test.
	const I ci = p_x.index - I::splat(uint32_t(p_table.first_x()));
	const I cj = p_z.index - I::splat(uint32_t(p_table.first_z()));
	r_offset = cj * I::splat(p_table.cells_along_x() + 1u) + ci;
	return cmp_le_unsigned(ci, I::splat(p_table.cells_along_x() - 1u)) & cmp_le_unsigned(cj, I::splat(p_table.cells_along_z() - 1u));
}

// LatticeTable::sample on the lanes of p_take, from the offsets that
// table_cells gave; the other lanes read nothing and give 0.
template <class F>
BRINDORF2_WIDE F table_sample(const LatticeTable &p_table, IntOf<F> p_offset, MaskOf<F> p_take, const Axis<F> &p_x, const Axis<F> &p_z) {
	const uint32_t row = p_table.cells_along_x() + 1u;
	const float *v = p_table.data();
	return blend_corners(gather(v, p_offset, p_take), gather(v + 1, p_offset, p_take), gather(v + row, p_offset, p_take),
			gather(v + row + 1, p_offset, p_take), p_x.weight, p_z.weight);
}

} // namespace veg
} // namespace godot
