// Ray queries against the bodies of a space: boxes, spheres and world boundaries, each placed by
// its body's transform and its own shape transform.
#include <godot_cpp/classes/collision_object3d.hpp>
#include <godot_cpp/classes/physics_direct_space_state3d.hpp>
#include <godot_cpp/classes/physics_ray_query_parameters3d.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <host/physics_server_data.hpp>
#include <host/physics_world.hpp>

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// The segment p + t d, t in [0, 1], against a shape in the shape's own coordinates. Sets
// r_inside when the segment starts inside the shape (no entry point then).
bool segment_vs_shape(const ShapeData &p_shape, const godot::Vector3 &p_p, const godot::Vector3 &p_d, float &r_t, godot::Vector3 &r_normal, bool &r_inside) {
	// Cleared first, so every return, hit or miss, leaves r_inside defined.
	r_inside = false;
	switch (p_shape.type) {
		case godot::PhysicsServer3D::SHAPE_BOX: {
			const godot::Vector3 &h = p_shape.half_extents;
			float t_enter = -INFINITY;
			float t_exit = INFINITY;
			int axis = -1;
			float sign = 0.0f;
			// Slab test: each axis narrows the window [t_enter, t_exit] in which the segment lies
			// between that axis's two faces, and the face crossed last on entry is the one hit.
			// For example, p=(-3,0,0), d=(4,0,0) and half extents (1,1,1) give t1=0.5 and t2=1 on
			// x. y and z are parallel and inside, so the hit is t=0.5 with normal (-1,0,0).
			for (int i = 0; i < 3; i++) {
				// A segment parallel to this axis never crosses its faces, so it misses unless it
				// already lies between them.
				if (p_d[i] == 0.0f) {
					if (p_p[i] < -h[i] || p_p[i] > h[i]) {
						return false;
					}
					continue;
				}
				float t1 = (-h[i] - p_p[i]) / p_d[i];
				float t2 = (h[i] - p_p[i]) / p_d[i];
				float s = -1.0f; // moving towards +axis enters through the -axis face
				// Moving towards -axis reaches the +axis face first, so the times swap and the
				// entry normal points to +axis.
				if (t1 > t2) {
					std::swap(t1, t2);
					s = 1.0f;
				}
				if (t1 > t_enter) {
					t_enter = t1;
					axis = i;
					sign = s;
				}
				t_exit = std::min(t_exit, t2);
				// Entry after exit means the windows of two axes do not overlap, so the line
				// passes beside the box.
				if (t_enter > t_exit) {
					return false;
				}
			}
			if (t_exit < 0.0f || t_enter > 1.0f) {
				return false;
			}
			// A negative entry time means the start is already inside. axis stays -1 only when the
			// direction is zero, which at this point means a point inside the box.
			if (t_enter < 0.0f || axis < 0) {
				r_inside = true;
				return true;
			}
			r_t = t_enter;
			r_normal = godot::Vector3();
			r_normal[axis] = sign;
			return true;
		}
		case godot::PhysicsServer3D::SHAPE_SPHERE: {
			const float r = p_shape.radius;
			// With a = d·d, b = p·d and c = p·p − r², the condition |p + t d| = r becomes a t² +
			// 2b t + c = 0, and its smaller root (−b − √(b² − ac))/a is the entry. For example,
			// p=(0,0,-5), d=(0,0,10) and r=1 give a=100, b=-50, c=24 and t=(50−10)/100=0.4.
			const float a = p_d.dot(p_d);
			const float b = p_p.dot(p_d);
			const float c = p_p.dot(p_p) - r * r;
			// Checked before a == 0, so a zero-length segment at a point inside still counts as
			// inside.
			if (c <= 0.0f) {
				r_inside = true;
				return true;
			}
			if (a == 0.0f) {
				return false;
			}
			const float disc = b * b - a * c;
			if (disc < 0.0f) {
				return false;
			}
			const float t = (-b - std::sqrt(disc)) / a;
			if (t < 0.0f || t > 1.0f) {
				return false;
			}
			r_t = t;
			// The hit point lies on the sphere, so dividing by r gives the outward unit normal.
			r_normal = (p_p + p_d * t) / r;
			return true;
		}
		case godot::PhysicsServer3D::SHAPE_WORLD_BOUNDARY: {
			const godot::Plane &pl = p_shape.plane;
			// A negative distance puts the start in the solid half-space below the plane.
			const float dist = pl.distance_to(p_p);
			if (dist < 0.0f) {
				r_inside = true;
				return true;
			}
			const float denom = pl.normal.dot(p_d);
			// A direction that runs parallel to the plane or away from it never reaches it.
			if (denom >= 0.0f) {
				return false;
			}
			// dist ≥ 0 and denom < 0 here, so t is never negative. For example, the plane y=0 with
			// p=(0,2,0) and d=(0,-4,0) gives t = −2/−4 = 0.5.
			const float t = -dist / denom;
			if (t > 1.0f) {
				return false;
			}
			r_t = t;
			r_normal = pl.normal;
			return true;
		}
		default:
			return false;
	}
}

