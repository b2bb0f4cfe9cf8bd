#include "car_body.h"

#include "vehicle_common.hpp"

#include <godot_cpp/classes/engine.hpp>
#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/core/math.hpp>
#include <godot_cpp/core/object.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/transform3d.hpp>

#include <cstddef>

using namespace godot;

using vehicle::GRAVITY;
using vehicle::safe_normalized;

namespace {

const float GEAR_RATIOS[4] = { 3.8f, 2.2f, 1.45f, 1.0f };
const float REVERSE_RATIO = 3.8f;
const float FINAL_DRIVE = 4.6f;
const float TWO_PI = float(Math::TAU);
// At rest the engine force is raised by this fraction, fading out by 8 m/s.
const float LOW_SPEED_BOOST = 0.6f;

// Velocity of the body's material point at the world point p_point.
Vector3 point_velocity(const RigidBody3D *p_body, const Vector3 &p_point) {
	const Vector3 w = p_body->get_angular_velocity();
	const Vector3 origin = p_body->get_global_position();
	const Vector3 v = p_body->get_linear_velocity();
	return v + w.cross(p_point - origin);
}

// Box inertia of the car's size about its forward axis (p_half = half_width) or its left axis
// (p_half = half_length), for the stability torques.
float stability_inertia(float p_mass, float p_height, float p_half) {
	return p_mass * (p_height * p_height / 4.0f + p_half * p_half) / 3.0f;
}

float gear_ratio(int32_t p_gear) {
	return GEAR_RATIOS[CLAMP(p_gear, 1, 4) - 1];
}

} // namespace

void CarBody::_bind_methods() {
	ClassDB::bind_method(D_METHOD("configure", "mass", "power", "top_speed", "length", "width", "height", "wheelbase", "wheel_radius"), &CarBody::configure);
	ClassDB::bind_method(D_METHOD("collect_wheels"), &CarBody::collect_wheels);
	ClassDB::bind_method(D_METHOD("forward_speed"), &CarBody::forward_speed);
	ClassDB::bind_method(D_METHOD("steer_limit_at", "speed"), &CarBody::steer_limit_at);
	ClassDB::bind_method(D_METHOD("get_steer_angle"), &CarBody::get_steer_angle);
	ClassDB::bind_method(D_METHOD("reset_upright"), &CarBody::reset_upright);
	ClassDB::bind_method(D_METHOD("set_drive_input", "v"), &CarBody::set_drive_input);
	ClassDB::bind_method(D_METHOD("get_drive_input"), &CarBody::get_drive_input);
	ClassDB::bind_method(D_METHOD("set_steer_input", "v"), &CarBody::set_steer_input);
	ClassDB::bind_method(D_METHOD("get_steer_input"), &CarBody::get_steer_input);
	ClassDB::bind_method(D_METHOD("set_handbrake", "v"), &CarBody::set_handbrake);
	ClassDB::bind_method(D_METHOD("get_handbrake"), &CarBody::get_handbrake);
	ClassDB::bind_method(D_METHOD("set_driven", "v"), &CarBody::set_driven);
	ClassDB::bind_method(D_METHOD("get_driven"), &CarBody::get_driven);
	ClassDB::bind_method(D_METHOD("get_engine_rpm"), &CarBody::get_engine_rpm);
	ClassDB::bind_method(D_METHOD("get_gear"), &CarBody::get_gear);
	ClassDB::bind_method(D_METHOD("get_load"), &CarBody::get_load);
	ClassDB::bind_method(D_METHOD("get_throttle"), &CarBody::get_throttle);
	ClassDB::bind_method(D_METHOD("get_brake"), &CarBody::get_brake);
	ClassDB::bind_method(D_METHOD("get_paved_share"), &CarBody::get_paved_share);
	ClassDB::bind_method(D_METHOD("set_soft_grip", "v"), &CarBody::set_soft_grip);
	ClassDB::bind_method(D_METHOD("get_soft_grip"), &CarBody::get_soft_grip);

	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::FLOAT, "soft_grip"), "set_soft_grip", "get_soft_grip");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::FLOAT, "drive_input"), "set_drive_input", "get_drive_input");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::FLOAT, "steer_input"), "set_steer_input", "get_steer_input");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::BOOL, "handbrake"), "set_handbrake", "get_handbrake");
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::BOOL, "driven"), "set_driven", "get_driven");
}

