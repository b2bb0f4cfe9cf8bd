#include "aircraft_body.h"

#include "vehicle_common.hpp"

#include <godot_cpp/classes/engine.hpp>
#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/physics_direct_space_state3d.hpp>
#include <godot_cpp/classes/physics_ray_query_parameters3d.hpp>
#include <godot_cpp/classes/world3d.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/defs.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/core/math.hpp>
#include <godot_cpp/core/object.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/rid.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/typed_array.hpp>

using namespace godot;

using vehicle::GRAVITY;
using vehicle::safe_normalized;

void AircraftBody::_bind_methods() {
	ClassDB::bind_method(D_METHOD("add_leg", "pos", "radius", "steer", "spring"), &AircraftBody::add_leg);
	ClassDB::bind_method(D_METHOD("clear_legs"), &AircraftBody::clear_legs);
	ClassDB::bind_method(D_METHOD("set_box_inertia", "size", "k"), &AircraftBody::set_box_inertia);
	ClassDB::bind_method(D_METHOD("get_leg_count"), &AircraftBody::get_leg_count);
	ClassDB::bind_method(D_METHOD("get_leg_compression", "i"), &AircraftBody::get_leg_compression);
	ClassDB::bind_method(D_METHOD("get_leg_roll_speed", "i"), &AircraftBody::get_leg_roll_speed);
	ClassDB::bind_method(D_METHOD("get_leg_contact", "i"), &AircraftBody::get_leg_contact);
	ClassDB::bind_method(D_METHOD("get_nose_steer"), &AircraftBody::get_nose_steer);
	ClassDB::bind_method(D_METHOD("get_vertical_speed"), &AircraftBody::get_vertical_speed);
	ClassDB::bind_method(D_METHOD("get_last_touchdown_vs"), &AircraftBody::get_last_touchdown_vs);

#define AIRCRAFT_PROPERTY(m_type, m_name)                                                   \
	ClassDB::bind_method(D_METHOD("set_" #m_name, "v"), &AircraftBody::set_##m_name);      \
	ClassDB::bind_method(D_METHOD("get_" #m_name), &AircraftBody::get_##m_name);           \
	ClassDB::add_property(get_class_static(), PropertyInfo(Variant::m_type, #m_name), "set_" #m_name, "get_" #m_name);

	AIRCRAFT_PROPERTY(BOOL, arcade)
	AIRCRAFT_PROPERTY(FLOAT, wing_area)
	AIRCRAFT_PROPERTY(FLOAT, thrust_max)
	AIRCRAFT_PROPERTY(FLOAT, prop_v)
	AIRCRAFT_PROPERTY(FLOAT, flaps_speed)
	AIRCRAFT_PROPERTY(FLOAT, control_speed)
	AIRCRAFT_PROPERTY(FLOAT, throttle)
	AIRCRAFT_PROPERTY(FLOAT, elevator)
	AIRCRAFT_PROPERTY(FLOAT, aileron)
	AIRCRAFT_PROPERTY(FLOAT, rudder)
	AIRCRAFT_PROPERTY(FLOAT, taxi)
	AIRCRAFT_PROPERTY(BOOL, brake)
	AIRCRAFT_PROPERTY(BOOL, engine_on)
	AIRCRAFT_PROPERTY(BOOL, piloted)
#undef AIRCRAFT_PROPERTY

	ClassDB::bind_method(D_METHOD("get_rpm"), &AircraftBody::get_rpm);
	ClassDB::bind_method(D_METHOD("get_flaps"), &AircraftBody::get_flaps);
	ClassDB::bind_method(D_METHOD("get_airspeed"), &AircraftBody::get_airspeed);
	ClassDB::bind_method(D_METHOD("get_alpha"), &AircraftBody::get_alpha);
	ClassDB::bind_method(D_METHOD("get_on_ground"), &AircraftBody::get_on_ground);
	ClassDB::bind_method(D_METHOD("get_stalled"), &AircraftBody::get_stalled);
	ClassDB::bind_method(D_METHOD("get_reverser"), &AircraftBody::get_reverser);
	ClassDB::bind_method(D_METHOD("get_paved"), &AircraftBody::get_paved);
}

void AircraftBody::_ready() {
	set_physics_process(true);
}

// --- legs -------------------------------------------------------------------------------------

void AircraftBody::add_leg(const Vector3 &pos, float radius, bool steer, float spring) {
	// The leg step divides by the stiffness: a leg without a positive, finite spring would
	// push with an infinite or NaN force.
	ERR_FAIL_COND_MSG(!(spring > 0.0f) || !Math::is_finite(spring), "AircraftBody.add_leg: spring must be positive and finite.");
	// The leg's ray and spring deflection are built from its point and wheel radius.
	ERR_FAIL_COND_MSG(!pos.is_finite() || !Math::is_finite(radius), "AircraftBody.add_leg: pos and radius must be finite.");
	Leg leg;
	leg.pos = pos;
	leg.radius = radius;
	leg.steer = steer;
	leg.spring = spring;
	legs.push_back(leg);
	legs_ready = false;
}

void AircraftBody::clear_legs() {
	legs.clear();
}

int AircraftBody::get_leg_count() const {
	return (int)legs.size();
}

float AircraftBody::get_leg_compression(int i) const {
	if (i < 0 || i >= (int)legs.size()) {
		return 0.0f;
	}
	return legs[(size_t)i].compression;
}

float AircraftBody::get_leg_roll_speed(int i) const {
	if (i < 0 || i >= (int)legs.size()) {
		return 0.0f;
	}
	return legs[(size_t)i].roll_speed;
}

bool AircraftBody::get_leg_contact(int i) const {
	if (i < 0 || i >= (int)legs.size()) {
		return false;
	}
	return legs[(size_t)i].contact;
}

void AircraftBody::set_box_inertia(const Vector3 &size, float k) {
	const float m = get_mass();
	const Vector3 e = vehicle::box_square_sums(size);
	const Vector3 inertia(m * e.x / 12.0f * k, m * e.y / 12.0f * k, m * e.z / 12.0f * k);
	// The control torques scale with the inertia: a NaN, infinite or negative one would turn them
	// into NaN, infinite or wrong-way torques.
	ERR_FAIL_COND_MSG(!vehicle::is_usable_inertia(inertia), "AircraftBody.set_box_inertia: size and k must give a finite inertia that is not negative; the inertia is kept.");
	set_inertia(inertia);
}

void AircraftBody::_update_leg_shares() {
	const float com_z = get_center_of_mass_mode() == CENTER_OF_MASS_MODE_CUSTOM ? get_center_of_mass().z : 0.0f;
	if (legs.empty()) {
		return;
	}
	float sum = 0.0f;
	int n = 0;
	float nose_z = 0.0f;
	for (const Leg &leg : legs) {
		if (leg.steer) {
			nose_z = leg.pos.z; // the last steering leg decides
		} else {
			sum += leg.pos.z;
			n++;
		}
	}
	if (n == 0) {
		return; // no main leg yet: try again next tick
	}
	const float mean = sum / (float)n;
	float s = (com_z - mean) / (nose_z - mean);
	// Written so that a NaN ratio (nose and centre of mass both at the main legs' mean, 0 / 0)
	// lands on the lower bound: with the centre of mass over the main legs, the nose carries
	// the least weight.
	if (!(s >= 0.04f)) {
		s = 0.04f;
	}
	if (s > 0.5f) {
		s = 0.5f;
	}
	const float main_share = (1.0f - s) / (float)n;
	for (Leg &leg : legs) {
		leg.load_share = leg.steer ? s : main_share;
	}
	legs_ready = true;
}

int AircraftBody::_step_legs(float p_dt, const Basis &p_basis, bool p_brake) {
	PhysicsDirectSpaceState3D *space = nullptr;
	{
		Ref<World3D> world = get_world_3d();
		if (world.is_valid()) {
			space = world->get_direct_space_state();
		}
	}
	const Transform3D t = get_global_transform();
	const Vector3 v = get_linear_velocity();
	const Vector3 w = get_angular_velocity();
	const Vector3 p0 = get_global_position();
	const float m = get_mass();

	paved = true;

	TypedArray<RID> exclude;
	exclude.push_back(get_rid());

	// Full nose-wheel authority at rest, fading to 6 % at speed so the rudder does not swerve
	// the aircraft on the take-off run. Positive rudder turns the heading to the right (-X).
	nose_steer = CLAMP(1.0f - airspeed / 22.0f, 0.06f, 1.0f) * 0.9f * (-rudder);

	if (legs.empty()) {
		return 0;
	}
	// Outside a tree there is no world to cast into.
	ERR_FAIL_NULL_V_MSG(space, 0, "AircraftBody: no physics space (the body is not in a scene tree).");
	ERR_FAIL_COND_V_MSG(!(p_dt > 0.0f), 0, "AircraftBody: the physics time step must be positive.");

	const Vector3 up = p_basis.get_column(1);
	const Vector3 forward = p_basis.get_column(2);
	int count = 0;

	for (Leg &leg : legs) {
		const Vector3 start = t.xform(leg.pos + Vector3(0.0f, leg_ray_up, 0.0f));
		const Vector3 end = start - up * (leg_ray_up + leg.radius + leg_travel);
		const Dictionary hit = space->intersect_ray(PhysicsRayQueryParameters3D::create(start, end, 1, exclude));

		const bool was_touching = leg.contact;
		leg.contact = !hit.is_empty();
		if (!leg.contact) {
			leg.compression = 0.0f;
			continue;
		}
		count++;
		const Vector3 point = hit["position"];
		const Vector3 normal = hit["normal"];

		// Spring deflection including the static sag: at zero compression the spring already
		// carries this leg's weight.
		const float weight = m * leg.load_share;
		const float sag = GRAVITY * weight / leg.spring;
		const float d = (point - start).length();
		const float x = (leg.radius + leg_ray_up) - d + sag;
		leg.compression = x - sag > 0.0f ? x - sag : 0.0f;

		const Vector3 r = point - p0;
		const Vector3 vp = v + w.cross(r);
		const float vup = vp.dot(up);

		if (!was_touching && vup < -3.0f && air_time > 1.0f) {
			last_touchdown_vs = vup;
		}

		bool on_paved = false;
		Object *collider = hit["collider"];
		if (collider != nullptr && collider->is_class("Node")) {
			on_paved = static_cast<Node *>(collider)->is_in_group("paved");
		}
		if (!on_paved) {
			paved = false;
		}

		// Spring and damper (1.1 of critical for this leg's mass), then the bump stop.
		float f_up = leg.spring * x - 2.0f * Math::sqrt(leg.spring * weight) * 1.1f * vup;
		if (f_up < 0.0f) {
			f_up = 0.0f;
		}
		if (x > leg_travel) {
			f_up += (x - leg_travel) * leg.spring * 8.0f;
		}
		Vector3 force = up * f_up;

		Vector3 heading = forward;
		if (leg.steer) {
			heading = heading.rotated(up, nose_steer);
		}
		const Vector3 f = safe_normalized(heading - normal * heading.dot(normal));
		const Vector3 s = safe_normalized(normal.cross(f));

		leg.roll_speed = vp.dot(f);
		const float lateral = vp.dot(s);

		// weight / dt × speed is the force that stops this leg's share of the mass in one step.
		const float mu = on_paved ? 0.85f : 0.55f;
		const float side = CLAMP(-lateral * weight / p_dt * 0.5f, -mu * f_up, mu * f_up);
		force += s * side;

		const float crr = on_paved ? 0.012f : 0.07f;
		const float rr = MIN(Math::abs(leg.roll_speed) * weight / p_dt, crr * f_up);
		const float sign = leg.roll_speed > 0.0f ? 1.0f : (leg.roll_speed < 0.0f ? -1.0f : 0.0f);
		force -= f * sign * rr;

		if (p_brake && !leg.steer) {
			const float b = CLAMP(-leg.roll_speed * weight / p_dt * 0.5f, -0.5f * f_up, 0.5f * f_up);
			force += f * b;
		}

		if (!p_brake && throttle < 0.02f && !leg.steer) {
			const float target = taxi > 0.0f ? 6.0f * taxi : 3.0f * taxi;
			bool drive_on = true;
			float gain = 0.8f;
			float limit = 0.25f * f_up;
			if (!(Math::abs(taxi) > 0.05f)) {
				// Inside the dead band: hold the aircraft still, but only at taxi speeds.
				drive_on = Math::abs(leg.roll_speed) < 8.0f;
				gain = 3.0f;
				limit = 0.4f * f_up;
			}
			if (drive_on) {
				const float drive = CLAMP(gain * (target - leg.roll_speed) * weight, -limit, limit);
				apply_central_force(f * drive);
			}
		}

		apply_force(force, r);
	}
	return count;
}

// --- flight model -----------------------------------------------------------------------------

void AircraftBody::_physics_process(double p_delta) {
	if (Engine::get_singleton()->is_editor_hint()) {
		return;
	}
	if (is_freeze_enabled()) {
		return;
	}
	const float dt = (float)p_delta;

	if (!legs_ready) {
		_update_leg_shares();
	}
	const Basis basis = get_global_transform().basis;
	_spool_engine(dt);
	const int touching = _step_legs(dt, basis, brake);
	_track_ground_contact(touching, dt);
	_damp_on_gear(touching, basis);

	const Airflow air = _measure_airflow(basis);
	_move_flaps(dt);
	float cl;
	float cd;
	_aero_coefficients(cl, cd);
	const bool arcade_air = arcade && !on_ground;
	if (airspeed > 0.5f && !arcade_air) {
		_apply_aero(air, basis, cl, cd);
	}
	_apply_thrust(basis);
	if (arcade_air) {
		_apply_arcade(air, basis);
	}
	_apply_controls(air, basis, arcade_air);
}

void AircraftBody::_spool_engine(float p_dt) {
	// Towards the throttle setting, idling at 0.25 while the engine runs.
	const float target = engine_on ? 0.25f + 0.75f * throttle : 0.0f;
	rpm = vehicle::spool_toward(rpm, target, spool_up, spool_down, p_dt);
}

void AircraftBody::_track_ground_contact(int p_touching, float p_dt) {
	on_ground = p_touching > 0;
	if (p_touching == 0) {
		air_time += p_dt;
	} else {
		air_time = 0.0f;
	}
}

void AircraftBody::_damp_on_gear(int p_touching, const Basis &p_basis) {
	// On the gear, damp pitch and roll so the aircraft does not rock on its springs; weaker
	// with speed so it can still rotate for take-off.
	if (p_touching < 2) {
		return;
	}
	const Vector3 ax_x = p_basis.get_column(0);
	const Vector3 ax_z = p_basis.get_column(2);
	const Vector3 w = get_angular_velocity();
	const Vector3 inertia = get_inertia();
	const Vector3 v = get_linear_velocity();
	const float k = 6.0f * CLAMP(1.0f - v.length() / 30.0f, 0.2f, 1.0f);
	apply_torque((ax_x * (inertia.x * w.dot(ax_x)) + ax_z * (inertia.z * w.dot(ax_z))) * -k);
}

AircraftBody::Airflow AircraftBody::_measure_airflow(const Basis &p_basis) {
	Airflow air;
	air.v = get_linear_velocity();
	airspeed = air.v.length();
	air.q = 0.6125f * air.v.length_squared();
	air.fwd = air.v.dot(p_basis.get_column(2));
	if (air.fwd > 1.0f) {
		alpha = Math::atan2(-air.v.dot(p_basis.get_column(1)), air.fwd);
		air.beta = Math::atan2(air.v.dot(p_basis.get_column(0)), air.fwd);
	} else {
		alpha = 0.0f;
	}
	return air;
}

void AircraftBody::_move_flaps(float p_dt) {
	// Out below flaps_speed, in above it, at 0.15 of full travel per second.
	const float target = airspeed < flaps_speed ? 1.0f : 0.0f;
	const float step = 0.15f * p_dt;
	if (Math::abs(target - flaps) <= step) {
		flaps = target;
	} else {
		flaps += target > flaps ? step : -step;
	}
}

void AircraftBody::_aero_coefficients(float &r_cl, float &r_cd) {
	const float cd_flaps = 0.05f * flaps;
	const float cl_flap_term = cl_flaps * flaps;
	float cd_stall = 0.0f;
	if (alpha > stall_alpha) {
		r_cl = MAX(0.45f, 1.0f - (alpha - stall_alpha) * 2.5f) * (cl_slope * stall_alpha + cl_zero + cl_flap_term);
		cd_stall = 0.12f;
		stalled = true;
	} else if (alpha < -0.18f) {
		r_cl = MAX(0.45f, 1.0f - (-0.18f - alpha) * 2.5f) * (cl_zero - cl_slope * 0.18f);
		cd_stall = 0.12f;
		stalled = true;
	} else {
		r_cl = alpha * cl_slope + cl_zero + cl_flap_term;
		stalled = false;
	}
	r_cd = induced_k * r_cl * r_cl + cd_zero + cd_flaps + cd_stall;
}

void AircraftBody::_apply_aero(const Airflow &p_air, const Basis &p_basis, float p_cl, float p_cd) {
	const Vector3 ax_x = p_basis.get_column(0);
	const Vector3 vhat = p_air.v / airspeed;
	const float qs = p_air.q * wing_area;
	// No lift when flying along the wing axis (a non-finite direction counts as none).
	Vector3 lift_dir = vhat.cross(ax_x);
	if (!lift_dir.is_finite()) {
		lift_dir = Vector3();
	}
	if (lift_dir.length_squared() > 1e-6f) {
		apply_central_force(lift_dir.normalized() * (qs * p_cl));
	}
	apply_central_force(-vhat * (qs * p_cd));
	if (!on_ground) {
		apply_central_force(-ax_x * (qs * 0.08f * p_air.beta));
	}
}

void AircraftBody::_apply_thrust(const Basis &p_basis) {
	float thrust = 0.0f;
	if (!engine_on) {
		reverser = false;
	} else {
		// Creep at idle so the aircraft can taxi on the engine alone; gone from 12 m/s.
		const float creep = MIN(1.0f, 4.0f * rpm) * thrust_max * 0.035f * MAX(0.0f, 1.0f - airspeed / 12.0f);
		if (on_ground && brake && throttle < 0.02f) {
			reverser = airspeed > 12.0f;
			thrust = reverser ? -0.3f * thrust_max * CLAMP(rpm, 0.3f, 1.0f) : creep;
		} else {
			reverser = false;
			if (throttle < 0.02f) {
				thrust = creep;
			} else {
				// A prop_v of zero (either sign) has the thrust faded out at every airspeed; the
				// formula would give 0 / 0 at rest, or an infinite fade times a zero spool.
				const float fade = prop_v == 0.0f ? 0.0f : MAX(0.0f, 1.0f - airspeed / prop_v);
				thrust = CLAMP((rpm - 0.25f) / 0.75f, 0.0f, 1.0f) * thrust_max * fade;
			}
		}
	}
	apply_central_force(p_basis.get_column(2) * thrust);
}

void AircraftBody::_apply_arcade(const Airflow &p_air, const Basis &p_basis) {
	const Vector3 ax_z = p_basis.get_column(2);
	const float fwd = p_air.fwd;
	const float s = CLAMP((fwd - arcade_v_min) / MAX(1.0f, arcade_v_full - arcade_v_min), 0.0f, 1.0f);
	const float m = get_mass();
	apply_central_force(-ax_z * (arcade_drag * fwd * Math::abs(fwd)));
	apply_central_force(-(p_air.v - ax_z * fwd) * (m * 2.2f * MAX(0.45f, s)));
	// At full ramp: cancel the part of gravity across the nose axis.
	apply_central_force((Vector3(0.0f, GRAVITY, 0.0f) - ax_z * (GRAVITY * ax_z.y)) * (m * s));
	alpha = 0.0f;
	stalled = fwd < arcade_v_min;
}

void AircraftBody::_apply_controls(const Airflow &p_air, const Basis &p_basis, bool p_arcade_air) {
	const Vector3 ax_x = p_basis.get_column(0); // left
	const Vector3 ax_y = p_basis.get_column(1); // up
	const Vector3 ax_z = p_basis.get_column(2); // forward
	const Vector3 w = get_angular_velocity();
	const Vector3 inertia = get_inertia();
	float a = CLAMP(p_air.q / (0.6125f * control_speed * control_speed), 0.0f, 1.6f);
	// A control_speed of 0 at rest makes the ratio 0 / 0: no airflow, no authority (as for any
	// other control speed), rather than NaN torques.
	if (!(a >= 0.0f)) {
		a = 0.0f;
	}
	if (p_arcade_air) {
		a = MAX(a, 0.7f);
	}
	const float w_pitch = w.dot(ax_x); // positive: nose down
	const float w_yaw = w.dot(ax_y); // positive: nose left
	const float w_roll = w.dot(ax_z); // positive: roll right

	float pitch;
	float roll;
	float yaw;
	if (on_ground) {
		pitch = 2.0f * a * (0.22f * elevator + w_pitch);
		roll = 0.0f;
		yaw = a * (0.6f * rudder + 1.5f * w_yaw);
	} else {
		pitch = 0.6f * w_pitch + 3.0f * a * (0.35f * elevator + w_pitch);
		if (alpha > stall_alpha) {
			pitch -= 4.0f * a * (alpha - stall_alpha); // nose down out of the stall
		}
		roll = 2.2f * a * (0.3f * aileron - w_roll) - 0.4f * w_roll;
		const float slip = p_arcade_air ? 0.0f : 3.0f * p_air.beta; // weathervane into the relative wind
		yaw = a * (0.6f * 0.35f * rudder - slip + 1.5f * w_yaw);
	}
	apply_torque(-ax_x * pitch * inertia.x + ax_z * roll * inertia.z - ax_y * yaw * inertia.y);

	if (p_arcade_air) {
		// Turn with the bank like a coordinated turn would.
		const float bank = CLAMP(Math::asin(CLAMP(ax_x.y, -1.0f, 1.0f)), -1.2f, 1.2f);
		const float r = -GRAVITY * Math::tan(bank) / MAX(30.0f, p_air.fwd);
		apply_torque(Vector3(0.0f, 2.5f * inertia.y * (r - w.y), 0.0f));
	}
}

// --- properties -------------------------------------------------------------------------------

void AircraftBody::set_arcade(bool v) { arcade = v; }
bool AircraftBody::get_arcade() const { return arcade; }
void AircraftBody::set_wing_area(float v) {
	// Lift and drag scale with the area; a negative one would make the drag push the aircraft on.
	ERR_FAIL_COND_MSG(!Math::is_finite(v) || !(v >= 0.0f), "AircraftBody.set_wing_area: the wing area must be finite and not negative; the area is kept.");
	wing_area = v;
}
float AircraftBody::get_wing_area() const { return wing_area; }
void AircraftBody::set_thrust_max(float v) { thrust_max = v; }
float AircraftBody::get_thrust_max() const { return thrust_max; }
void AircraftBody::set_prop_v(float v) { prop_v = v; }
float AircraftBody::get_prop_v() const { return prop_v; }
void AircraftBody::set_flaps_speed(float v) { flaps_speed = v; }
float AircraftBody::get_flaps_speed() const { return flaps_speed; }
void AircraftBody::set_control_speed(float v) { control_speed = v; }
float AircraftBody::get_control_speed() const { return control_speed; }
void AircraftBody::set_throttle(float v) { throttle = v; }
float AircraftBody::get_throttle() const { return throttle; }
void AircraftBody::set_elevator(float v) { elevator = v; }
float AircraftBody::get_elevator() const { return elevator; }
void AircraftBody::set_aileron(float v) { aileron = v; }
float AircraftBody::get_aileron() const { return aileron; }
void AircraftBody::set_rudder(float v) { rudder = v; }
float AircraftBody::get_rudder() const { return rudder; }

void AircraftBody::set_taxi(float v) {
	taxi = v;
	// A taxi command must get a parked (sleeping) aircraft rolling; NaN counts as a command.
	if (!(v == 0.0f)) {
		set_sleeping(false);
	}
}
float AircraftBody::get_taxi() const { return taxi; }

void AircraftBody::set_brake(bool v) { brake = v; }
bool AircraftBody::get_brake() const { return brake; }
void AircraftBody::set_engine_on(bool v) { engine_on = v; }
bool AircraftBody::get_engine_on() const { return engine_on; }

void AircraftBody::set_piloted(bool v) {
	piloted = v;
	if (v) {
		set_sleeping(false);
	}
}
bool AircraftBody::get_piloted() const { return piloted; }

float AircraftBody::get_rpm() const { return rpm; }
float AircraftBody::get_flaps() const { return flaps; }
float AircraftBody::get_airspeed() const { return airspeed; }
float AircraftBody::get_alpha() const { return alpha; }
bool AircraftBody::get_on_ground() const { return on_ground; }
bool AircraftBody::get_stalled() const { return stalled; }
bool AircraftBody::get_reverser() const { return reverser; }
bool AircraftBody::get_paved() const { return paved; }

float AircraftBody::get_nose_steer() const { return nose_steer; }

float AircraftBody::get_vertical_speed() const {
	return get_linear_velocity().y;
}

float AircraftBody::get_last_touchdown_vs() const { return last_touchdown_vs; }
