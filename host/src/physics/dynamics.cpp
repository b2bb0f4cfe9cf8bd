// Rigid-body motion: mass properties, force integration (semi-implicit Euler), contacts of the
// body's own boxes and spheres with static geometry (sequential impulses with warm starting, as
// the engine's body pairs solve them), sleeping.
#include <godot_cpp/classes/physics_material.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/core/math.hpp>
#include <host/physics_server_data.hpp>

#include <algorithm>
#include <cmath>

namespace godot {

namespace {

constexpr float GRAVITY = 9.8f;
// The world's damping defaults of a new project, added to a body's own in COMBINE mode.
constexpr float DEFAULT_LINEAR_DAMP = 0.1f;
constexpr float DEFAULT_ANGULAR_DAMP = 0.1f;
// The engine's sleep thresholds and delay.
constexpr float SLEEP_LINEAR_VELOCITY = 0.1f;
constexpr float SLEEP_ANGULAR_VELOCITY = 0.13962634f; // 8 degrees per second
constexpr float TIME_BEFORE_SLEEP = 0.5f;
// The engine's contact settings: penetration left alone, how far kept contacts may drift, how
// close a new contact must be to take over a kept one's impulses.
constexpr float CONTACT_MAX_PENETRATION = 0.01f;
constexpr float CONTACT_MAX_SEPARATION = 0.05f;
constexpr float CONTACT_RECYCLE_RADIUS = 0.01f;
// Below this a velocity error needs no impulse.
constexpr float MIN_VELOCITY = 0.0001f;
constexpr float TANGENT_EPSILON = 0.00001f;
constexpr float MAX_BIAS_ROTATION = 3.14159265f / 8.0f;

float shape_volume(const host::ShapeData &p_shape, const Vector3 &p_scale) {
	switch (p_shape.type) {
		case PhysicsServer3D::SHAPE_BOX: {
			const Vector3 h = p_shape.half_extents * p_scale;
			return 8.0f * h.x * h.y * h.z;
		}
		case PhysicsServer3D::SHAPE_SPHERE: {
			const float r = p_shape.radius * std::max(p_scale.x, std::max(p_scale.y, p_scale.z));
			return 4.18879020f * r * r * r;
		}
		default:
			return 0.0f;
	}
}

Vector3 column_scale(const Basis &p_basis) {
	return Vector3(p_basis.get_column(0).length(), p_basis.get_column(1).length(), p_basis.get_column(2).length());
}

// Friction of a material as the engine combines it: a rough material counts negative, so it
// wins the minimum, and the result is taken absolute.
float material_friction(const Ref<PhysicsMaterial> &p_material) {
	if (p_material.is_null()) {
		return 1.0f;
	}
	return p_material->is_rough() ? -p_material->get_friction() : p_material->get_friction();
}

// The material override of a body whose node can carry one (a static or rigid body); false for
// other owners, which keep the server-side values.
bool body_material(const host::BodyData &p_body, Ref<PhysicsMaterial> &r_material) {
	if (const StaticBody3D *s = dynamic_cast<const StaticBody3D *>(p_body.owner)) {
		r_material = s->get_physics_material_override();
		return true;
	}
	if (const RigidBody3D *r = dynamic_cast<const RigidBody3D *>(p_body.owner)) {
		r_material = r->get_physics_material_override();
		return true;
	}
	return false;
}

float body_friction(const host::BodyData &p_body) {
	Ref<PhysicsMaterial> material;
	return body_material(p_body, material) ? material_friction(material) : p_body.friction;
}

// A static shape placed in the world, with what the point test needs worked out once.
struct StaticView {
	const host::ShapeData *shape = nullptr;
	Transform3D xf;
	Transform3D inv;
	Vector3 scale;
	Vector3 plane_normal;
	Vector3 plane_point;

	StaticView(const host::ShapeData *p_shape, const Transform3D &p_xf) :
			shape(p_shape), xf(p_xf), inv(p_xf.affine_inverse()), scale(column_scale(p_xf.basis)) {
		if (shape->type == PhysicsServer3D::SHAPE_WORLD_BOUNDARY) {
			plane_normal = inv.basis.xform_inv(shape->plane.normal).normalized();
			plane_point = xf.xform(shape->plane.get_center());
		}
	}

