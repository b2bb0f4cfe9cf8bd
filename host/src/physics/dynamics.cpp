// Rigid-body motion: mass properties, force integration (semi-implicit Euler), contacts of the
// body's own boxes and spheres with static geometry (sequential impulses), sleeping.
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
// Contact solver.
constexpr int SOLVER_ITERATIONS = 10;
constexpr float PENETRATION_SLOP = 0.005f;
constexpr float PENETRATION_BIAS = 0.2f;
constexpr float CONTACT_MARGIN = 0.04f;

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

float body_friction(const host::BodyData &p_body) {
	if (const StaticBody3D *s = dynamic_cast<const StaticBody3D *>(p_body.owner)) {
		return material_friction(s->get_physics_material_override());
	}
	if (const RigidBody3D *r = dynamic_cast<const RigidBody3D *>(p_body.owner)) {
		return material_friction(r->get_physics_material_override());
	}
	return p_body.friction;
}

struct Contact {
	Vector3 point; // on this body, world space
	Vector3 normal; // from the static geometry towards this body
	float separation = 0; // negative when penetrating
	float friction = 1;
	Vector3 r; // from the centre of mass
	Vector3 t1, t2;
	float mass_n = 0, mass_t1 = 0, mass_t2 = 0;
	float impulse_n = 0, impulse_t1 = 0, impulse_t2 = 0, impulse_bias = 0;
};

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