// A sphere around the shape in world space (infinite for a world boundary), to skip far shapes.
float bounding_radius(const ShapeData &p_shape, const godot::Basis &p_basis) {
	// Taking the longest basis column keeps the sphere around shapes that are stretched unevenly.
	// For example, half extents (1,2,2) under scale 2 give a radius of 3 × 2 = 6.
	float scale = std::max(p_basis.get_column(0).length(), std::max(p_basis.get_column(1).length(), p_basis.get_column(2).length()));
	switch (p_shape.type) {
		case godot::PhysicsServer3D::SHAPE_BOX:
			return p_shape.half_extents.length() * scale;
		case godot::PhysicsServer3D::SHAPE_SPHERE:
			return p_shape.radius * scale;
		default:
			return INFINITY;
	}
}

float segment_point_distance_squared(const godot::Vector3 &p_from, const godot::Vector3 &p_dir, float p_len_sq, const godot::Vector3 &p_point) {
	const godot::Vector3 rel = p_point - p_from;
	// The point is projected onto the segment and clamped to its ends. A zero-length segment
	// measures from p_from.
	float t = p_len_sq > 0.0f ? rel.dot(p_dir) / p_len_sq : 0.0f;
	t = std::clamp(t, 0.0f, 1.0f);
	return (rel - p_dir * t).length_squared();
}

} // namespace

bool cast_ray(const godot::RID &p_space, const RayQuery &p_query, RayHit &r_hit) {
	ServerData &data = ServerData::get();
	const SpaceData *space = data.space(p_space);
	if (!space) {
		return false;
	}
	// dir spans the whole segment, so hit times run from 0 at from to 1 at to.
	const godot::Vector3 dir = p_query.to - p_query.from;
	const float len_sq = dir.length_squared();
	float best = INFINITY;
	bool found = false;
	// A hit replaces the best only when it is strictly nearer, so on a tie the one visited first
	// stays.
	for (const std::pair<uint64_t, BodyData *> &entry : space->bodies) {
		const BodyData *body = entry.second;
		if (!(body->layer & p_query.mask)) {
			continue;
		}
		// exclude holds raw RID ids, compared with the keys of the space's list.
		if (std::find(p_query.exclude.begin(), p_query.exclude.end(), entry.first) != p_query.exclude.end()) {
			continue;
		}
		for (size_t i = 0; i < body->shapes.size(); i++) {
			const BodyShape &bs = body->shapes[i];
			if (bs.disabled) {
				continue;
			}
			const ShapeData *shape = data.shape(bs.shape);
			// Skips shapes whose data decode rejected, and RIDs with no shape behind them.
			if (!shape || !shape->valid) {
				continue;
			}
			const godot::Transform3D xf = body->transform * bs.transform;
			const float radius = bounding_radius(*shape, xf.basis);
			// If the segment never comes within the bounding radius of the shape's origin, the
			// exact test is skipped.
			if (radius < INFINITY && segment_point_distance_squared(p_query.from, dir, len_sq, xf.origin) > radius * radius) {
				continue;
			}
			// The start point goes into the shape's frame through the full inverse and the
			// direction through the basis alone. An affine map keeps the parameter, so the local t
			// also locates the world hit.
			const godot::Transform3D inv = xf.affine_inverse();
			float t = 0.0f;
			godot::Vector3 n_local;
			bool inside = false;
			if (!segment_vs_shape(*shape, inv.xform(p_query.from), inv.basis.xform(dir), t, n_local, inside)) {
				continue;
			}
			godot::Vector3 normal;
			if (inside) {
				// A ray that starts inside a shape does not see it, unless asked to.
				if (!p_query.hit_from_inside) {
					continue;
				}
				// An inside hit reports the start point with a zero normal and beats any entry
				// further along.
				t = 0.0f;
			} else {
				// Normals go through the inverse transpose, which keeps them right for scaled shapes.
				normal = inv.basis.xform_inv(n_local).normalized();
			}
			if (t < best) {
				best = t;
				found = true;
				r_hit.position = p_query.from + dir * t;
				r_hit.normal = normal;
				r_hit.body_id = entry.first;
				r_hit.body = body;
				r_hit.shape = (int32_t)i;
			}
		}
	}
	return found;
}

} // namespace host