// --- Configuration and wheels ---------------------------------------------------------------------

void CarBody::configure(float p_mass, float p_power, float p_top_speed, float p_length, float p_width, float p_height, float p_wheelbase, float p_wheel_radius) {
	// The tuning is taken whole or not at all, so power, brakes, drag and the stability torques
	// stay consistent with each other: every check comes before the first change. The wheelbase
	// is not used by the model and is not checked.
	ERR_FAIL_COND_MSG(!Math::is_finite(p_top_speed) || p_top_speed <= 0.0f, "CarBody.configure: top_speed must be a positive finite speed; the previous tuning is kept.");
	ERR_FAIL_COND_MSG(!Math::is_finite(p_mass) || !(p_mass > 0.0f), "CarBody.configure: mass must be a positive finite mass; the previous tuning is kept.");
	// A negative power would make the drag push the car along.
	ERR_FAIL_COND_MSG(!Math::is_finite(p_power) || !(p_power >= 0.0f), "CarBody.configure: power must be finite and not negative; the previous tuning is kept.");
	// The engine speed divides by the wheel radius.
	ERR_FAIL_COND_MSG(!Math::is_finite(p_wheel_radius) || !(p_wheel_radius > 0.0f), "CarBody.configure: wheel_radius must be a positive finite length; the previous tuning is kept.");
	ERR_FAIL_COND_MSG(!Math::is_finite(p_length) || !Math::is_finite(p_width) || !Math::is_finite(p_height), "CarBody.configure: length, width and height must be finite; the previous tuning is kept.");

	const float new_half_length = p_length * 0.5f;
	const float new_half_width = p_width * 0.5f;
	// At top speed the drag equals the full drive force.
	const float new_drag_coef = p_power / (p_top_speed * p_top_speed);
	const float ticks = (float)Engine::get_singleton()->get_physics_ticks_per_second();
	const float new_brake_force = p_mass * 9.0f / (4.0f * ticks);
	// Values that are finite one by one can still overflow in the forces built from them.
	const bool forces_finite = Math::is_finite(new_drag_coef) && Math::is_finite(new_brake_force) && Math::is_finite(p_power * (1.0f + LOW_SPEED_BOOST)) && Math::is_finite(p_mass * GRAVITY) && Math::is_finite(stability_inertia(p_mass, p_height, new_half_width)) && Math::is_finite(stability_inertia(p_mass, p_height, new_half_length));
	ERR_FAIL_COND_MSG(!forces_finite, "CarBody.configure: mass, power or sizes are so large that the car's forces overflow; the previous tuning is kept.");

	set_mass(p_mass);
	half_length = new_half_length;
	half_width = new_half_width;
	height = p_height;
	wheel_radius = p_wheel_radius;
	power = p_power;
	drag_coef = new_drag_coef;
	brake_force = new_brake_force;
}

void CarBody::collect_wheels() {
	wheels.clear();
	traction_count = 0;
	for (int32_t i = 0; i < get_child_count(false); i++) {
		Node *child = get_child(i, false);
		if (child == nullptr || !child->is_class("VehicleWheel3D")) {
			continue;
		}
		WheelRef ref;
		ref.wheel = Object::cast_to<VehicleWheel3D>(child);
		ref.object = child;
		ref.id = child->get_instance_id();
		ref.traction = ref.wheel->is_used_as_traction();
		wheels.push_back(ref);
		if (ref.traction) {
			traction_count += 1;
		}
	}
}

void CarBody::_drop_lost_wheels() {
	// A wheel freed while the car lives leaves a dangling pointer: ask the object database whether
	// the id still names the same object before the pointer is used again. A wheel moved to
	// another parent is no longer the car's to drive.
	for (size_t i = 0; i < wheels.size();) {
		const WheelRef &ref = wheels[i];
		if (ObjectDB::get_instance(ref.id) == ref.object && ref.wheel->get_parent() == this) {
			i++;
			continue;
		}
		if (ref.traction) {
			traction_count -= 1;
		}
		wheels.erase(wheels.begin() + (std::ptrdiff_t)i);
	}
}