void tangents(const Vector3 &p_n, Vector3 &r_t1, Vector3 &r_t2) {
	if (std::fabs(p_n.x) > 0.57735f) {
		r_t1 = Vector3(p_n.y, -p_n.x, 0.0f).normalized();
	} else {
		r_t1 = Vector3(0.0f, p_n.z, -p_n.y).normalized();
	}
	r_t2 = p_n.cross(r_t1);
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

void RigidBody3D::_host_solve_contacts_and_move(float p_step) {
	if (!_host_is_simulated()) {
		return;
	}
	host::ServerData &data = host::ServerData::get();
	const host::BodyData *self = data.body(_rid);
	if (!self) {
		return;
	}
	Transform3D xf = get_global_transform();
	const Vector3 com_local = _host_center_of_mass_local();
	const Vector3 com = xf.origin + xf.basis.xform(com_local);
	const Basis inv_inertia = _host_inverse_inertia_world();
	const float inv_mass = 1.0f / _mass;
	const float own_friction = material_friction(_material);

	// Contacts: corners of own boxes and the lowest points of own spheres against every static
	// shape of the space, including the ones this step could reach (speculative contacts).
	static thread_local std::vector<Contact> contacts;
	contacts.clear();
	const host::SpaceData *space = data.space(self->space);
	for (const host::BodyShape &own : self->shapes) {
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
		const float lever = (own_xf.origin - com).length() + reach;
		const float margin = CONTACT_MARGIN + (_linear_velocity.length() + _angular_velocity.length() * lever) * p_step;

		for (const std::pair<uint64_t, host::BodyData *> &entry : space->bodies) {
			const host::BodyData *other = entry.second;
			if (other == self || (other->mode != PhysicsServer3D::BODY_MODE_STATIC && other->mode != PhysicsServer3D::BODY_MODE_KINEMATIC)) {
				continue;
			}
			if (!layers_meet(*self, *other)) {
				continue;
			}
			float friction = -1.0f;
			for (const host::BodyShape &os : other->shapes) {
				const host::ShapeData *other_shape = os.disabled ? nullptr : data.shape(os.shape);
				if (!other_shape || !other_shape->valid) {
					continue;
				}
				const Transform3D other_xf = other->transform * os.transform;
				if (other_shape->type != PhysicsServer3D::SHAPE_WORLD_BOUNDARY) {
					const Vector3 s = column_scale(other_xf.basis);
					const float other_reach = other_shape->type == PhysicsServer3D::SHAPE_BOX ? (other_shape->half_extents * s).length() : other_shape->radius * s.x;
					if ((other_xf.origin - own_xf.origin).length() > other_reach + reach + margin) {
						continue;
					}
				}
				const StaticView view(other_shape, other_xf);
				for (int i = 0; i < point_count; i++) {
					float separation = 0.0f;
					Vector3 normal;
					if (!view.point(points[i], separation, normal)) {
						continue;
					}
					separation -= own_radius;
					if (separation > margin) {
						continue;
					}
					if (friction < 0.0f) {
						friction = std::fabs(std::min(own_friction, body_friction(*other)));
					}
					Contact c;
					c.point = points[i] - normal * own_radius;
					c.normal = normal;
					c.separation = separation;
					c.friction = friction;
					contacts.push_back(c);
				}
			}
		}
	}

	for (Contact &c : contacts) {
		c.r = c.point - com;
		tangents(c.normal, c.t1, c.t2);
		auto effective_mass = [&](const Vector3 &p_dir) {
			const float k = inv_mass + p_dir.dot(inv_inertia.xform(c.r.cross(p_dir)).cross(c.r));
			return k > 0.0f ? 1.0f / k : 0.0f;
		};
		c.mass_n = effective_mass(c.normal);
		c.mass_t1 = effective_mass(c.t1);
		c.mass_t2 = effective_mass(c.t2);
	}

	// Velocities: no approach faster than the gap closes in this step, restitution 0, Coulomb
	// friction bounded by the normal impulse of the same contact.
	for (int iteration = 0; iteration < SOLVER_ITERATIONS; iteration++) {
		for (Contact &c : contacts) {
			Vector3 v = _linear_velocity + _angular_velocity.cross(c.r);
			const float target = c.separation > 0.0f ? -c.separation / p_step : 0.0f;
			float dn = (target - v.dot(c.normal)) * c.mass_n;
			const float old_n = c.impulse_n;
			c.impulse_n = std::max(old_n + dn, 0.0f);
			dn = c.impulse_n - old_n;
			const Vector3 pn = c.normal * dn;
			_linear_velocity += pn * inv_mass;
			_angular_velocity += inv_inertia.xform(c.r.cross(pn));

			const float limit = c.friction * c.impulse_n;
			v = _linear_velocity + _angular_velocity.cross(c.r);
			float dt1 = -v.dot(c.t1) * c.mass_t1;
			const float old_t1 = c.impulse_t1;
			c.impulse_t1 = std::clamp(old_t1 + dt1, -limit, limit);
			dt1 = c.impulse_t1 - old_t1;
			float dt2 = -v.dot(c.t2) * c.mass_t2;
			const float old_t2 = c.impulse_t2;
			c.impulse_t2 = std::clamp(old_t2 + dt2, -limit, limit);
			dt2 = c.impulse_t2 - old_t2;
			const Vector3 pt = c.t1 * dt1 + c.t2 * dt2;
			_linear_velocity += pt * inv_mass;
			_angular_velocity += inv_inertia.xform(c.r.cross(pt));
		}
	}

	// Penetration is pushed out with separate velocities that move the body in this step only,
	// so resolving it adds no energy.
	Vector3 bias_linear;
	Vector3 bias_angular;
	for (int iteration = 0; iteration < SOLVER_ITERATIONS; iteration++) {
		for (Contact &c : contacts) {
			const float depth = -c.separation - PENETRATION_SLOP;
			if (depth <= 0.0f) {
				continue;
			}
			const Vector3 v = bias_linear + bias_angular.cross(c.r);
			float db = (PENETRATION_BIAS * depth / p_step - v.dot(c.normal)) * c.mass_n;
			const float old_b = c.impulse_bias;
			c.impulse_bias = std::max(old_b + db, 0.0f);
			db = c.impulse_bias - old_b;
			const Vector3 pb = c.normal * db;
			bias_linear += pb * inv_mass;
			bias_angular += inv_inertia.xform(c.r.cross(pb));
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
	if (_can_sleep && !_pushed_this_step && _linear_velocity.length() < SLEEP_LINEAR_VELOCITY && _angular_velocity.length() < SLEEP_ANGULAR_VELOCITY) {
		_still_time += p_step;
		if (_still_time >= TIME_BEFORE_SLEEP) {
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
