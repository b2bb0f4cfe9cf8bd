#include "trunk_field.h"

#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/classes/world3d.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/string.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "vegetation/chunk_grid.hpp"

using namespace godot;


void TrunkField::_bind_methods() {
	ClassDB::bind_method(D_METHOD("add", "pts", "size", "xform", "chunk"), &TrunkField::add);
	ClassDB::bind_method(D_METHOD("update", "center", "radius"), &TrunkField::update);
	ClassDB::bind_method(D_METHOD("get_body_count"), &TrunkField::get_body_count);
	ClassDB::bind_method(D_METHOD("remove_near", "x", "z", "r"), &TrunkField::remove_near);
	ClassDB::bind_method(D_METHOD("get_tree_count"), &TrunkField::get_tree_count);
}

void TrunkField::_notification(int p_what) {
	if (p_what == NOTIFICATION_EXIT_TREE) {
		release_bodies();
	}
}

TrunkField::~TrunkField() {
	clear_physics();
}

int32_t TrunkField::add(const PackedFloat32Array &p_pts, const Vector3 &p_size, const Transform3D &p_xform, float p_chunk) {
	// Refused before the box shape is made, so a bad call leaves no server object behind.
	ERR_FAIL_COND_V_MSG(!(p_chunk > 0.0f) || !std::isfinite(p_chunk), 0, "TrunkField.add: the chunk size must be a positive finite number; nothing was added.");
	// Without a complete placement there is nothing to add, and a box made anyway would stay in the
	// server, unused, until the node is freed.
	if (p_pts.size() < 4) {
		return 0;
	}
	PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
	ERR_FAIL_NULL_V(ps, 0);

	// One box per call, shared by all of the call's trunks.
	const RID shape = ps->box_shape_create();
	ps->shape_set_data(shape, Vector3(p_size.x * 0.5f, p_size.y * 0.5f, p_size.z * 0.5f));
	shapes.push_back(shape);
	const int32_t s = (int32_t)shapes.size() - 1;

	// Existing chunks are found by the cell of this call's grid that holds their centre; when two
	// share a cell, the later one wins. A centre whose cell leaves the 32-bit range can match no
	// placement, so it is simply left out.
	std::map<int64_t, int32_t> cells;
	for (size_t i = 0; i < chunks.size(); i++) {
		int32_t kx, kz;
		if (!veg::chunk_index(chunks[i].center_x, p_chunk, kx) || !veg::chunk_index(chunks[i].center_z, p_chunk, kz)) {
			continue;
		}
		cells[veg::chunk_key(kx, kz)] = (int32_t)i;
	}

	// Scale and shear of the part are dropped: only its rotation and offset are kept.
	const Basis part_basis = p_xform.basis.orthonormalized();
	const Vector3 up(0.0f, 1.0f, 0.0f);

	const int64_t groups = p_pts.size() / 4;
	const float *pts = p_pts.ptr();
	int64_t added = 0;
	int64_t skipped = 0;
	for (int64_t k = 0; k < groups; k++) {
		const float x = pts[4 * k];
		const float z = pts[4 * k + 1];
		const float angle = pts[4 * k + 2];
		const float scale = pts[4 * k + 3];

		int32_t kx, kz;
		if (!veg::chunk_index(x, p_chunk, kx) || !veg::chunk_index(z, p_chunk, kz)) {
			skipped++;
			continue;
		}
		const int64_t key = veg::chunk_key(kx, kz);
		int32_t index;
		std::map<int64_t, int32_t>::iterator it = cells.find(key);
		if (it != cells.end()) {
			index = it->second;
		} else {
			TrunkChunk chunk;
			chunk.center_x = ((float)kx + 0.5f) * p_chunk;
			chunk.center_z = ((float)kz + 0.5f) * p_chunk;
			chunk.half_size = 0.5f * p_chunk;
			index = (int32_t)chunks.size();
			reach.push_back({ chunk.center_x, chunk.center_z, chunk.half_size, 0u });
			chunks.push_back(std::move(chunk));
			cells.emplace(key, index);
		}

		Basis rotation;
		rotation.set_axis_angle(up, angle);
		const Transform3D plant(rotation, Vector3(x, 0.0f, z));
		const Transform3D part(part_basis, p_xform.origin * scale);

		TrunkChunk &chunk = chunks[(size_t)index];
		chunk.xforms.push_back(plant * part);
		chunk.shape_index.push_back(s);
		chunk.removed.push_back(false);
		added++;
	}

	if (skipped > 0) {
		ERR_PRINT(String("TrunkField.add: skipped ") + itos(skipped) + " placement(s) whose chunk cell is not a number or lies outside the 32-bit range.");
	}

	// The count can only reach the 32-bit limit after billions of trunks; stop there rather than wrap.
	const int64_t total = (int64_t)tree_count + added;
	if (total > INT32_MAX) {
		ERR_PRINT("TrunkField.add: the tree count reached the 32-bit limit.");
		tree_count = INT32_MAX;
	} else {
		tree_count = (int32_t)total;
	}
	return (int32_t)std::min<int64_t>(added, INT32_MAX);
}

