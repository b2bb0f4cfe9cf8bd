#include "heli_body.h"

#include "vehicle_common.hpp"

#include <godot_cpp/classes/engine.hpp>
#include <godot_cpp/classes/physics_direct_space_state3d.hpp>
#include <godot_cpp/classes/physics_material.hpp>
#include <godot_cpp/classes/physics_ray_query_parameters3d.hpp>
#include <godot_cpp/classes/world3d.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/rid.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/typed_array.hpp>

#include <algorithm>
#include <cmath>

using namespace godot;

namespace {

using vehicle::GRAVITY;

// Below this height the helicopter counts as standing on the ground.
const float GROUND_HEIGHT = 0.35f;
// The probe reports this when nothing lies below the body.
const float PROBE_RANGE = 120.0f;

inline float clampf(float p_value, float p_min, float p_max) {
	return std::min(std::max(p_value, p_min), p_max);
}

// Speed across the ground plane.
inline float horizontal_speed(const Vector3 &p_v) {
	return std::sqrt(p_v.x * p_v.x + p_v.z * p_v.z);
}

} // namespace

void HeliBody::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_box_inertia", "size", "k"), &HeliBody::set_box_inertia);

	ClassDB::bind_method(D_METHOD("set_collective", "v"), &HeliBody::set_collective);
	ClassDB::bind_method(D_METHOD("get_collective"), &HeliBody::get_collective);
	ADD_PROPERTY(PropertyInfo(Variant::FLOAT, "collective"), "set_collective", "get_collective");
	ClassDB::bind_method(D_METHOD("set_pitch_in", "v"), &HeliBody::set_pitch_in);
	ClassDB::bind_method(D_METHOD("get_pitch_in"), &HeliBody::get_pitch_in);
	ADD_PROPERTY(PropertyInfo(Variant::FLOAT, "pitch_in"), "set_pitch_in", "get_pitch_in");
	ClassDB::bind_method(D_METHOD("set_side_in", "v"), &HeliBody::set_side_in);
	ClassDB::bind_method(D_METHOD("get_side_in"), &HeliBody::get_side_in);
	ADD_PROPERTY(PropertyInfo(Variant::FLOAT, "side_in"), "set_side_in", "get_side_in");
	ClassDB::bind_method(D_METHOD("set_yaw_in", "v"), &HeliBody::set_yaw_in);
	ClassDB::bind_method(D_METHOD("get_yaw_in"), &HeliBody::get_yaw_in);
	ADD_PROPERTY(PropertyInfo(Variant::FLOAT, "yaw_in"), "set_yaw_in", "get_yaw_in");
	ClassDB::bind_method(D_METHOD("set_climb", "v"), &HeliBody::set_climb);
	ClassDB::bind_method(D_METHOD("get_climb"), &HeliBody::get_climb);
	ADD_PROPERTY(PropertyInfo(Variant::FLOAT, "climb"), "set_climb", "get_climb");
	ClassDB::bind_method(D_METHOD("set_max_lift_g", "v"), &HeliBody::set_max_lift_g);
	ClassDB::bind_method(D_METHOD("get_max_lift_g"), &HeliBody::get_max_lift_g);
	ADD_PROPERTY(PropertyInfo(Variant::FLOAT, "max_lift_g"), "set_max_lift_g", "get_max_lift_g");
	ClassDB::bind_method(D_METHOD("set_engine_on", "v"), &HeliBody::set_engine_on);
	ClassDB::bind_method(D_METHOD("get_engine_on"), &HeliBody::get_engine_on);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "engine_on"), "set_engine_on", "get_engine_on");
	ClassDB::bind_method(D_METHOD("set_piloted", "v"), &HeliBody::set_piloted);
	ClassDB::bind_method(D_METHOD("get_piloted"), &HeliBody::get_piloted);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "piloted"), "set_piloted", "get_piloted");
	ClassDB::bind_method(D_METHOD("set_acro", "v"), &HeliBody::set_acro);
	ClassDB::bind_method(D_METHOD("get_acro"), &HeliBody::get_acro);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "acro"), "set_acro", "get_acro");

	ClassDB::bind_method(D_METHOD("get_rpm"), &HeliBody::get_rpm);
	ClassDB::bind_method(D_METHOD("get_lift"), &HeliBody::get_lift);
	ClassDB::bind_method(D_METHOD("get_altitude"), &HeliBody::get_altitude);
	ClassDB::bind_method(D_METHOD("get_grounded"), &HeliBody::get_grounded);
	ClassDB::bind_method(D_METHOD("get_airspeed"), &HeliBody::get_airspeed);
}