	// Signed distance of a point from the shape, with the outward normal there.
	bool point(const Vector3 &p_point, float &r_separation, Vector3 &r_normal) const {
		switch (shape->type) {
			case PhysicsServer3D::SHAPE_WORLD_BOUNDARY:
				r_normal = plane_normal;
				r_separation = plane_normal.dot(p_point - plane_point);
				return true;
			case PhysicsServer3D::SHAPE_BOX: {
				const Vector3 &h = shape->half_extents;
				const Vector3 q = inv.xform(p_point);
				const Vector3 c = q.clamp(-h, h);
				if (c != q) {
					const Vector3 diff = p_point - xf.xform(c);
					const float dist = diff.length();
					if (dist == 0.0f) {
						return false;
					}
					r_separation = dist;
					r_normal = diff / dist;
					return true;
				}
				// Inside: leave through the nearest face.
				int axis = 0;
				float best = INFINITY;
				for (int i = 0; i < 3; i++) {
					const float pen = (h[i] - std::fabs(q[i])) * scale[i];
					if (pen < best) {
						best = pen;
						axis = i;
					}
				}
				r_separation = -best;
				r_normal = xf.basis.get_column(axis).normalized() * (q[axis] < 0.0f ? -1.0f : 1.0f);
				return true;
			}
			case PhysicsServer3D::SHAPE_SPHERE: {
				const Vector3 diff = p_point - xf.origin;
				const float dist = diff.length();
				r_separation = dist - shape->radius * scale.x;
				r_normal = dist > 0.0f ? diff / dist : Vector3(0, 1, 0);
				return true;
			}
			default:
				return false;
		}
	}
};

bool layers_meet(const host::BodyData &p_a, const host::BodyData &p_b) {
	return (p_a.mask & p_b.layer) || (p_b.mask & p_a.layer);
}

} // namespace

// --- mass properties ----------------------------------------------------------------------------

void RigidBody3D::_host_measure_mass(Vector3 &r_center, Basis &r_inverse_inertia) const {
	host::ServerData &data = host::ServerData::get();
	const host::BodyData *body = data.body(_rid);
	struct Part {
		const host::ShapeData *shape;
		const Transform3D *transform;
		Vector3 scale;
		float volume;
	};
	std::vector<Part> parts;
	float total = 0.0f;
	Vector3 weighted;
	if (body) {
		parts.reserve(body->shapes.size());
		for (const host::BodyShape &bs : body->shapes) {
			const host::ShapeData *shape = bs.disabled ? nullptr : data.shape(bs.shape);
			if (!shape || !shape->valid) {
				continue;
			}
			const Vector3 scale = column_scale(bs.transform.basis);
			const float v = shape_volume(*shape, scale);
			if (v <= 0.0f) {
				continue;
			}
			parts.push_back({ shape, &bs.transform, scale, v });
			weighted += bs.transform.origin * v;
			total += v;
		}
	}

	// The volume-weighted centre of the collision shapes, as the engine computes it.
	const Vector3 auto_center = total > 0.0f ? weighted / total : Vector3();
	r_center = _center_of_mass_mode == CENTER_OF_MASS_MODE_CUSTOM ? _center_of_mass : auto_center;

	if (_inertia.x > 0.0f && _inertia.y > 0.0f && _inertia.z > 0.0f) {
		r_inverse_inertia = Basis::from_scale(Vector3(1.0f / _inertia.x, 1.0f / _inertia.y, 1.0f / _inertia.z));
		return;
	}
	// Inertia of the shapes about the centre of mass, each shape carrying the share of the mass
	// that its volume has.
	Basis tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
	if (total > 0.0f) {
		for (const Part &part : parts) {
			const float m = _mass * part.volume / total;
			Vector3 diag;
			if (part.shape->type == PhysicsServer3D::SHAPE_BOX) {
				const Vector3 h = part.shape->half_extents * part.scale;
				diag = Vector3(h.y * h.y + h.z * h.z, h.x * h.x + h.z * h.z, h.x * h.x + h.y * h.y) * (m / 3.0f);
			} else {
				const float r = part.shape->radius * std::max(part.scale.x, std::max(part.scale.y, part.scale.z));
				diag = Vector3(1, 1, 1) * (0.4f * m * r * r);
			}
			const Basis rot = part.transform->basis.orthonormalized();
			tensor += rot * Basis::from_scale(diag) * rot.transposed();
			// Parallel axes: m (|d|^2 E - d d^T).
			const Vector3 d = part.transform->origin - r_center;
			const float dd = d.dot(d);
			tensor += Basis(dd - d.x * d.x, -d.x * d.y, -d.x * d.z,
							  -d.y * d.x, dd - d.y * d.y, -d.y * d.z,
							  -d.z * d.x, -d.z * d.y, dd - d.z * d.z) *
					m;
		}
	} else {
		// No shape to measure: a solid ball of radius 0.5 m.
		tensor = Basis::from_scale(Vector3(1, 1, 1) * (0.1f * _mass));
	}
	if (tensor.determinant() == 0.0f) {
		r_inverse_inertia = Basis(0, 0, 0, 0, 0, 0, 0, 0, 0);
		return;
	}
	r_inverse_inertia = tensor.inverse();
}

void RigidBody3D::_host_begin_step() {
	_mass_cache_valid = false;
	if (!_host_is_simulated()) {
		return;
	}
	_host_measure_mass(_cached_center_of_mass, _cached_inverse_inertia);
	_mass_cache_valid = true;
}

Vector3 RigidBody3D::_host_center_of_mass_local() const {
	if (_mass_cache_valid) {
		return _cached_center_of_mass;
	}
	Vector3 center;
	Basis inverse_inertia;
	_host_measure_mass(center, inverse_inertia);
	return center;
}

Basis RigidBody3D::_host_inverse_inertia_world() const {
	Vector3 center = _cached_center_of_mass;
	Basis local_inverse = _cached_inverse_inertia;
	if (!_mass_cache_valid) {
		_host_measure_mass(center, local_inverse);
	}
	const Basis b = get_global_transform().basis.orthonormalized();
	return b * local_inverse * b.transposed();
}

bool RigidBody3D::_host_is_simulated() const {
	return !_sleeping && !_freeze && _mass > 0.0f && is_inside_tree();
}

// --- the step -----------------------------------------------------------------------------------

void RigidBody3D::_host_integrate_forces(float p_step) {
	_pushed_this_step = _pending_force != Vector3() || _pending_torque != Vector3();
	const Vector3 force = _pending_force;
	const Vector3 torque = _pending_torque;
	const Vector3 offset_force = _pending_offset_force;
	// Applied forces act for one step only, whether or not the body moves in it.
	_pending_force = Vector3();
	_pending_torque = Vector3();
	_pending_offset_force = Vector3();
	if (_sleeping && !_freeze) {
		_linear_velocity = Vector3();
		_angular_velocity = Vector3();
	}
	if (!_host_is_simulated()) {
		return;
	}
	_prev_linear_velocity = _linear_velocity;
	_prev_angular_velocity = _angular_velocity;
	if (_first_integration && host::physics_tuning().skip_first_integration) {
		_first_integration = false;
		return;
	}
	_first_integration = false;
	const float total_linear_damp = _linear_damp_mode == DAMP_MODE_COMBINE ? DEFAULT_LINEAR_DAMP + _linear_damp : _linear_damp;
	const float total_angular_damp = _angular_damp_mode == DAMP_MODE_COMBINE ? DEFAULT_ANGULAR_DAMP + _angular_damp : _angular_damp;
	const float linear_factor = std::max(1.0f - p_step * total_linear_damp, 0.0f);
	const float angular_factor = std::max(1.0f - p_step * total_angular_damp, 0.0f);
	_linear_velocity *= linear_factor;
	_angular_velocity *= angular_factor;

	const Vector3 com_offset = get_global_transform().basis.xform(_host_center_of_mass_local());
	const Vector3 total_force = Vector3(0.0f, -GRAVITY * _gravity_scale, 0.0f) * _mass + force;
	// Torques were summed about the body origin; move them to the centre of mass.
	const Vector3 total_torque = torque - com_offset.cross(offset_force);
	_linear_velocity += total_force * (1.0f / _mass) * p_step;
	_angular_velocity += _host_inverse_inertia_world().xform(total_torque) * p_step;
}

void RigidBody3D::_host_apply_impulse_at(const Vector3 &p_impulse, const Vector3 &p_world_point) {
	if (!_host_is_simulated()) {
		return;
	}
	const Transform3D xf = get_global_transform();
	const Vector3 com = xf.origin + xf.basis.xform(_host_center_of_mass_local());
	_linear_velocity += p_impulse * (1.0f / _mass);
	_angular_velocity += _host_inverse_inertia_world().xform((p_world_point - com).cross(p_impulse));
}

namespace {

// A contact point found by this step's collision test: the point of the body inside the other
// shape and the point on that shape's surface.
struct FoundContact {
	Vector3 own; // world
	Vector3 other; // world
	Vector3 normal; // from the other body towards this one
	float depth = 0.0f;
};

// Keeps the contacts of one pair as the engine does: contacts not found again in the last test
// are dropped, the others are dropped when their points drifted apart; a new contact close to a
// kept one takes its place and keeps its impulses; a fifth contact replaces the shallowest.
void merge_contacts(host::ContactPair &r_pair, const FoundContact *p_found, int p_found_count, const Transform3D &p_own, const Transform3D &p_other) {
	const Basis own_inv = p_own.basis.inverse();
	const Basis other_inv = p_other.basis.inverse();
	auto depth_of = [&](const host::KeptContact &p_c) {
		const Vector3 a = p_own.basis.xform(p_c.local_own) + p_own.origin;
		const Vector3 b = p_other.basis.xform(p_c.local_other) + p_other.origin;
		return (b - a).dot(p_c.normal);
	};
	for (int i = 0; i < r_pair.count; i++) {
		host::KeptContact &c = r_pair.contacts[i];
		bool erase = !c.used;
		if (!erase) {
			c.used = false;
			const Vector3 a = p_own.basis.xform(c.local_own) + p_own.origin;
			const Vector3 b = p_other.basis.xform(c.local_other) + p_other.origin;
			const float depth = (b - a).dot(c.normal);
			erase = depth < -CONTACT_MAX_SEPARATION || (a + c.normal * depth - b).length_squared() > CONTACT_MAX_SEPARATION * CONTACT_MAX_SEPARATION;
		}
		if (erase) {
			r_pair.contacts[i] = r_pair.contacts[r_pair.count - 1];
			r_pair.count--;
			i--;
		}
	}
	for (int f = 0; f < p_found_count; f++) {
		host::KeptContact contact;
		contact.local_own = own_inv.xform(p_found[f].own - p_own.origin);
		contact.local_other = other_inv.xform(p_found[f].other - p_other.origin);
		contact.normal = p_found[f].normal;
		contact.used = true;
		bool recycled = false;
		for (int i = 0; i < r_pair.count; i++) {
			host::KeptContact &c = r_pair.contacts[i];
			if (c.local_own.distance_squared_to(contact.local_own) < CONTACT_RECYCLE_RADIUS * CONTACT_RECYCLE_RADIUS &&
					c.local_other.distance_squared_to(contact.local_other) < CONTACT_RECYCLE_RADIUS * CONTACT_RECYCLE_RADIUS) {
				contact.acc_normal = c.acc_normal;
				contact.acc_bias = c.acc_bias;
				contact.acc_bias_com = c.acc_bias_com;
				contact.acc_tangent = c.acc_tangent;
				c = contact;
				recycled = true;
				break;
			}
		}
		if (recycled) {
			continue;
		}
		if (r_pair.count < host::ContactPair::MAX_CONTACTS) {
			r_pair.contacts[r_pair.count++] = contact;
			continue;
		}
		int least = -1;
		float least_depth = depth_of(contact);
		for (int i = 0; i < r_pair.count; i++) {
			const float d = depth_of(r_pair.contacts[i]);
			if (d < least_depth) {
				least_depth = d;
				least = i;
			}
		}
		if (least >= 0) {
			r_pair.contacts[least] = contact;
		}
	}
}

float material_bounce(const Ref<PhysicsMaterial> &p_material) {
	if (p_material.is_null()) {
		return 0.0f;
	}
	return p_material->is_absorbent() ? -p_material->get_bounce() : p_material->get_bounce();
}

float body_bounce(const host::BodyData &p_body) {
	Ref<PhysicsMaterial> material;
	return body_material(p_body, material) ? material_bounce(material) : 0.0f;
}

} // namespace

void RigidBody3D::_host_solve_contacts_and_move(float p_step) {
	if (!_host_is_simulated()) {
		return;
	}
	host::ServerData &data = host::ServerData::get();
	const host::BodyData *self = data.body(_rid);
	if (!self) {
		return;
	}
	const host::PhysicsTuning &tuning = host::physics_tuning();
	Transform3D xf = get_global_transform();
	const Vector3 com_local = _host_center_of_mass_local();
	const Vector3 com = xf.origin + xf.basis.xform(com_local);
	const Basis inv_inertia = _host_inverse_inertia_world();
	const float inv_mass = 1.0f / _mass;
	const float own_friction = material_friction(_material);
	const float own_bounce = material_bounce(_material);

	// Collision test: the corners of own boxes and the deepest points of own spheres that lie
	// inside a static or kinematic shape. Shapes that only touch or are apart make no contact.
	for (host::ContactPair &pair : _host_contact_pairs) {
		pair.collided = false;
	}
	const host::SpaceData *space = data.space(self->space);
	for (int own_index = 0; own_index < (int)self->shapes.size(); own_index++) {
		const host::BodyShape &own = self->shapes[own_index];
		const host::ShapeData *own_shape = own.disabled ? nullptr : data.shape(own.shape);
		if (!space || !own_shape || !own_shape->valid) {
			continue;
		}
		if (own_shape->type != PhysicsServer3D::SHAPE_BOX && own_shape->type != PhysicsServer3D::SHAPE_SPHERE) {
			continue;
		}
		const Transform3D own_xf = xf * own.transform;
		const Vector3 own_scale = column_scale(own_xf.basis);
		Vector3 points[8];
		int point_count = 0;
		float own_radius = 0.0f;
		float reach = 0.0f;
		if (own_shape->type == PhysicsServer3D::SHAPE_BOX) {
			const Vector3 &h = own_shape->half_extents;
			for (int i = 0; i < 8; i++) {
				points[point_count++] = own_xf.xform(Vector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
			}
			reach = (h * own_scale).length();
		} else {
			points[point_count++] = own_xf.origin;
			own_radius = own_shape->radius * std::max(own_scale.x, std::max(own_scale.y, own_scale.z));
			reach = own_radius;
		}

		for (const std::pair<uint64_t, host::BodyData *> &entry : space->bodies) {
			const host::BodyData *other = entry.second;
			if (other == self || (other->mode != PhysicsServer3D::BODY_MODE_STATIC && other->mode != PhysicsServer3D::BODY_MODE_KINEMATIC)) {
				continue;
			}
			if (!layers_meet(*self, *other)) {
				continue;
			}
			for (int other_index = 0; other_index < (int)other->shapes.size(); other_index++) {
				const host::BodyShape &os = other->shapes[other_index];
				const host::ShapeData *other_shape = os.disabled ? nullptr : data.shape(os.shape);
				if (!other_shape || !other_shape->valid) {
					continue;
				}
				const Transform3D other_xf = other->transform * os.transform;
				if (other_shape->type != PhysicsServer3D::SHAPE_WORLD_BOUNDARY) {
					const Vector3 s = column_scale(other_xf.basis);
					const float other_reach = other_shape->type == PhysicsServer3D::SHAPE_BOX ? (other_shape->half_extents * s).length() : other_shape->radius * s.x;
					if ((other_xf.origin - own_xf.origin).length() > other_reach + reach) {
						continue;
					}
				}
				const StaticView view(other_shape, other_xf);
				FoundContact found[8];
				int found_count = 0;
				for (int i = 0; i < point_count; i++) {
					float separation = 0.0f;
					Vector3 normal;
					if (!view.point(points[i], separation, normal)) {
						continue;
					}
					separation -= own_radius;
					if (!(separation < 0.0f)) {
						continue;
					}
					FoundContact &f = found[found_count++];
					f.own = points[i] - normal * own_radius;
					f.other = f.own - normal * separation;
					f.normal = normal;
					f.depth = -separation;
				}
				host::ContactPair *pair = nullptr;
				for (host::ContactPair &p : _host_contact_pairs) {
					if (p.other == entry.first && p.other_shape == other_index && p.own_shape == own_index) {
						pair = &p;
						break;
					}
				}
				if (found_count == 0) {
					continue;
				}
				if (!pair) {
					_host_contact_pairs.emplace_back();
					pair = &_host_contact_pairs.back();
					pair->other = entry.first;
					pair->other_shape = other_index;
					pair->own_shape = own_index;
				}
				// Deepest first, as the engine's collision test reports at most four of them.
				std::stable_sort(found, found + found_count, [](const FoundContact &p_a, const FoundContact &p_b) { return p_a.depth > p_b.depth; });
				merge_contacts(*pair, found, found_count, xf, other->transform);
				pair->collided = true;
				pair->friction = std::fabs(std::min(own_friction, body_friction(*other)));
				pair->bounce = std::clamp(own_bounce + body_bounce(*other), 0.0f, 1.0f);
			}
		}
	}
	// A pair that found no contact this step is gone, with its impulses.
	_host_contact_pairs.erase(std::remove_if(_host_contact_pairs.begin(), _host_contact_pairs.end(), [](const host::ContactPair &p_pair) { return !p_pair.collided; }), _host_contact_pairs.end());

	// Before the iterations: the contacts that still overlap, their effective masses, the bias
	// that pushes out penetration beyond the allowed depth, and last step's impulses again.
	const float inv_step = 1.0f / p_step;
	Vector3 bias_linear;
	Vector3 bias_angular;
	for (host::ContactPair &pair : _host_contact_pairs) {
		const auto other = data.bodies.find(pair.other);
		const Transform3D other_xf = other != data.bodies.end() ? other->second.transform : Transform3D();
		for (int i = 0; i < pair.count; i++) {
			host::KeptContact &c = pair.contacts[i];
			c.active = false;
			const Vector3 a = xf.basis.xform(c.local_own) + xf.origin;
			const Vector3 b = other_xf.basis.xform(c.local_other) + other_xf.origin;
			const float depth = (b - a).dot(c.normal);
			if (depth <= 0.0f) {
				continue;
			}
			c.active = true;
			c.r = a - com;
			const float k = inv_mass + c.normal.dot(inv_inertia.xform(c.r.cross(c.normal)).cross(c.r));
			c.mass_normal = 1.0f / k;
			c.bias = tuning.contact_bias * inv_step * std::max(0.0f, depth - CONTACT_MAX_PENETRATION);
			const Vector3 j = c.normal * c.acc_normal + c.acc_tangent;
			_linear_velocity += j * inv_mass;
			_angular_velocity += inv_inertia.xform(c.r.cross(j));
			c.acc_bias = 0.0f;
			c.acc_bias_com = 0.0f;
			c.bounce = 0.0f;
			if (pair.bounce != 0.0f) {
				c.bounce = pair.bounce * (_prev_linear_velocity + _prev_angular_velocity.cross(c.r)).dot(c.normal);
			}
		}
	}

	// Sequential impulses: per contact the bias push, the normal impulse (never pulling) and the
	// friction impulse, whose length the friction cone of the normal impulse limits. A contact
	// that needed nothing in one iteration rests for the remaining ones.
	const float max_bias_turn = tuning.limit_bias_rotation ? MAX_BIAS_ROTATION * inv_step : -1.0f;
	auto apply_bias = [&](const Vector3 &p_impulse, const Vector3 &p_r, float p_max_turn) {
		bias_linear += p_impulse * inv_mass;
		if (p_max_turn == 0.0f) {
			return;
		}
		Vector3 turn = inv_inertia.xform(p_r.cross(p_impulse));
		if (p_max_turn > 0.0f && turn.length() > p_max_turn) {
			turn = turn.normalized() * p_max_turn;
		}
		bias_angular += turn;
	};
	for (int iteration = 0; iteration < tuning.solver_iterations; iteration++) {
		for (host::ContactPair &pair : _host_contact_pairs) {
			for (int i = 0; i < pair.count; i++) {
				host::KeptContact &c = pair.contacts[i];
				if (!c.active) {
					continue;
				}
				c.active = false;

				float vbn = (bias_linear + bias_angular.cross(c.r)).dot(c.normal);
				if (std::fabs(c.bias - vbn) > MIN_VELOCITY) {
					const float jb = (c.bias - vbn) * c.mass_normal;
					const float old = c.acc_bias;
					c.acc_bias = std::max(old + jb, 0.0f);
					apply_bias(c.normal * (c.acc_bias - old), c.r, max_bias_turn);
					if (tuning.limit_bias_rotation) {
						vbn = (bias_linear + bias_angular.cross(c.r)).dot(c.normal);
						if (std::fabs(c.bias - vbn) > MIN_VELOCITY) {
							const float jc = (c.bias - vbn) / inv_mass;
							const float old_c = c.acc_bias_com;
							c.acc_bias_com = std::max(old_c + jc, 0.0f);
							apply_bias(c.normal * (c.acc_bias_com - old_c), c.r, 0.0f);
						}
					}
					c.active = true;
				}

				const float vn = (_linear_velocity + _angular_velocity.cross(c.r)).dot(c.normal);
				if (std::fabs(vn) > MIN_VELOCITY) {
					const float jn = -(c.bounce + vn) * c.mass_normal;
					const float old = c.acc_normal;
					c.acc_normal = std::max(old + jn, 0.0f);
					const Vector3 j = c.normal * (c.acc_normal - old);
					_linear_velocity += j * inv_mass;
					_angular_velocity += inv_inertia.xform(c.r.cross(j));
					c.active = true;
				}

				const Vector3 v = _linear_velocity + _angular_velocity.cross(c.r);
				Vector3 slip = v - c.normal * c.normal.dot(v);
				const float slip_speed = slip.length();
				if (slip_speed > MIN_VELOCITY) {
					slip /= slip_speed;
					const float k = inv_mass + slip.dot(inv_inertia.xform(c.r.cross(slip)).cross(c.r));
					const Vector3 old = c.acc_tangent;
					c.acc_tangent -= slip * (slip_speed / k);
					const float length = c.acc_tangent.length();
					const float limit = c.acc_normal * pair.friction;
					if (length > TANGENT_EPSILON && length > limit) {
						c.acc_tangent *= limit / length;
					}
					const Vector3 j = c.acc_tangent - old;
					_linear_velocity += j * inv_mass;
					_angular_velocity += inv_inertia.xform(c.r.cross(j));
					c.active = true;
				}
			}
		}
	}

	// Motion: rotation about the centre of mass, then translation.
	const Vector3 angular = _angular_velocity + bias_angular;
	const float angular_speed = angular.length();
	if (!Math::is_zero_approx(angular_speed)) {
		const Basis rot(angular / angular_speed, angular_speed * p_step);
		xf.origin += (Basis() - rot).xform(xf.basis.xform(com_local));
		xf.basis = rot * xf.basis;
		xf.orthonormalize();
	}
	xf.origin += (_linear_velocity + bias_linear) * p_step;
	set_global_transform(xf);

	// A body left alone and nearly still for a while falls asleep. One that is pushed every step
	// stays awake, as the engine's force calls keep it awake.
	if (_can_sleep && !_pushed_this_step && _linear_velocity.length_squared() < SLEEP_LINEAR_VELOCITY * SLEEP_LINEAR_VELOCITY && _angular_velocity.length() < SLEEP_ANGULAR_VELOCITY) {
		_still_time += p_step;
		if (_still_time > TIME_BEFORE_SLEEP) {
			_sleeping = true;
			_still_time = 0.0f;
			_linear_velocity = Vector3();
			_angular_velocity = Vector3();
		}
	} else {
		_still_time = 0.0f;
	}
}

} // namespace godot

namespace host {

PhysicsTuning &physics_tuning() {
	static PhysicsTuning tuning;
	return tuning;
}

} // namespace host