namespace godot {

namespace {
// When set, the stub answers every intersect_ray in place of the real query.
PhysicsDirectSpaceState3D::RayStub &ray_stub() {
	static PhysicsDirectSpaceState3D::RayStub stub;
	return stub;
}
// Counts every intersect_ray call that has non-null parameters, stubbed or not.
uint64_t ray_count = 0;
} // namespace

void PhysicsDirectSpaceState3D::_host_set_ray_stub(RayStub p_stub) {
	ray_stub() = std::move(p_stub);
}

void PhysicsDirectSpaceState3D::_host_clear_ray_stub() {
	ray_stub() = nullptr;
}

uint64_t PhysicsDirectSpaceState3D::_host_ray_count() {
	return ray_count;
}

Dictionary PhysicsDirectSpaceState3D::intersect_ray(const Ref<PhysicsRayQueryParameters3D> &p_parameters) {
	ERR_FAIL_COND_V(p_parameters.is_null(), Dictionary());
	ray_count++;
	if (ray_stub()) {
		return ray_stub()(*p_parameters.ptr());
	}
	// This query tests only bodies, so with bodies turned off nothing can be hit.
	if (!p_parameters->is_collide_with_bodies_enabled()) {
		return Dictionary();
	}
	// Reused: a query does not call back into scripts, so calls cannot nest.
	static thread_local host::RayQuery query;
	// The reused query still holds the previous call's exclude list.
	query.exclude.clear();
	query.from = p_parameters->get_from();
	query.to = p_parameters->get_to();
	query.mask = p_parameters->get_collision_mask();
	query.hit_from_inside = p_parameters->is_hit_from_inside_enabled();
	const TypedArray<RID> &exclude = p_parameters->_host_exclude();
	for (int64_t i = 0; i < exclude.size(); i++) {
		query.exclude.push_back((uint64_t)RID(exclude[i]).get_id());
	}
	host::RayHit hit;
	if (!host::cast_ray(_space, query, hit)) {
		return Dictionary();
	}
	// The engine's keys, in the engine's order.
	static const Variant key_position("position");
	static const Variant key_normal("normal");
	static const Variant key_face_index("face_index");
	static const Variant key_collider_id("collider_id");
	static const Variant key_collider("collider");
	static const Variant key_shape("shape");
	static const Variant key_rid("rid");
	const CollisionObject3D *owner = hit.body->owner;
	Dictionary result;
	result[key_position] = hit.position;
	result[key_normal] = hit.normal;
	// No mesh faces are involved, so face_index is always -1.
	result[key_face_index] = -1;
	// A body without an owner reports id 0 and a null collider.
	result[key_collider_id] = (int64_t)(owner ? owner->get_instance_id() : 0);
	result[key_collider] = owner ? Variant(owner) : Variant();
	result[key_shape] = hit.shape;
	result[key_rid] = RID::_host_from_id(hit.body_id);
	return result;
}

} // namespace godot
