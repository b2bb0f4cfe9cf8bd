#include "vegetation/grass_field.h"

#include <godot_cpp/classes/camera3d.hpp>
#include <godot_cpp/classes/engine.hpp>
#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/classes/viewport.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/basis.hpp>

#include <algorithm>
#include <cmath>

#include "vegetation/scatter_random.hpp"

namespace godot {

namespace {

// Offsets of the per-cell hash streams from the field's seed.
enum Stream : uint32_t {
	STREAM_X = 0, // position inside the cell along x
	STREAM_Z = 1, // position inside the cell along z
	STREAM_DENSITY = 2,
	STREAM_YAW = 3,
	STREAM_SCALE = 4,
	STREAM_COARSE_NOISE = 5, // seed of the coarse patch octave, not a stream
	STREAM_TILT = 6,
	STREAM_CUSTOM_0 = 7,
	STREAM_CUSTOM_1 = 8,
	STREAM_FINE_NOISE = 9, // seed of the fine patch octave, not a stream
	STREAM_BIOME = 11,
};

// 2*pi rounded to single precision (0x40C90FDB).
constexpr float TAU_F = 6.2831855f;

bool is_finite(float p_v) {
	return std::isfinite(p_v);
}

} // namespace

void GrassField::_bind_methods() {
	ClassDB::bind_method(D_METHOD("setup", "mesh", "scatter"), &GrassField::setup);
	ClassDB::bind_method(D_METHOD("rebuild", "center"), &GrassField::rebuild);
	ClassDB::bind_method(D_METHOD("set_radius", "v"), &GrassField::set_radius);
	ClassDB::bind_method(D_METHOD("get_radius"), &GrassField::get_radius);
	ClassDB::bind_method(D_METHOD("set_cell", "v"), &GrassField::set_cell);
	ClassDB::bind_method(D_METHOD("get_cell"), &GrassField::get_cell);
	ClassDB::bind_method(D_METHOD("set_density", "v"), &GrassField::set_density);
	ClassDB::bind_method(D_METHOD("get_density"), &GrassField::get_density);
	ClassDB::bind_method(D_METHOD("set_patch_scale", "v"), &GrassField::set_patch_scale);
	ClassDB::bind_method(D_METHOD("get_patch_scale"), &GrassField::get_patch_scale);
	ClassDB::bind_method(D_METHOD("set_seed", "v"), &GrassField::set_seed);
	ClassDB::bind_method(D_METHOD("get_seed"), &GrassField::get_seed);
	ClassDB::bind_method(D_METHOD("set_scale_range", "min", "max"), &GrassField::set_scale_range);
	ClassDB::bind_method(D_METHOD("set_biome", "v"), &GrassField::set_biome);
	ClassDB::bind_method(D_METHOD("get_biome"), &GrassField::get_biome);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "biome"), "set_biome", "get_biome");
	ADD_PROPERTY(PropertyInfo(Variant::FLOAT, "radius"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::FLOAT, "cell"), "set_cell", "get_cell");
	ADD_PROPERTY(PropertyInfo(Variant::FLOAT, "density"), "set_density", "get_density");
	ADD_PROPERTY(PropertyInfo(Variant::FLOAT, "patch_scale"), "set_patch_scale", "get_patch_scale");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "seed"), "set_seed", "get_seed");
}

void GrassField::setup(const Ref<Mesh> &p_mesh, const Ref<VegScatter> &p_scatter) {
	scatter = p_scatter;

	Ref<MultiMesh> multimesh = memnew(MultiMesh);
	// Format and custom data can only change while the instance count is 0.
	multimesh->set_transform_format(MultiMesh::TRANSFORM_3D);
	multimesh->set_use_custom_data(true);
	multimesh->set_mesh(p_mesh);

	// The area of the disc in cells, with the constant 3.1416. Checked before
	// the conversion to int: an out-of-range float to int is undefined.
	int32_t capacity = 0;
	if (!(cell > 0.0f) || !is_finite(cell)) {
		ERR_PRINT("GrassField: cell must be a finite size greater than 0; the carpet stays empty.");
	} else if (!(radius >= 0.0f) || !is_finite(radius)) {
		ERR_PRINT("GrassField: radius must be finite and not negative; the carpet stays empty.");
	} else {
		const float area = ((3.1416f * radius) * radius) / (cell * cell);
		if (area < float(MAX_CAPACITY - 64 + 1)) {
			capacity = int32_t(area) + 64;
		} else {
			ERR_PRINT("GrassField: radius and cell give a carpet of more than 4194304 instances; the carpet stays empty.");
		}
	}

	multimesh->set_instance_count(capacity);
	multimesh->set_visible_instance_count(0);
	set_multimesh(multimesh);
	built = false;
}

void GrassField::_rebuild_empty(const Ref<MultiMesh> &p_multimesh, const Vector3 &p_center) {
	p_multimesh->set_visible_instance_count(0);
	last_center = p_center;
	built = true;
}

