#include "vegetation/grass_field.h"

#include <godot_cpp/classes/camera3d.hpp>
#include <godot_cpp/classes/engine.hpp>
#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/classes/viewport.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/core/math.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/basis.hpp>

#include <algorithm>
#include <cmath>

#include "vegetation/grass_cells.hpp"
#include "vegetation/plant_basis.hpp"
#include "vegetation/scatter_random.hpp"

namespace godot {

namespace {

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

	// The capacity is the node's MultiMesh, whoever made it: one assigned by a script is held to
	// the cap of setup too, before any buffer of its size exists.
	const int32_t capacity = multimesh->get_instance_count();
	if (capacity > MAX_CAPACITY) {
		ERR_PRINT("GrassField: the MultiMesh has more than 4194304 instances; the carpet stays empty.");
		_rebuild_empty(multimesh, p_center);
		return;
	}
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

	veg::GrassCellParams params;
	params.cell = cell;
	params.center_x = p_center.x;
	params.center_z = p_center.z;
	params.radius_sq = radius * radius;
	params.patch_scale = patch_scale;
	params.density = density;
	params.seed = uint32_t(seed);
	const veg::GrassCells cells(params, p_ix0, p_iz0, p_reach);

	// Each run of cells (a piece of a row, or a few whole rows) goes through
	// the cheap tests first (see GrassCells); only the survivors, in visiting
	// order, meet the scatter and take slots.
	constexpr int32_t RUN = veg::GrassCells::RUN;
	// Zeroed once: the vector paths read whole vectors past the cells of a
	// run, and those lanes, though dropped, should not see stale stack.
	uint32_t run_sum[veg::GrassCells::OUT_SIZE] = {};
	float run_x[veg::GrassCells::OUT_SIZE] = {};
	float run_z[veg::GrassCells::OUT_SIZE] = {};
	float run_yaw[RUN];
	float run_tilt[RUN];
	float run_scale[RUN];
	float run_custom_0[RUN];
	float run_custom_1[RUN];
	float run_cos_yaw[RUN];
	float run_sin_yaw[RUN];
	float run_cos_tilt[RUN];
	float run_sin_tilt[RUN];
	const float scale_span = scale_max - scale_min;

	int32_t placed = 0;
	// Ends inclusive; the range check in rebuild keeps them in 32 bits.
	const int32_t k_end = p_iz0 + p_reach;
	// Rows shorter than a run go several to a run.
	const int32_t width = 2 * p_reach + 1;
	const int32_t rows_per_run = std::max(1, RUN / width);
	const int32_t i_end = p_ix0 + p_reach;
	for (int32_t i = p_ix0 - p_reach; i <= i_end; i += rows_per_run) {
		const int32_t rows = int32_t(std::min<int64_t>(rows_per_run, int64_t(i_end) - i + 1));
		for (int32_t k0 = p_iz0 - p_reach; k0 <= k_end; k0 += RUN) {
			const int32_t count = int32_t(std::min<int64_t>(RUN, int64_t(k_end) - k0 + 1));
			const int32_t dense = cells.run(i, rows, k0, count, run_sum, run_x, run_z);

			// In visiting order: the scatter's tests, packing the accepted
			// cells to the front. It stops once the slots left are filled, so
			// the scatter sees exactly the cells the cell-by-cell walk shows it.
			const int32_t room = p_capacity - placed;
			int32_t accepted = 0;
			if (filter) {
				for (int32_t n = 0; n < dense && accepted < room; n++) {
					const float x = run_x[n];
					const float z = run_z[n];
					const uint32_t sum = run_sum[n];
					if (filter->is_excluded(x, z)) {
						continue;
					}
					if (biome_test) {
						float w = filter->biome_weight(x, z);
						if (!biome_high) {
							w = 1.0f - w;
						}
						if (veg::grass_stream(sum, veg::GRASS_STREAM_BIOME) > w) {
							continue;
						}
					}
					run_sum[accepted] = sum;
					run_x[accepted] = x;
					run_z[accepted] = z;
					accepted++;
				}
			} else {
				accepted = std::min(dense, room);
			}

			// The blades' random values, in a loop of their own that
			// vectorises: yaw, tilt, scale and the two custom values.
			for (int32_t n = 0; n < accepted; n++) {
				const uint32_t sum = run_sum[n];
				run_yaw[n] = veg::grass_stream(sum, veg::GRASS_STREAM_YAW) * veg::TAU_F;
				run_tilt[n] = (veg::grass_stream(sum, veg::GRASS_STREAM_TILT) - 0.5f) * 0.25f;
				run_scale[n] = veg::grass_stream(sum, veg::GRASS_STREAM_SCALE) * scale_span + scale_min;
				run_custom_0[n] = veg::grass_stream(sum, veg::GRASS_STREAM_CUSTOM_0);
				run_custom_1[n] = veg::grass_stream(sum, veg::GRASS_STREAM_CUSTOM_1);
			}

			// The sines and cosines of the angles, the calls back to back: none
			// waits for another's result.
			for (int32_t n = 0; n < accepted; n++) {
				run_cos_yaw[n] = Math::cos(run_yaw[n]);
				run_sin_yaw[n] = Math::sin(run_yaw[n]);
				run_cos_tilt[n] = Math::cos(run_tilt[n]);
				run_sin_tilt[n] = Math::sin(run_tilt[n]);
			}

			// The blades: turned about the vertical by yaw after being tilted
			// about their own X axis, then scaled uniformly.
			float *r = out + int64_t(placed) * INSTANCE_FLOATS;
			for (int32_t n = 0; n < accepted; n++, r += INSTANCE_FLOATS) {
				const float s = run_scale[n];
				float m[9];
				veg::blade_basis(run_cos_yaw[n], run_sin_yaw[n], run_cos_tilt[n], run_sin_tilt[n], m);
				r[0] = m[0] * s;
				r[1] = m[1] * s;
				r[2] = m[2] * s;
				r[3] = run_x[n];
				r[4] = m[3] * s;
				r[5] = m[4] * s;
				r[6] = m[5] * s;
				r[7] = 0.0f;
				r[8] = m[6] * s;
				r[9] = m[7] * s;
				r[10] = m[8] * s;
				r[11] = run_z[n];
				r[12] = run_custom_0[n];
				r[13] = run_custom_1[n];
				r[14] = 0.0f;
				r[15] = 0.0f;
			}
			placed += accepted;
			if (placed == p_capacity) {
				// Out of slots: the rest of the grid is not visited.
				return placed;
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
	// Refused as placement refuses it: non-finite bounds would give non-finite blades.
	ERR_FAIL_COND_MSG(!is_finite(p_min) || !is_finite(p_max), "GrassField.set_scale_range: the scale range is not finite; the previous range is kept.");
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
