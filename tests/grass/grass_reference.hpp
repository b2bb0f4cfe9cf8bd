#pragma once
// A plain, slow reference of the grass carpet: every stream value straight from hash2i, every
// test in the documented order, the blade basis from the engine's axis-angle and product. The
// tests compare GrassField's buffers with it bit for bit, and read from it what a rebuild cannot
// show (how many cells were visited, how many lay inside the radius).

#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "host_env.hpp"
#include "vegetation/scatter_random.hpp"
#include "vegetation/veg_scatter.h"

namespace grass_ref {

struct Params {
	float radius = 55.0f;
	float cell = 1.4f;
	float density = 0.75f;
	float patch_scale = 22.0f;
	float scale_min = 0.6f;
	float scale_max = 1.25f;
	int32_t seed = 7;
	int32_t biome = -1;
	const godot::VegScatter *scatter = nullptr;
};

struct Blade {
	int32_t i = 0;
	int32_t k = 0;
	float record[16] = {};
};

struct Build {
	int64_t visited = 0;
	int64_t inside = 0;
	std::vector<Blade> blades;
};

inline float stream(const Params &p_params, int32_t p_i, int32_t p_k, uint32_t p_offset) {
	return godot::veg::hash2i(p_i, p_k, uint32_t(p_params.seed) + p_offset);
}

// Candidate position of cell (i, k).
inline void position(const Params &p_params, int32_t p_i, int32_t p_k, float &r_x, float &r_z) {
	r_x = (float(p_i) + stream(p_params, p_i, p_k, 0)) * p_params.cell;
	r_z = (float(p_k) + stream(p_params, p_i, p_k, 1)) * p_params.cell;
}

// The density threshold t * density at (x, z).
inline float threshold(const Params &p_params, float p_x, float p_z) {
	const float xs = p_x / p_params.patch_scale;
	const float zs = p_z / p_params.patch_scale;
	const float coarse = godot::veg::value_noise(xs, zs, uint32_t(p_params.seed) + 5u);
	const float fine = godot::veg::value_noise(4.0f * xs, 4.0f * zs, uint32_t(p_params.seed) + 9u);
	float t = ((0.75f * coarse + 0.25f * fine) - 0.25f) * 1.8f;
	if (t < 0.0f) {
		t = 0.0f;
	} else if (t > 1.0f) {
		t = 1.0f;
	}
	return t * p_params.density;
}

inline void record(const Params &p_params, int32_t p_i, int32_t p_k, float p_x, float p_z, float *r_out) {
	const float yaw = stream(p_params, p_i, p_k, 3) * 6.2831855f;
	const float tilt = (stream(p_params, p_i, p_k, 6) - 0.5f) * 0.25f;
	const float s = stream(p_params, p_i, p_k, 4) * (p_params.scale_max - p_params.scale_min) + p_params.scale_min;
	godot::Basis yaw_basis;
	yaw_basis.set_axis_angle(godot::Vector3(0, 1, 0), yaw);
	godot::Basis tilt_basis;
	tilt_basis.set_axis_angle(godot::Vector3(1, 0, 0), tilt);
	const godot::Basis b = (yaw_basis * tilt_basis).scaled(godot::Vector3(s, s, s));
	const float out[16] = {
		b.rows[0].x, b.rows[0].y, b.rows[0].z, p_x,
		b.rows[1].x, b.rows[1].y, b.rows[1].z, 0.0f,
		b.rows[2].x, b.rows[2].y, b.rows[2].z, p_z,
		stream(p_params, p_i, p_k, 7), stream(p_params, p_i, p_k, 8), 0.0f, 0.0f
	};
	for (int n = 0; n < 16; n++) {
		r_out[n] = out[n];
	}
}

// Walks the whole grid (it does not stop at the capacity; callers cut the list).
inline Build build(const Params &p_params, const godot::Vector3 &p_center) {
	Build out;
	const int32_t ix0 = int32_t(std::floor(p_center.x / p_params.cell));
	const int32_t iz0 = int32_t(std::floor(p_center.z / p_params.cell));
	const int32_t reach = int32_t(std::ceil(p_params.radius / p_params.cell));
	for (int32_t i = ix0 - reach; i <= ix0 + reach; i++) {
		for (int32_t k = iz0 - reach; k <= iz0 + reach; k++) {
			out.visited++;
			float x, z;
			position(p_params, i, k, x, z);
			const float dx = x - p_center.x;
			const float dz = z - p_center.z;
			if (dx * dx + dz * dz > p_params.radius * p_params.radius) {
				continue;
			}
			out.inside++;
			if (stream(p_params, i, k, 2) > threshold(p_params, x, z)) {
				continue;
			}
			if (p_params.scatter) {
				if (p_params.scatter->is_excluded(x, z)) {
					continue;
				}
				if (p_params.biome >= 0) {
					float w = p_params.scatter->biome_weight(x, z);
					if (p_params.biome != 1) {
						w = 1.0f - w;
					}
					if (stream(p_params, i, k, 11) > w) {
						continue;
					}
				}
			}
			Blade blade;
			blade.i = i;
			blade.k = k;
			record(p_params, i, k, x, z, blade.record);
			out.blades.push_back(blade);
		}
	}
	return out;
}

// The first p_count slots of the MultiMesh's buffer must be the first p_count reference blades.
inline void expect_slots(const godot::Ref<godot::MultiMesh> &p_multimesh, const Build &p_build, int64_t p_count) {
	const godot::PackedFloat32Array buffer = p_multimesh->get_buffer();
	ASSERT_LE(p_count, (int64_t)p_build.blades.size());
	ASSERT_GE(buffer.size(), p_count * 16);
	int64_t mismatches = 0;
	for (int64_t j = 0; j < p_count; j++) {
		for (int n = 0; n < 16; n++) {
			if (testenv::bits(buffer[j * 16 + n]) != testenv::bits(p_build.blades[(size_t)j].record[n])) {
				if (mismatches++ < 5) {
					ADD_FAILURE() << "slot " << j << " (cell " << p_build.blades[(size_t)j].i << ", " << p_build.blades[(size_t)j].k << ") float " << n
								  << ": " << buffer[j * 16 + n] << " != " << p_build.blades[(size_t)j].record[n];
				}
			}
		}
	}
	EXPECT_EQ(mismatches, 0);
}

} // namespace grass_ref
