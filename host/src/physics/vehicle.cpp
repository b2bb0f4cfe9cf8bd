// The ray-cast vehicle: each wheel finds the ground with a suspension ray and pushes the body
// with its spring and damper, its drive or brake along its heading and its side grip.
#include <godot_cpp/classes/collision_object3d.hpp>
#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/classes/vehicle_body3d.hpp>
#include <godot_cpp/classes/vehicle_wheel3d.hpp>
#include <godot_cpp/core/math.hpp>
#include <host/physics_server_data.hpp>
#include <host/physics_world.hpp>

#include <algorithm>
#include <cmath>

namespace godot {

void VehicleWheel3D::_host_engine_notification(int p_what) {
	Node3D::_host_engine_notification(p_what);
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			host::physics_add_wheel(this);
			break;
		case NOTIFICATION_EXIT_TREE:
			host::physics_remove_wheel(this);
			break;
		default:
			break;
	}
}

namespace {

struct WheelStep {
	VehicleWheel3D *wheel = nullptr;
	RigidBody3D *ground = nullptr; // a simulated rigid body under the wheel, which takes the reaction
	Vector3 axle;
	Vector3 forward;
	float side_impulse = 0.0f;
	float forward_impulse = 0.0f;
};

Vector3 point_velocity(const RigidBody3D *p_body, const Vector3 &p_point) {
	if (!p_body) {
		return Vector3();
	}
	const Transform3D xf = p_body->get_global_transform();
	const Vector3 com = xf.origin + xf.basis.xform(p_body->_host_center_of_mass_local());
	return p_body->get_linear_velocity() + p_body->get_angular_velocity().cross(p_point - com);
}

} // namespace