float CarBody::forward_speed() const {
	const Vector3 v = get_linear_velocity();
	const Vector3 z = get_global_transform().basis.get_column(2);
	return (v - ground_velocity).dot(z);
}

float CarBody::steer_limit_at(float p_speed) const {
	float r = Math::abs(p_speed) / 26.0f;
	if (r > 1.0f) {
		r = 1.0f;
	}
	return 0.6f - 0.47f * r;
}

void CarBody::reset_upright() {
	const Transform3D t = get_global_transform();
	const Vector3 z = t.basis.get_column(2);
	Vector3 f(z.x, 0.0f, z.z);
	// Standing on its nose or tail there is no heading left to keep.
	if (f.x * f.x + f.z * f.z < 1e-4f) {
		f = Vector3(0.0f, 0.0f, 1.0f);
	}
	f = safe_normalized(f);
	const Basis level(Vector3(f.z, 0.0f, -f.x), Vector3(0.0f, 1.0f, 0.0f), Vector3(f.x, 0.0f, f.z));
	Vector3 origin = t.origin;
	origin.y += 1.0f;
	set_global_transform(Transform3D(level, origin));
	set_linear_velocity(Vector3());
	set_angular_velocity(Vector3());
}

void CarBody::set_driven(bool p_v) {
	driven = p_v;
	if (p_v) {
		set_sleeping(false);
	}
}

void CarBody::_ready() {
	collect_wheels();
	set_physics_process(true);
}

// --- The tick -------------------------------------------------------------------------------------

void CarBody::_physics_process(double p_delta) {
	if (Engine::get_singleton()->is_editor_hint()) {
		return;
	}
	_drop_lost_wheels();
	if (wheels.empty()) {
		collect_wheels();
	}
	const float dt = (float)p_delta;
	_update_ground_motion(dt);

	const float fwd = forward_speed();
	_turn_steering(_read_inputs(fwd, dt), dt);
	const float force = _engine_force(fwd);
	const float force_per_wheel = force / (float)MAX(1, traction_count);
	const int32_t contacts = _drive_wheels(force_per_wheel);
	if (on_moving_ground) {
		_drive_on_platform(force_per_wheel, contacts, dt);
	}
	// A drive force wakes a parked car; the engine would not move a sleeping body.
	if (force != 0.0f && is_sleeping()) {
		set_sleeping(false);
	}

	// The body forces act on the motion relative to the ground under the car.
	const Vector3 rel = get_linear_velocity() - ground_velocity;
	_apply_drag(rel);
	_apply_rolling_resistance(rel, contacts);
	_drop_body_damping();
	_hold_still(rel, Math::abs(fwd), contacts);
	_apply_stability(fwd);
	_update_engine(fwd, p_delta);
}

CarBody::SteerCommand CarBody::_read_inputs(float p_fwd, float p_dt) {
	throttle = 0.0f;
	brake = 0.0f;
	SteerCommand command;
	if (!driven) {
		// Parked: a light brake and the steering back to the centre.
		brake = 0.3f;
		steer_hold_time = 0.0f;
		return command;
	}

	// Pushing against the motion brakes; otherwise it drives, forwards or in reverse.
	const float d = drive_input;
	if (d > 0.01f) {
		if (p_fwd < -0.8f) {
			brake = d;
		} else {
			throttle = d;
		}
	} else if (d < -0.01f) {
		if (p_fwd > 0.8f) {
			brake = -d;
		} else {
			throttle = d;
		}
	}

	command.target = steer_limit_at(p_fwd) * steer_input;
	const bool outwards = Math::abs(command.target) > Math::abs(steer_angle) + 0.0001f && command.target * steer_angle >= 0.0f;
	if (!outwards) {
		steer_hold_time = 0.0f;
		return command;
	}
	if (Math::abs(steer_input) > 0.1f) {
		steer_hold_time = MIN(1.0f, steer_hold_time + p_dt);
	}
	if (!handbrake) {
		// At speed the wheels start turning slowly and reach the full rate after 0.7 s.
		const float b = 1.0f / (1.0f + Math::abs(p_fwd) / 14.0f);
		command.rate = b + (1.0f - b) * MIN(1.0f, steer_hold_time / 0.7f);
	}
	return command;
}

