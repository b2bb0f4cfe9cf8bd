// Value noise sampled on a grid of pixels, row by row.
//
// value_noise_blend blends along x first: a = (h10 - h00) wx + h00 and
// b = (h11 - h01) wx + h01, then (b - a) wz + a. a and b depend on the
// column and on the z index of the lattice cell only, so all rows of pixels
// in one lattice row share them: they are worked out per column when the z
// index changes, and a pixel then costs the last blend, the same operations
// on the same values as value_noise_blend.

#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vegetation/scatter_random.hpp"

namespace godot {
namespace veg {

class NoiseGridRows {
	const NoiseAxis *columns = nullptr;
	size_t width = 0;
	uint32_t seed = 0;
	int32_t z_index = 0;
	bool ready = false;
	std::vector<float> along_x; // a of each column
	std::vector<float> across; // b - a of each column

public:
	NoiseGridRows(const NoiseAxis *p_columns, size_t p_width, uint32_t p_seed) :
			columns(p_columns), width(p_width), seed(p_seed), along_x(p_width), across(p_width) {}

	// Makes a() and b_minus_a() those of the lattice row of p_z.
	void prepare(const NoiseAxis &p_z) {
		if (ready && p_z.index == z_index) {
			return;
		}
		z_index = p_z.index;
		ready = true;
		// The corner hashes are kept while consecutive columns stay in one
		// lattice column.
		const uint32_t row_sum = uint32_t(z_index) * HASH_MUL_Z + seed * HASH_MUL_SEED;
		int32_t ix = 0;
		float h00 = 0.0f, h10 = 0.0f, h01 = 0.0f, h11 = 0.0f;
		for (size_t j = 0; j < width; j++) {
			const NoiseAxis &x = columns[j];
			if (j == 0 || x.index != ix) {
				ix = x.index;
				const uint32_t s00 = uint32_t(ix) * HASH_MUL_X + row_sum;
				h00 = hash_finish(s00);
				h10 = hash_finish(s00 + HASH_MUL_X);
				h01 = hash_finish(s00 + HASH_MUL_Z);
				h11 = hash_finish(s00 + HASH_MUL_X + HASH_MUL_Z);
			}
			const float a = (h10 - h00) * x.weight + h00;
			const float b = (h11 - h01) * x.weight + h01;
			along_x[j] = a;
			across[j] = b - a;
		}
	}

	const float *a() const { return along_x.data(); }
	const float *b_minus_a() const { return across.data(); }

	// The noise of column p_j in the prepared row, whose z weight is p_wz.
	float sample(size_t p_j, float p_wz) const {
		return across[p_j] * p_wz + along_x[p_j];
	}
};

} // namespace veg
} // namespace godot
