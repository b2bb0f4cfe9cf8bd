// The ray-cast vehicle as the engine runs it in the body's state callback: each wheel finds the
// ground with a suspension ray, and its spring and damper, its drive or brake along its heading
// and its side grip push the chassis. Nothing is pushed onto the body under the wheels.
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
		case NOTIFICATION_ENTER_TREE: {
			// The wheel hangs where its transform puts it when it joins the vehicle; the step
			// moves the node itself later to show travel, steering and rotation.
			const Transform3D local = get_transform();
			_chassis_point = local.origin;
			_direction_cs = -local.basis.get_column(1).normalized();
			_axle_cs = local.basis.get_column(0).normalized();
			host::physics_add_wheel(this);
		} break;
		case NOTIFICATION_EXIT_TREE:
			host::physics_remove_wheel(this);
			break;
		default:
			break;
	}
}

namespace {

// The velocity of a point of the body under a wheel, and the inverse of its mass: only rigid
// bodies move (a static body answers zero, as the engine's physics bodies do).
Vector3 ground_velocity(const Node3D *p_ground, const Vector3 &p_point) {
	const RigidBody3D *rigid = Object::cast_to<RigidBody3D>(p_ground);
	if (!rigid) {
		return Vector3();
	}
	return rigid->get_linear_velocity() + rigid->get_angular_velocity().cross(p_point - rigid->get_global_transform().origin);
}

float ground_inverse_mass(const Node3D *p_ground) {
	const RigidBody3D *rigid = Object::cast_to<RigidBody3D>(p_ground);
	return rigid && rigid->get_mass() > 0.0f ? 1.0f / rigid->get_mass() : 0.0f;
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
	std::vector<VehicleWheel3D *> wheels;
	for (Node *child : _host_children()) {
		VehicleWheel3D *wheel = dynamic_cast<VehicleWheel3D *>(child);
		// A wheel whose contact a test fixed keeps it and does nothing by itself.
		if (wheel && !wheel->_contact_stubbed) {
			wheels.push_back(wheel);
		}
	}
	if (wheels.empty()) {
		return;
	}

	const Transform3D xf = get_global_transform();
	// The engine measures the lever arms of the wheel forces from the body origin.
	auto chassis_velocity = [&](const Vector3 &p_point) {
		return _linear_velocity + _angular_velocity.cross(p_point - xf.origin);
	};
	auto place = [&](VehicleWheel3D *w) {
		w->_hard_point_ws = xf.xform(w->_chassis_point);
		w->_direction_ws = xf.basis.xform(w->_direction_cs).normalized();
		w->_axle_ws = xf.basis.xform(w->_axle_cs).normalized();
	};

	// The wheels' world transforms from last step's suspension length, this step's steering.
	for (VehicleWheel3D *w : wheels) {
		place(w);
		const Vector3 up = -w->_direction_ws;
		const Vector3 &right = w->_axle_ws;
		const Vector3 fwd = up.cross(right).normalized();
		const Basis steering(up, w->_steering);
		const Basis rotating(right, w->_rotation);
		const Basis axes(right.x, up.x, fwd.x, right.y, up.y, fwd.y, right.z, up.z, fwd.z);
		w->_world_transform = Transform3D(steering * rotating * axes, w->_hard_point_ws + w->_direction_ws * w->_suspension_length);
	}

	host::RayQuery query;
	query.mask = _collision_mask;
	query.exclude.push_back((uint64_t)_rid.get_id());
	const Transform3D inverse = xf.affine_inverse();

	// Suspension rays. The ray starts one radius above the hard point and ends rest length plus
	// radius below it, but the hit is read as a fraction of rest length plus radius: the
	// suspension reads shorter than the true distance.
	for (VehicleWheel3D *w : wheels) {
		place(w);
		const float ray_length = w->_suspension_rest_length + w->_radius;
		const Vector3 target = w->_hard_point_ws + w->_direction_ws * ray_length;
		const Vector3 source = w->_hard_point_ws - w->_direction_ws * w->_radius;
		query.from = source;
		query.to = target;
		host::RayHit hit;
		if (!host::cast_ray(self->space, query, hit)) {
			w->_host_set_contact(false, nullptr, target, -w->_direction_ws);
			w->_suspension_length = w->_suspension_rest_length;
			w->_suspension_relative_velocity = 0.0f;
			w->_clipped_inv_contact_dot = 1.0f;
		} else {
			const float param = source.distance_to(hit.position) / source.distance_to(target);
			w->_host_set_contact(true, hit.body->owner, hit.position, hit.normal);
			w->_suspension_length = std::clamp(param * ray_length - w->_radius, w->_suspension_rest_length - w->_suspension_travel, w->_suspension_rest_length + w->_suspension_travel);
			const float denominator = hit.normal.dot(w->_direction_ws);
			const float projected = hit.normal.dot(chassis_velocity(hit.position));
			if (denominator >= -0.1f) {
				w->_suspension_relative_velocity = 0.0f;
				w->_clipped_inv_contact_dot = 1.0f / 0.1f;
			} else {
				const float inv = -1.0f / denominator;
				w->_suspension_relative_velocity = projected * inv;
				w->_clipped_inv_contact_dot = inv;
			}
		}
		w->set_transform(inverse * w->_world_transform);
	}

	// Spring and damper, per unit of chassis mass, never pulling. The applied impulse is limited
	// to the maximum force; the grip below uses the unlimited force.
	for (VehicleWheel3D *w : wheels) {
		w->_suspension_force = 0.0f;
		if (!w->_in_contact) {
			continue;
		}
		float force = w->_suspension_stiffness * (w->_suspension_rest_length - w->_suspension_length) * w->_clipped_inv_contact_dot;
		const float damping = w->_suspension_relative_velocity < 0.0f ? w->_damping_compression : w->_damping_relaxation;
		force -= damping * w->_suspension_relative_velocity;
		w->_suspension_force = std::max(force * _mass, 0.0f);
	}
	for (VehicleWheel3D *w : wheels) {
		const float force = std::min(w->_suspension_force, w->_max_suspension_force);
		_host_apply_impulse_at(w->_contact_normal * force * p_step, w->_contact_point);
	}

	// Tyres: the axle of the steered wheel in the contact plane, the heading across it.
	const size_t count = wheels.size();
	std::vector<Vector3> axles(count), forwards(count);
	std::vector<float> side(count, 0.0f), forward(count, 0.0f);
	const Basis inv_inertia = _host_inverse_inertia_world();
	for (size_t i = 0; i < count; i++) {
		VehicleWheel3D *w = wheels[i];
		if (!w->_in_contact) {
			continue;
		}
		const Vector3 n = w->_contact_normal;
		Vector3 axle = w->_world_transform.basis.get_column(0);
		axle -= n * axle.dot(n);
		axles[i] = axle.normalized();
		forwards[i] = n.cross(axles[i]).normalized();
		// Side grip takes away part of the sideways speed at the contact in each step, less in
		// one step when the roll influence is large.
		const Vector3 relative = chassis_velocity(w->_contact_point) - ground_velocity(w->_contact_body, w->_contact_point);
		float damping = 0.2f;
		if (w->_roll_influence > 0.0f) {
			damping = std::min(damping, p_step / w->_roll_influence);
		}
		side[i] = -damping * axles[i].dot(relative) / (1.0f / _mass + ground_inverse_mass(w->_contact_body));
	}

	bool sliding = false;
	for (size_t i = 0; i < count; i++) {
		VehicleWheel3D *w = wheels[i];
		w->_skid_info = 1.0f;
		if (!w->_in_contact) {
			continue;
		}
		// Drive, or else rolling friction: the impulse that would stop the chassis at this
		// contact, each wheel on its own, limited by the brake (zero without brake).
		float rolling;
		if (w->_engine_force != 0.0f) {
			rolling = -w->_engine_force * p_step;
		} else {
			const Vector3 r = w->_contact_point - xf.origin;
			const float denominator = 1.0f / _mass + forwards[i].dot(inv_inertia.xform(r.cross(forwards[i])).cross(r));
			const Vector3 relative = chassis_velocity(w->_contact_point) - ground_velocity(w->_contact_body, w->_contact_point);
			const float stop = -forwards[i].dot(relative) / denominator;
			rolling = std::clamp(stop, -w->_brake, w->_brake);
		}
		forward[i] = rolling;
		// Both are limited by the grip: friction slip times the suspension force.
		const float max_impulse = w->_suspension_force * p_step * w->_friction_slip;
		const float x = forward[i] * 0.5f;
		const float y = side[i];
		const float squared = x * x + y * y;
		if (squared > max_impulse * max_impulse) {
			sliding = true;
			w->_skid_info = max_impulse / std::sqrt(squared);
		}
	}
	if (sliding) {
		for (size_t i = 0; i < count; i++) {
			if (side[i] != 0.0f && wheels[i]->_skid_info < 1.0f) {
				forward[i] *= wheels[i]->_skid_info;
				side[i] *= wheels[i]->_skid_info;
			}
		}
	}
	const Vector3 up = xf.basis.get_column(1);
	for (size_t i = 0; i < count; i++) {
		VehicleWheel3D *w = wheels[i];
		const Vector3 at = w->_contact_point;
		if (forward[i] != 0.0f) {
			_host_apply_impulse_at(forwards[i] * forward[i], at);
		}
		if (side[i] != 0.0f) {
			// The side impulse acts lower on the body by the roll influence, which keeps cars
			// upright.
			Vector3 rel = at - xf.origin;
			rel -= up * (up.dot(rel) * (1.0f - w->_roll_influence));
			_host_apply_impulse_at(axles[i] * side[i], xf.origin + rel);
		}
	}

	// Wheel spin from the chassis speed at the hard point along the heading; it slows down
	// slowly in the air.
	for (VehicleWheel3D *w : wheels) {
		if (w->_in_contact) {
			const Vector3 velocity = chassis_velocity(w->_hard_point_ws);
			Vector3 fwd = xf.basis.get_column(2);
			fwd -= w->_contact_normal * fwd.dot(w->_contact_normal);
			w->_delta_rotation = fwd.dot(velocity) * p_step / w->_radius;
		}
		w->_rotation += w->_delta_rotation;
		w->_rpm = w->_delta_rotation / p_step * 60.0f / (float)Math::TAU;
		w->_delta_rotation *= 0.99f;
	}
}

} // namespace godot