void CarBody::_turn_steering(const SteerCommand &p_command, float p_dt) {
	const float step = 2.4f * p_dt * p_command.rate;
	steer_angle += CLAMP(p_command.target - steer_angle, -step, step);
}

float CarBody::_engine_force(float p_fwd) const {
	// Reverse is weaker and cuts out beyond 7 m/s backwards.
	const float a = Math::abs(p_fwd);
	float f0 = power * throttle;
	if (throttle < 0.0f) {
		f0 = p_fwd < -7.0f ? 0.0f : f0 * 0.7f;
	}
	// A boost at low speed, and soft ground takes part of the force away.
	const float boost = 1.0f + LOW_SPEED_BOOST * MAX(0.0f, 1.0f - a / 8.0f);
	const float loss = MIN(0.8f, MAX(0.0f, (1.2f - 0.6f * MIN(1.0f, a / 8.0f)) * (1.0f - soft_grip)));
	return f0 * boost * (1.0f - (1.0f - paved_share) * loss);
}

int32_t CarBody::_drive_wheels(float p_force_per_wheel) {
	int32_t contacts = 0;
	int32_t paved = 0;
	const float brake_per_wheel = brake * brake_force;
	for (const WheelRef &ref : wheels) {
		VehicleWheel3D *wheel = ref.wheel;
		const bool in_contact = wheel->is_in_contact();
		bool on_paved = false;
		if (in_contact) {
			contacts += 1;
			Node3D *body = wheel->get_contact_body();
			if (body != nullptr && body->is_in_group("paved")) {
				on_paved = true;
				paved += 1;
			}
		}
		const bool steering = wheel->is_used_as_steering();
		if (on_moving_ground) {
			// The platform tyre model drives this wheel instead of the engine's.
			if (steering) {
				wheel->set_steering(steer_angle);
			}
			wheel->set_friction_slip(0.0f);
			wheel->set_engine_force(0.0f);
			wheel->set_brake(0.0f);
			continue;
		}
		const float surface = (!in_contact || on_paved) ? 1.0f : soft_grip;
		if (steering) {
			wheel->set_steering(steer_angle);
			wheel->set_friction_slip(steer_slip * surface);
		} else {
			float slip = drive_slip * surface;
			if (handbrake) {
				slip *= 0.5f;
			}
			wheel->set_friction_slip(slip);
		}
		wheel->set_engine_force((!handbrake && wheel->is_used_as_traction()) ? p_force_per_wheel : 0.0f);
		wheel->set_brake(handbrake ? MAX(2.0f * brake_force, brake_per_wheel) : brake_per_wheel);
		if (handbrake) {
			wheel->set_friction_slip(wheel->get_friction_slip() * (steering ? 0.55f : 0.45f));
		}
	}
	paved_share = contacts > 0 ? (float)paved / (float)contacts : 0.0f;
	return contacts;
}

void CarBody::_drive_on_platform(float p_force_per_wheel, int32_t p_contacts, float p_dt) {
	const float hb = handbrake ? 0.8f : 0.0f;
	const float base = driven ? 0.0f : 0.6f;
	for (const WheelRef &ref : wheels) {
		VehicleWheel3D *wheel = ref.wheel;
		if (!wheel->is_in_contact()) {
			continue;
		}
		// The handbrake holds the rear wheels only.
		const Vector3 p = wheel->get_position();
		const float b = MAX(base, MAX(p.z < 0.0f ? hb : 0.0f, brake));
		_apply_platform_tyre(wheel, p_force_per_wheel, b, p_contacts, p_dt);
	}
}

void CarBody::_apply_drag(const Vector3 &p_rel) {
	apply_central_force(-p_rel * p_rel.length() * drag_coef);
}

void CarBody::_apply_rolling_resistance(const Vector3 &p_rel, int32_t p_contacts) {
	// Against the horizontal motion, softer ground rolling harder, fading out below 1 m/s.
	if (p_contacts == 0) {
		return;
	}
	const float h = Math::sqrt(p_rel.x * p_rel.x + p_rel.z * p_rel.z);
	if (h > 0.05f) {
		const float k = 0.015f + 0.05f * (1.0f - paved_share);
		const float m = get_mass();
		apply_central_force(Vector3(-p_rel.x / h, 0.0f, -p_rel.z / h) * m * GRAVITY * k * MIN(1.0f, h));
	}
}