void HeliBody::set_box_inertia(const Vector3 &p_size, float p_k) {
	const float s = get_mass() / 12.0f * p_k;
	const Vector3 e = vehicle::box_square_sums(p_size);
	const Vector3 inertia(s * e.x, s * e.y, s * e.z);
	// The control torques scale with the inertia: a NaN, infinite or negative one would turn them
	// into NaN, infinite or wrong-way torques.
	ERR_FAIL_COND_MSG(!vehicle::is_usable_inertia(inertia), "HeliBody.set_box_inertia: size and k must give a finite inertia that is not negative; the inertia is kept.");
	set_inertia(inertia);
}

void HeliBody::set_engine_on(bool p_value) {
	engine_on = p_value;
	// Starting the engine must wake a parked helicopter, or the rotor would never spool.
	if (p_value) {
		set_sleeping(false);
	}
}

void HeliBody::set_piloted(bool p_value) {
	piloted = p_value;
	if (p_value) {
		set_sleeping(false);
	}
}

float HeliBody::get_airspeed() const {
	return get_linear_velocity().length();
}

void HeliBody::_ready() {
	set_physics_process(true);
	// A low-friction skid lets the helicopter taxi; a material set by the scene wins.
	if (get_physics_material_override().is_null()) {
		Ref<PhysicsMaterial> material;
		material.instantiate();
		material->set_friction(0.1f);
		set_physics_material_override(material);
	}
}

float HeliBody::_probe_altitude() {
	Ref<World3D> world = get_world_3d();
	ERR_FAIL_COND_V_MSG(world.is_null(), PROBE_RANGE, "HeliBody is not in a 3D world; the altitude reads as a miss.");
	PhysicsDirectSpaceState3D *space = world->get_direct_space_state();
	ERR_FAIL_NULL_V(space, PROBE_RANGE);

	const Vector3 from = get_global_position() + Vector3(0.0f, 0.5f, 0.0f);
	const Vector3 to = from - Vector3(0.0f, PROBE_RANGE, 0.0f);
	TypedArray<RID> exclude;
	exclude.push_back(get_rid());
	Ref<PhysicsRayQueryParameters3D> query = PhysicsRayQueryParameters3D::create(from, to, 1, exclude);

	const Dictionary hit = space->intersect_ray(query);
	if (hit.is_empty()) {
		return PROBE_RANGE;
	}
	const Vector3 position = hit["position"];
	// The ray starts above the origin, so a hit can lie above it: that reads as 0.
	return std::max(0.0f, (from.y - 0.5f) - position.y);
}

void HeliBody::_physics_process(double p_delta) {
	if (Engine::get_singleton()->is_editor_hint()) {
		return;
	}
	if (is_freeze_enabled()) {
		return;
	}

	const float dt = (float)p_delta;
	const float m = get_mass();
	const Basis basis = get_global_transform().basis;

	_measure_altitude();
	rpm = vehicle::spool_toward(rpm, engine_on ? 1.0f : 0.0f, spool_up, spool_down, dt);
	const Vector3 v = get_linear_velocity();
	const Controls in = _controls();
	_apply_lift(in, basis.get_column(1), v, m);
	_apply_drag(v, m);
	// On the ground with too little lift to fly, the helicopter taxis instead.
	if (grounded && lift < 0.5f * (m * GRAVITY)) {
		_taxi(in, basis, v, m);
		return;
	}
	_fly(in, basis, v);
}

void HeliBody::_measure_altitude() {
	altitude = _probe_altitude();
	grounded = altitude < GROUND_HEIGHT;
}

HeliBody::Controls HeliBody::_controls() const {
	// Nobody at the controls, in the air, engine running: hover in place with neutral inputs.
	Controls in;
	in.auto_hover = !piloted && !grounded && engine_on;
	in.collective = in.auto_hover ? 0.0f : collective;
	in.pitch = in.auto_hover ? 0.0f : pitch_in;
	in.side = in.auto_hover ? 0.0f : side_in;
	in.yaw = in.auto_hover ? 0.0f : yaw_in;
	return in;
}

void HeliBody::_apply_lift(const Controls &p_in, const Vector3 &p_up, const Vector3 &p_v, float p_mass) {
	// Collective: hold a commanded vertical speed.
	lift = 0.0f;
	if (rpm > 0.02f) {
		float vs = p_in.collective > 0.0f ? p_in.collective * climb : p_in.collective * descent;
		// Near the ground the allowed sink rate shrinks so that a full-down collective still lands softly.
		if (!p_in.auto_hover && altitude < 8.0f && vs < 0.0f) {
			vs = std::max(vs, -0.8f - 0.5f * altitude);
		}
		const float a = clampf(2.5f * (vs - p_v.y), -7.0f, 9.0f);
		float thrust = (a + GRAVITY) * p_mass / std::max(0.45f, p_up.y);
		const bool idle = (piloted && grounded && p_in.collective <= 0.05f) || (!piloted && !p_in.auto_hover);
		if (idle) {
			thrust = 0.3f * p_mass * GRAVITY;
		}
		lift = std::min(p_mass * GRAVITY * max_lift_g, std::max(0.0f, thrust)) * (rpm * rpm);
	}
	apply_central_force(p_up * lift);
}