void GrassField::rebuild(const Vector3 &p_center) {
	Ref<MultiMesh> multimesh = get_multimesh();
	if (multimesh.is_null()) {
		return;
	}

	const int32_t capacity = multimesh->get_instance_count();
	instance_buffer.resize(int64_t(capacity) * INSTANCE_FLOATS);

	// The grid: the centre's cell and the reach R in cells, both in 32-bit
	// integers. Refused (with an empty carpet) when they do not fit.
	if (!(cell > 0.0f) || !is_finite(cell)) {
		ERR_PRINT("GrassField: cell must be a finite size greater than 0; the carpet stays empty.");
		_rebuild_empty(multimesh, p_center);
		return;
	}
	if (!(radius >= 0.0f) || !is_finite(radius)) {
		ERR_PRINT("GrassField: radius must be finite and not negative; the carpet stays empty.");
		_rebuild_empty(multimesh, p_center);
		return;
	}
	const float reach_f = veg::lattice_ceil(radius / cell);
	const float ix0_f = veg::lattice_floor(p_center.x / cell);
	const float iz0_f = veg::lattice_floor(p_center.z / cell);
	if (!(reach_f <= float(MAX_GRID_REACH))) {
		ERR_PRINT("GrassField: radius / cell reaches more than 4096 cells; the carpet stays empty.");
		_rebuild_empty(multimesh, p_center);
		return;
	}
	// Both ends of each index range must be 32-bit integers too.
	const float index_limit = 2147483648.0f - float(MAX_GRID_REACH) * 2.0f;
	if (!(std::fabs(ix0_f) < index_limit) || !(std::fabs(iz0_f) < index_limit)) {
		ERR_PRINT("GrassField: the centre is not finite or too far out for the grid of cells; the carpet stays empty.");
		_rebuild_empty(multimesh, p_center);
		return;
	}
	const int32_t reach = int32_t(reach_f);
	const int32_t ix0 = int32_t(ix0_f);
	const int32_t iz0 = int32_t(iz0_f);

	int32_t placed = 0;
	if (capacity >= 1) {
		placed = _fill(p_center, ix0, iz0, reach, capacity);
	}

	multimesh->set_buffer(instance_buffer);
	multimesh->set_visible_instance_count(placed);
	last_center = p_center;
	built = true;
}