void CarBody::_drop_body_damping() {
	// The car brings its own drag; damping set on the body would fight it.
	if (get_linear_damp() != 0.0f) {
		set_linear_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
		set_linear_damp(0.0f);
		set_angular_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
		set_angular_damp(0.0f);
	}
}

void CarBody::_hold_still(const Vector3 &p_rel, float p_speed, int32_t p_contacts) {
	// Hold a car that should stand still, so it does not creep on a slope.
	if (p_contacts == 0) {
		return;
	}
	float k = 0.0f;
	if (!driven && p_speed < 1.5f) {
		k = 4.0f;
	} else if (driven && ((Math::abs(drive_input) < 0.01f && p_speed < 0.8f) || (handbrake && p_speed < 1.5f))) {
		k = 14.0f;
	}
	if (k > 0.0f) {
		const float m = get_mass();
		apply_central_force(-p_rel * m * k);
		const Vector3 w = get_angular_velocity();
		apply_torque((w - ground_angular_velocity) * (-2.0f * m));
	}
}

void CarBody::_update_engine(float p_fwd, double p_delta) {
	const float wheel_rpm = Math::abs(p_fwd) / wheel_radius * 60.0f / TWO_PI;
	const float dt = (float)p_delta;
	float rpm_w = 0.0f;

	if (throttle < 0.0f && p_fwd < 0.5f) {
		// Reverse has a single ratio and never shifts.
		gear = -1;
		shift_timer = MAX(0.0f, shift_timer - dt);
		rpm_w = wheel_rpm * REVERSE_RATIO * FINAL_DRIVE;
	} else {
		if (gear <= 0) {
			gear = 1;
		}
		shift_timer = MAX(0.0f, shift_timer - dt);
		rpm_w = wheel_rpm * gear_ratio(gear) * FINAL_DRIVE;
		if (shift_timer == 0.0f) {
			if (rpm_w > 3300.0f && gear <= 3 && throttle > 0.0f) {
				gear += 1;
				shift_timer = 0.6f;
				rpm_w = wheel_rpm * gear_ratio(gear) * FINAL_DRIVE;
			} else if (rpm_w < 1500.0f && gear > 1) {
				gear -= 1;
				shift_timer = 0.4f;
				rpm_w = wheel_rpm * gear_ratio(gear) * FINAL_DRIVE;
			}
		}
	}

	float target = 800.0f;
	if (driven) {
		// Below 1 m/s the engine revs freely with the throttle.
		const float idle = 800.0f + (Math::abs(p_fwd) < 1.0f ? 900.0f * Math::abs(throttle) : 0.0f);
		target = MAX(rpm_w, idle);
		if (target > 4200.0f) {
			target = 4200.0f;
		}
	}

	const float k = 1.0f - Math::exp(-8.0f * dt);
	engine_rpm += (target - engine_rpm) * k;
	load += (Math::abs(throttle) - load) * k;
}

// --- Moving ground, platform tyres and stability ---------------------------------------------------

void CarBody::_update_ground_motion(float p_dt) {
	Vector3 sum_v;
	Vector3 sum_w;
	int32_t n = 0;
	for (const WheelRef &ref : wheels) {
		VehicleWheel3D *wheel = ref.wheel;
		if (!wheel->is_in_contact()) {
			continue;
		}
		n += 1;
		Node3D *body = wheel->get_contact_body();
		const RigidBody3D *rigid = Object::cast_to<RigidBody3D>(body);
		if (rigid == nullptr) {
			continue;
		}
		const Vector3 p = wheel->get_global_position();
		ground_body_id = rigid->get_instance_id();
		ground_lost_time = 0.0f;
		sum_v += point_velocity(rigid, p);
		sum_w += rigid->get_angular_velocity();
	}

	if (n > 0) {
		ground_velocity = sum_v / (float)n;
		ground_angular_velocity = sum_w / (float)n;
		on_moving_ground = ground_velocity.length() > 0.3f || ground_angular_velocity.length() > 0.02f;
		return;
	}

	// In the air: for up to a second the last platform touched stays the reference, so a car that
	// hops on a moving deck keeps its speed relative to it.
	ground_velocity = Vector3();
	ground_angular_velocity = Vector3();
	ground_lost_time += p_dt;
	const RigidBody3D *rigid = Object::cast_to<RigidBody3D>(ground_body_id != 0 ? ObjectDB::get_instance(ground_body_id) : nullptr);
	if (rigid != nullptr && ground_lost_time < 1.0f) {
		ground_velocity = point_velocity(rigid, get_global_position());
		ground_angular_velocity = rigid->get_angular_velocity();
	}
	on_moving_ground = false;
}