void VehicleBody3D::_host_step_wheels(float p_step) {
	if (!_host_is_simulated()) {
		return;
	}
	const host::BodyData *self = host::ServerData::get().body(_rid);
	if (!self || !self->space.is_valid()) {
		return;
	}
	std::vector<WheelStep> steps;
	for (Node *child : _host_children()) {
		VehicleWheel3D *wheel = dynamic_cast<VehicleWheel3D *>(child);
		// A wheel whose contact a test fixed keeps it and does nothing by itself.
		if (wheel && !wheel->_contact_stubbed) {
			WheelStep s;
			s.wheel = wheel;
			steps.push_back(s);
		}
	}
	if (steps.empty()) {
		return;
	}

	const Transform3D xf = get_global_transform();
	const Vector3 up = xf.basis.get_column(1).normalized();
	const Vector3 down = -up;
	const float mass = _mass;

	host::RayQuery query;
	query.mask = _collision_mask;
	query.exclude.push_back((uint64_t)_rid.get_id());

	// Suspension rays, from one radius above the hard point to rest length + radius below it.
	for (WheelStep &s : steps) {
		VehicleWheel3D *w = s.wheel;
		const Vector3 hard_point = xf.xform(w->get_position());
		const float reach = w->_suspension_rest_length + w->_radius;
		query.from = hard_point - down * w->_radius;
		query.to = hard_point + down * reach;
		host::RayHit hit;
		if (!host::cast_ray(self->space, query, hit)) {
			w->_host_set_contact(false, nullptr, query.to, up);
			w->_suspension_length = w->_suspension_rest_length;
			w->_suspension_relative_velocity = 0.0f;
			w->_clipped_inv_contact_dot = 1.0f;
			continue;
		}
		Node3D *ground_node = hit.body->owner;
		s.ground = dynamic_cast<RigidBody3D *>(hit.body->owner);
		if (s.ground && (!s.ground->_host_is_simulated() || s.ground == this)) {
			s.ground = nullptr;
		}
		w->_host_set_contact(true, ground_node, hit.position, hit.normal);
		const float hit_distance = (hit.position - hard_point).dot(down);
		w->_suspension_length = std::clamp(hit_distance - w->_radius, w->_suspension_rest_length - w->_suspension_travel, w->_suspension_rest_length + w->_suspension_travel);
		const float denominator = hit.normal.dot(down);
		const Vector3 relative = point_velocity(this, hit.position) - point_velocity(s.ground, hit.position);
		const float projected = hit.normal.dot(relative);
		if (denominator >= -0.1f) {
			w->_suspension_relative_velocity = 0.0f;
			w->_clipped_inv_contact_dot = 10.0f;
		} else {
			const float inv = -1.0f / denominator;
			w->_suspension_relative_velocity = projected * inv;
			w->_clipped_inv_contact_dot = inv;
		}
	}

	// Spring and damper, per unit of chassis mass; never pulling, at most the maximum force.
	for (WheelStep &s : steps) {
		VehicleWheel3D *w = s.wheel;
		w->_suspension_force = 0.0f;
		if (!w->_in_contact) {
			continue;
		}
		float force = w->_suspension_stiffness * (w->_suspension_rest_length - w->_suspension_length) * w->_clipped_inv_contact_dot;
		const float damping = w->_suspension_relative_velocity < 0.0f ? w->_damping_compression : w->_damping_relaxation;
		force -= damping * w->_suspension_relative_velocity;
		w->_suspension_force = std::clamp(force * mass, 0.0f, w->_max_suspension_force);
		const Vector3 impulse = w->_contact_normal * (w->_suspension_force * p_step);
		_host_apply_impulse_at(impulse, w->_contact_point);
		if (s.ground) {
			s.ground->_host_apply_impulse_at(-impulse, w->_contact_point);
		}
	}

	// Tyres: the heading turned about the body's up axis by the steering angle (positive towards
	// +X), the axle across it, both in the contact plane.
	const float ground_mass_inv = 0.0f;
	int on_ground = 0;
	for (const WheelStep &s : steps) {
		on_ground += s.wheel->_in_contact ? 1 : 0;
	}
	bool sliding = false;
	for (WheelStep &s : steps) {
		VehicleWheel3D *w = s.wheel;
		w->_skid_info = 1.0f;
		if (!w->_in_contact) {
			continue;
		}
		const Vector3 n = w->_contact_normal;
		Vector3 axle = Basis(up, w->_steering).xform(xf.basis.get_column(0));
		axle -= n * axle.dot(n);
		axle.normalize();
		s.axle = axle;
		s.forward = axle.cross(n).normalized();
		const float ground_inv_mass = s.ground ? 1.0f / s.ground->get_mass() : ground_mass_inv;
		const Vector3 relative = point_velocity(this, w->_contact_point) - point_velocity(s.ground, w->_contact_point);

		// Side grip takes away part of the sideways speed at the contact in each step.
		float damping = 0.2f;
		if (w->_roll_influence > 0.0f) {
			damping = std::min(damping, w->_roll_influence);
		}
		s.side_impulse = -damping * s.axle.dot(relative) / (1.0f / mass + ground_inv_mass);

		// Drive, or else the brake as the largest impulse that stops the wheel rolling.
		if (w->_engine_force != 0.0f) {
			s.forward_impulse = w->_engine_force * p_step;
		} else {
			const Transform3D bxf = get_global_transform();
			const Vector3 r = w->_contact_point - (bxf.origin + bxf.basis.xform(_host_center_of_mass_local()));
			const float denominator = 1.0f / mass + s.forward.dot(_host_inverse_inertia_world().xform(r.cross(s.forward)).cross(r));
			// Shared by the wheels on the ground, so together they stop the body and no more.
			const float stop = denominator > 0.0f ? -s.forward.dot(relative) / denominator / (float)on_ground : 0.0f;
			s.forward_impulse = std::clamp(stop, -w->_brake, w->_brake);
		}

		// Both are limited by the grip: friction slip times the suspension force.
		const float max_impulse = w->_suspension_force * p_step * w->_friction_slip;
		const float x = s.forward_impulse * 0.5f;
		const float y = s.side_impulse;
		const float squared = x * x + y * y;
		if (squared > max_impulse * max_impulse) {
			sliding = true;
			w->_skid_info = squared > 0.0f ? max_impulse / std::sqrt(squared) : 0.0f;
		}
	}
	for (WheelStep &s : steps) {
		VehicleWheel3D *w = s.wheel;
		if (!w->_in_contact) {
			continue;
		}
		if (sliding && w->_skid_info < 1.0f) {
			s.forward_impulse *= w->_skid_info;
			s.side_impulse *= w->_skid_info;
		}
		const Vector3 forward = s.forward * s.forward_impulse;
		_host_apply_impulse_at(forward, w->_contact_point);
		// The side impulse acts lower on the body by the roll influence, which keeps cars upright.
		const Vector3 side = s.axle * s.side_impulse;
		const Vector3 origin = get_global_transform().origin;
		Vector3 rel = w->_contact_point - origin;
		rel -= up * (up.dot(rel) * (1.0f - w->_roll_influence));
		_host_apply_impulse_at(side, origin + rel);
		if (s.ground) {
			s.ground->_host_apply_impulse_at(-(forward + side), w->_contact_point);
		}
		w->_rpm = s.forward.dot(point_velocity(this, w->_contact_point)) / w->_radius * 60.0f / (float)Math::TAU;
	}
}

} // namespace godot