int32_t TrunkField::update(const Vector3 &p_center, float p_radius) {
	if (!is_inside_tree()) {
		return 0;
	}
	const Ref<World3D> world = get_world_3d();
	if (world.is_null()) {
		return 0;
	}
	const RID space = world->get_space();
	PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
	ERR_FAIL_NULL_V(ps, 0);

	const float r2 = p_radius * p_radius;
	const float cx = p_center.x;
	const float cz = p_center.z;
	const size_t n = reach.size();
	// Whether chunk p_c lies within the radius of the centre (NaN: no).
	auto in_reach = [&](const ChunkReach &p_c) {
		float dx = std::abs(cx - p_c.center_x) - p_c.half_size;
		if (dx < 0.0f) {
			dx = 0.0f;
		}
		float dz = std::abs(cz - p_c.center_z) - p_c.half_size;
		if (dz < 0.0f) {
			dz = 0.0f;
		}
		return r2 > dx * dx + dz * dz;
	};
	// Most calls change no chunk: each block of chunks is scanned without calls first, and only a
	// block where some chunk changes is walked again to build and free bodies.
	constexpr size_t BLOCK = 64;
	int32_t count = 0;
	for (size_t start = 0; start < n; start += BLOCK) {
		const size_t end = std::min(n, start + BLOCK);
		int32_t in_count = 0;
		uint32_t changed = 0;
		for (size_t i = start; i < end; i++) {
			const uint32_t in = uint32_t(in_reach(reach[i]));
			in_count += int32_t(in);
			changed |= in ^ reach[i].has_body;
		}
		if (changed == 0) {
			count += in_count;
			continue;
		}
		for (size_t i = start; i < end; i++) {
			const bool in = in_reach(reach[i]);
			if (uint32_t(in) != reach[i].has_body) {
				stream_chunk(i, in, ps, space);
			}
			count += int32_t(reach[i].has_body);
		}
	}
	return count;
}

void TrunkField::stream_chunk(size_t p_index, bool p_in_reach, PhysicsServer3D *p_ps, const RID &p_space) {
	TrunkChunk &chunk = chunks[p_index];
	if (p_in_reach && !chunk.body.is_valid()) {
		chunk.body = p_ps->body_create();
		p_ps->body_set_mode(chunk.body, PhysicsServer3D::BODY_MODE_STATIC);
		p_ps->body_set_collision_layer(chunk.body, 1);
		p_ps->body_set_collision_mask(chunk.body, 0);
		const size_t n = chunk.xforms.size();
		for (size_t i = 0; i < n; i++) {
			p_ps->body_add_shape(chunk.body, shapes[(size_t)chunk.shape_index[i]], chunk.xforms[i], chunk.removed[i]);
		}
		chunk.body_shape_count = (int32_t)n;
		// Entering the space last means the body never appears there half built.
		p_ps->body_set_space(chunk.body, p_space);
	} else if (!p_in_reach && chunk.body.is_valid()) {
		p_ps->free_rid(chunk.body);
		chunk.body = RID();
		chunk.body_shape_count = 0;
	}
	reach[p_index].has_body = uint32_t(chunk.body.is_valid());
}

int32_t TrunkField::get_body_count() const {
	int32_t count = 0;
	for (const TrunkChunk &chunk : chunks) {
		if (chunk.body.is_valid()) {
			count++;
		}
	}
	return count;
}

int32_t TrunkField::remove_near(float p_x, float p_z, float p_r) {
	PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
	const float r2 = p_r * p_r;
	int32_t count = 0;
	for (TrunkChunk &chunk : chunks) {
		const float reach = chunk.half_size + p_r;
		if (std::abs(p_x - chunk.center_x) > reach || std::abs(p_z - chunk.center_z) > reach) {
			continue;
		}
		const size_t n = chunk.xforms.size();
		for (size_t i = 0; i < n; i++) {
			if (chunk.removed[i]) {
				continue;
			}
			const Vector3 &o = chunk.xforms[i].origin;
			const float ex = o.x - p_x;
			const float ez = o.z - p_z;
			if (!(r2 > ex * ex + ez * ez)) {
				continue;
			}
			chunk.removed[i] = true;
			count++;
			// A trunk added after the body was built has no shape in it yet; its flag alone makes
			// the next body add it disabled.
			if (ps != nullptr && chunk.body.is_valid() && (int64_t)i < (int64_t)chunk.body_shape_count) {
				ps->body_set_shape_disabled(chunk.body, (int32_t)i, true);
			}
		}
	}
	return count;
}

int32_t TrunkField::get_tree_count() const {
	return tree_count;
}

void TrunkField::release_bodies() {
	PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
	if (ps == nullptr) {
		return;
	}
	for (size_t i = 0; i < chunks.size(); i++) {
		TrunkChunk &chunk = chunks[i];
		if (chunk.body.is_valid()) {
			ps->free_rid(chunk.body);
			chunk.body = RID();
			chunk.body_shape_count = 0;
		}
		reach[i].has_body = 0u;
	}
}

void TrunkField::clear_physics() {
	PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
	if (ps == nullptr) {
		return;
	}
	release_bodies();
	for (const RID &shape : shapes) {
		ps->free_rid(shape);
	}
	shapes.clear();
}
