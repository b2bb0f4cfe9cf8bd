// The hash values of a small rectangle of value-noise lattice points, laid out
// for vector lookups: the placement's batched clump test gathers the corners
// of eight samples at once from it.

#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "vegetation/scatter_random.hpp"

namespace godot {
namespace veg {

class PlaceLattice {
	std::vector<float> values; // row after row along z, points along x
	int32_t ix0 = 0;
	int32_t iz0 = 0;
	uint32_t cells_x = 0; // points - 1 along each axis
	uint32_t cells_z = 0;

public:
	// hash2i of every point of the lattice cells of [p_lo_x, p_hi_x] x
	// [p_lo_z, p_hi_z] (lattice units) when that takes at most p_max_points
	// points; otherwise the table stays empty.
	void cover(uint32_t p_seed, double p_lo_x, double p_hi_x, double p_lo_z, double p_hi_z, size_t p_max_points) {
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
				*v++ = hash2i(int32_t(uint32_t(ix0) + i), int32_t(uint32_t(iz0) + j), p_seed);
			}
		}
	}

	bool empty() const { return cells_x == 0; }
	const float *data() const { return values.data(); }
	int32_t first_x() const { return ix0; }
	int32_t first_z() const { return iz0; }
	// Cells along each axis; a row holds cells_along_x() + 1 points.
	uint32_t cells_along_x() const { return cells_x; }
	uint32_t cells_along_z() const { return cells_z; }
};

} // namespace veg
} // namespace godot