void CarBody::_apply_platform_tyre(VehicleWheel3D *p_wheel, float p_engine_force, float p_brake, int32_t p_contacts, float p_dt) {
	ERR_FAIL_NULL(p_wheel);
	// The forces below cancel slip within one step; a paused world (no step) gets none.
	if (!(p_dt > 0.0f)) {
		return;
	}

	// Without a rigid body under the wheel the force acts against ground at rest, with no reaction.
	RigidBody3D *platform = Object::cast_to<RigidBody3D>(p_wheel->get_contact_body());

	const Vector3 cp = p_wheel->get_contact_point();
	const Vector3 n = safe_normalized(p_wheel->get_contact_normal());

	const Vector3 origin = get_global_position();
	const Vector3 r = cp - origin;
	const Vector3 w = get_angular_velocity();
	const Vector3 v = get_linear_velocity();
	Vector3 slip = v + w.cross(r);
	if (platform != nullptr) {
		slip -= point_velocity(platform, cp);
	}

	const Basis basis = get_global_transform().basis;
	Vector3 f = basis.get_column(2);
	if (p_wheel->is_used_as_steering()) {
		f = f.rotated(safe_normalized(basis.get_column(1)), p_wheel->get_steering());
	}
	f = safe_normalized(f - n * f.dot(n));
	const Vector3 s = safe_normalized(n.cross(f));

	const float m_w = get_mass() / (float)MAX(1, p_contacts);
	const float weight = GRAVITY * m_w;
	const float f_max = 0.9f * weight;
	const float vf = slip.dot(f);
	const float vs = slip.dot(s);

	float drive = p_wheel->is_used_as_traction() ? p_engine_force : 0.0f;
	if (p_brake > 0.0f) {
		// The force that would stop the rolling slip within the step, up to the braking share of grip.
		const float limit = MIN(1.0f, p_brake) * f_max;
		drive += CLAMP(m_w * (-vf) / p_dt, -limit, limit);
	}
	const float lon = CLAMP(drive - 0.015f * weight * vf, -f_max, f_max);
	const float lat = CLAMP(-vs * m_w / p_dt * 0.5f, -f_max, f_max);

	const Vector3 force = f * lon + s * lat;
	apply_force(force, r);
	if (platform != nullptr) {
		const Vector3 platform_origin = platform->get_global_position();
		platform->apply_force(-force, cp - platform_origin);
	}
}

void CarBody::_apply_stability(float p_fwd) {
	Vector3 sum;
	int32_t k = 0;
	for (const WheelRef &ref : wheels) {
		if (ref.wheel->is_in_contact()) {
			sum += ref.wheel->get_contact_normal();
			k += 1;
		}
	}

	const Basis basis = get_global_transform().basis;
	const Vector3 x = basis.get_column(0);
	const Vector3 y = basis.get_column(1);
	const Vector3 z = basis.get_column(2);
	const Vector3 w = get_angular_velocity();
	const float m = get_mass();
	// On one wheel, on its side or upside down the car is left to itself.
	if (k <= 1 || y.y <= 0.3f) {
		return;
	}

	const Vector3 n = safe_normalized(sum);
	const Vector3 wr = w - ground_angular_velocity;
	// Box inertia of the car's size about its forward and its left axis.
	const float inertia_roll = stability_inertia(m, height, half_width);
	const float inertia_pitch = stability_inertia(m, height, half_length);

	apply_torque(-z * (9.0f * z.dot(wr) + 55.0f * x.dot(n)) * inertia_roll);
	apply_torque(x * (10.0f * z.dot(n) - 3.0f * x.dot(wr)) * inertia_pitch);
	apply_central_force(-y * m * 0.0035f * (p_fwd * p_fwd));
}