void HeliBody::_apply_drag(const Vector3 &p_v, float p_mass) {
	const float hs = horizontal_speed(p_v);
	apply_central_force(-(Vector3(drag_h * hs * p_v.x, drag_v * std::abs(p_v.y) * p_v.y, drag_h * hs * p_v.z) * p_mass));
}

void HeliBody::_taxi(const Controls &p_in, const Basis &p_basis, const Vector3 &p_v, float p_mass) {
	const Vector3 up = p_basis.get_column(1);
	const Vector3 forward = p_basis.get_column(2);
	// The inputs count only with a pilot aboard.
	const float p = piloted ? 1.0f : 0.0f;
	const Vector3 f = vehicle::safe_normalized(Vector3(forward.x, 0.0f, forward.z));
	const float vf = p_v.dot(f);
	const float target = p_in.pitch > 0.0f ? p * p_in.pitch * 6.0f : p * p_in.pitch * 3.0f;
	Vector3 force = f * (target - vf) * 1.5f * p_mass - (Vector3(p_v.x, 0.0f, p_v.z) - f * vf) * 3.0f * p_mass;
	const float force_cap = 0.4f * p_mass * GRAVITY;
	const float force_len = force.length();
	if (force_len > force_cap) {
		force = force * (force_cap / force_len);
	}
	apply_central_force(force);

	float cmd = 0.5f * (p_in.side + p_in.yaw) * p * std::min(1.0f, std::abs(vf) / 1.5f + 0.4f);
	// Steering is mirrored while rolling backwards, so the tail swings the way the stick points.
	if (vf < -0.3f) {
		cmd = -cmd;
	}
	const Vector3 w = get_angular_velocity();
	const Vector3 inertia = get_inertia();
	apply_torque(up * (-4.0f * inertia.y * (cmd + w.dot(up))));
}

void HeliBody::_fly(const Controls &p_in, const Basis &p_basis, const Vector3 &p_v) {
	const Vector3 left = p_basis.get_column(0);
	const Vector3 up = p_basis.get_column(1);
	const Vector3 forward = p_basis.get_column(2);
	const float hs = horizontal_speed(p_v);
	const float pitch = std::asin(clampf(-forward.y, -1.0f, 1.0f));
	const float roll = std::asin(clampf(left.y, -1.0f, 1.0f));
	const float s = clampf((hs - 5.0f) / 10.0f, 0.0f, 1.0f);

	float pitch_target;
	if (std::abs(p_in.pitch) < 0.05f) {
		// No cyclic: nose up against forward motion to come to a stop.
		pitch_target = -clampf(0.04f * p_v.dot(forward), -0.25f, 0.25f);
	} else {
		pitch_target = p_in.pitch * pitch_max;
	}

	float roll_target = roll_max * p_in.side * (0.7f + 0.3f * s);
	if (std::abs(p_in.side) < 0.05f || s < 0.5f) {
		// Bank against sideways drift, fading out as forward speed builds up.
		const float correction = clampf(0.03f * p_v.dot(left), -0.12f, 0.12f);
		roll_target += p_in.auto_hover ? correction : correction * (1.0f - s);
	}

	float yaw_target = 0.0f;
	if (!p_in.auto_hover) {
		// At speed the bank turns the nose as well, so the turn stays coordinated.
		yaw_target = (1.0f - 0.5f * s) * p_in.yaw * yaw_rate + s * GRAVITY * std::tan(clampf(roll, -0.6f, 0.6f)) / std::max(8.0f, hs);
	}

	const Vector3 w = get_angular_velocity();
	const float w_pitch = w.dot(left);
	const float w_yaw = w.dot(up);
	const float w_roll = w.dot(forward);
	float pitch_cmd;
	float roll_cmd;
	if (acro && !p_in.auto_hover) {
		pitch_cmd = 3.0f * (p_in.pitch - w_pitch);
		roll_cmd = 3.0f * (1.4f * p_in.side - w_roll);
	} else {
		pitch_cmd = 6.0f * (pitch_target - pitch) - 3.6f * w_pitch;
		roll_cmd = 6.0f * (roll_target - roll) - 3.6f * w_roll;
	}
	const float yaw_cmd = 3.0f * (yaw_target + w_yaw);

	// Control authority fades with the rotor.
	const Vector3 inertia = get_inertia();
	apply_torque((left * pitch_cmd * inertia.x + forward * roll_cmd * inertia.z - up * yaw_cmd * inertia.y) * std::min(1.0f, 1.2f * (rpm * rpm)));
}