int32_t GrassField::_fill(const Vector3 &p_center, int32_t p_ix0, int32_t p_iz0, int32_t p_reach, int32_t p_capacity) {
	float *out = instance_buffer.ptrw();
	const VegScatter *filter = scatter.ptr();
	const bool biome_test = filter && biome >= 0;
	const bool biome_high = biome == 1;

	const float radius_sq = radius * radius;
	const uint32_t seed_u = uint32_t(seed);
	const uint32_t coarse_seed = seed_u + STREAM_COARSE_NOISE;
	const uint32_t fine_seed = seed_u + STREAM_FINE_NOISE;
	// hash2i is linear in its seed before mixing: the stream of offset n
	// adds n times the seed multiplier to the cell's sum.
	const uint32_t seed_sum = seed_u * veg::HASH_MUL_SEED;
	auto stream = [](uint32_t p_sum, uint32_t p_offset) {
		return veg::hash_finish(p_sum + p_offset * veg::HASH_MUL_SEED);
	};

	// Each run of cells along z goes through the cheap tests in stages, each
	// stage a tight loop without data-dependent branches: whether a candidate
	// passes the density test is a coin toss, and a mispredicted branch would
	// throw away the long noise computation of the cells behind it. Every
	// test is a pure function of the cell, so the stages decide exactly what
	// the cell-by-cell order would; only the survivors, in visiting order,
	// meet the scatter and take slots.
	constexpr int32_t RUN = 256;
	uint32_t run_sum[RUN];
	float run_x[RUN];
	float run_z[RUN];

	int32_t placed = 0;
	// Ends inclusive; the range check in rebuild keeps them in 32 bits.
	const int32_t k_end = p_iz0 + p_reach;
	for (int32_t i = p_ix0 - p_reach; i <= p_ix0 + p_reach; i++) {
		const uint32_t row_sum = uint32_t(i) * veg::HASH_MUL_X + seed_sum;
		const float fi = float(i);
		for (int32_t k0 = p_iz0 - p_reach; k0 <= k_end; k0 += RUN) {
			const int32_t count = int32_t(std::min<int64_t>(RUN, int64_t(k_end) - k0 + 1));

			// Stage 1, position and radius test: two hashes and a squared
			// distance. A NaN distance is not "greater", so it passes, as in
			// the cell-by-cell test.
			int32_t inside = 0;
			for (int32_t n = 0; n < count; n++) {
				const int32_t k = k0 + n;
				const uint32_t sum = row_sum + uint32_t(k) * veg::HASH_MUL_Z;
				const float x = (fi + stream(sum, STREAM_X)) * cell;
				const float z = (float(k) + stream(sum, STREAM_Z)) * cell;
				const float dx = x - p_center.x;
				const float dz = z - p_center.z;
				run_sum[inside] = sum;
				run_x[inside] = x;
				run_z[inside] = z;
				inside += !(dx * dx + dz * dz > radius_sq);
			}

			// Stage 2, patch noise and density test: two octaves of value
			// noise, the fine one at four times the frequency.
			int32_t dense = 0;
			for (int32_t n = 0; n < inside; n++) {
				const float x = run_x[n];
				const float z = run_z[n];
				const uint32_t sum = run_sum[n];
				const float xs = x / patch_scale;
				const float zs = z / patch_scale;
				const float coarse = veg::value_noise(xs, zs, coarse_seed);
				const float fine = veg::value_noise(4.0f * xs, 4.0f * zs, fine_seed);
				float t = ((0.75f * coarse + 0.25f * fine) - 0.25f) * 1.8f;
				// Clamped to [0, 1]; NaN stays NaN (and then passes).
				t = t < 0.0f ? 0.0f : t;
				t = t > 1.0f ? 1.0f : t;
				run_sum[dense] = sum;
				run_x[dense] = x;
				run_z[dense] = z;
				dense += !(stream(sum, STREAM_DENSITY) > t * density);
			}

			// Stage 3, in visiting order: the scatter's tests, then a slot.
			for (int32_t n = 0; n < dense; n++) {
				const float x = run_x[n];
				const float z = run_z[n];
				const uint32_t sum = run_sum[n];
				if (filter) {
					if (filter->is_excluded(x, z)) {
						continue;
					}
					if (biome_test) {
						float w = filter->biome_weight(x, z);
						if (!biome_high) {
							w = 1.0f - w;
						}
						if (stream(sum, STREAM_BIOME) > w) {
							continue;
						}
					}
				}

				// The blade: turned about the vertical by yaw after being
				// tilted about its own X axis, then scaled uniformly. The
				// engine's basis operations fix the rounding of every element.
				const float yaw = stream(sum, STREAM_YAW) * TAU_F;
				const float tilt = (stream(sum, STREAM_TILT) - 0.5f) * 0.25f;
				const float s = stream(sum, STREAM_SCALE) * (scale_max - scale_min) + scale_min;
				const Basis basis = (Basis(Vector3(0, 1, 0), yaw) * Basis(Vector3(1, 0, 0), tilt)).scaled(Vector3(s, s, s));

				float *r = out + int64_t(placed) * INSTANCE_FLOATS;
				r[0] = basis.rows[0].x;
				r[1] = basis.rows[0].y;
				r[2] = basis.rows[0].z;
				r[3] = x;
				r[4] = basis.rows[1].x;
				r[5] = basis.rows[1].y;
				r[6] = basis.rows[1].z;
				r[7] = 0.0f;
				r[8] = basis.rows[2].x;
				r[9] = basis.rows[2].y;
				r[10] = basis.rows[2].z;
				r[11] = z;
				r[12] = stream(sum, STREAM_CUSTOM_0);
				r[13] = stream(sum, STREAM_CUSTOM_1);
				r[14] = 0.0f;
				r[15] = 0.0f;

				placed++;
				if (placed == p_capacity) {
					// Out of slots: the rest of the grid is not visited.
					return placed;
				}
			}
		}
	}
	return placed;
}

void GrassField::set_radius(float p_v) {
	radius = p_v;
	built = false;
}

float GrassField::get_radius() const {
	return radius;
}

void GrassField::set_cell(float p_v) {
	cell = p_v;
	built = false;
}

float GrassField::get_cell() const {
	return cell;
}

void GrassField::set_density(float p_v) {
	density = p_v;
	built = false;
}

float GrassField::get_density() const {
	return density;
}

void GrassField::set_patch_scale(float p_v) {
	patch_scale = p_v;
	built = false;
}

float GrassField::get_patch_scale() const {
	return patch_scale;
}

void GrassField::set_seed(int32_t p_v) {
	seed = p_v;
	built = false;
}

int32_t GrassField::get_seed() const {
	return seed;
}

void GrassField::set_scale_range(float p_min, float p_max) {
	scale_min = p_min;
	scale_max = p_max;
	built = false;
}

void GrassField::set_biome(int32_t p_v) {
	biome = p_v;
	built = false;
}

int32_t GrassField::get_biome() const {
	return biome;
}

void GrassField::_ready() {
	set_process(true);
}

void GrassField::_process(double p_delta) {
	if (Engine::get_singleton()->is_editor_hint()) {
		return;
	}
	Viewport *viewport = get_viewport();
	if (!viewport) {
		return;
	}
	Camera3D *camera = viewport->get_camera_3d();
	if (!camera) {
		return;
	}

	// The carpet lies on the ground: build around the camera's ground point.
	Vector3 center = camera->get_global_position();
	center.y = 0.0f;
	if (!built) {
		rebuild(center);
		return;
	}

	// Measured in 3D, so a centre that a script gave a height counts that
	// height as distance. NaN never rebuilds.
	const float dx = last_center.x - center.x;
	const float dy = last_center.y - 0.0f;
	const float dz = last_center.z - center.z;
	const float d = std::sqrt((dx * dx + dy * dy) + dz * dz);
	if (d > rebuild_distance) {
		rebuild(center);
	}
}

} // namespace godot
