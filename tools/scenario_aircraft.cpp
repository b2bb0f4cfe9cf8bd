// Demo: an AircraftBody takes off from a runway, flies a right-hand circuit and lands again,
// driven through the class database as a game script would drive it.
#include <godot_cpp/classes/box_shape3d.hpp>
#include <godot_cpp/classes/collision_shape3d.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/classes/window.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/variant.hpp>

#include "demo.hpp"

#include <cmath>
#include <cstdio>
#include <string>

using namespace godot;

namespace {

const double kDt = 1.0 / 60.0;

void add_ground(Node *p_parent, const Vector3 &p_center, const Vector3 &p_size, bool p_paved) {
	StaticBody3D *body = memnew(StaticBody3D);
	if (p_paved) {
		body->add_to_group("paved");
	}
	CollisionShape3D *shape = memnew(CollisionShape3D);
	Ref<BoxShape3D> box;
	box.instantiate();
	box->set_size(p_size);
	shape->set_shape(box);
	body->add_child(shape);
	body->set_position(p_center);
	p_parent->add_child(body);
}

// The pilot's view of the aircraft: attitude from the body axes, inputs by property name.
struct Pilot {
	Object *plane;
	RigidBody3D *body;
	float pitch_trim = 0;

	Basis basis() const { return body->get_global_transform().basis; }
	float pitch() const { return std::asin(basis().get_column(2).y); }
	float bank() const { return std::asin(basis().get_column(0).y); }
	float heading() const {
		const Vector3 z = basis().get_column(2);
		return std::atan2(z.x, z.z); // 0 along the runway, positive to the left
	}
	float airspeed() const { return (float)(double)plane->call("get_airspeed"); }
	bool on_ground() const { return (bool)plane->call("get_on_ground"); }

	void hold(float p_pitch, float p_bank) {
		const Basis b = basis();
		const Vector3 w = body->get_angular_velocity();
		plane->set("elevator", Math::clamp(4.0f * (p_pitch - pitch()) + 2.0f * w.dot(b.get_column(0)), -1.0f, 1.0f));
		plane->set("aileron", Math::clamp(3.0f * (p_bank - bank()) - w.dot(b.get_column(2)), -1.0f, 1.0f));
	}
	// Flies a vertical speed, a heading and an airspeed: nose for the first, bank for the second,
	// throttle for the third.
	void fly(float p_vertical_speed, float p_heading, float p_airspeed) {
		float error = p_heading - heading();
		while (error > (float)Math::PI) {
			error -= (float)Math::TAU;
		}
		while (error < -(float)Math::PI) {
			error += (float)Math::TAU;
		}
		// Nose for the vertical speed, with a slow trim for the angle of attack the wings need.
		const float speed = Math::max(airspeed(), 30.0f);
		const float vs_error = p_vertical_speed - body->get_linear_velocity().y;
		pitch_trim = Math::clamp(pitch_trim + 0.01f * vs_error * (float)kDt, -0.15f, 0.15f);
		const float pitch_cmd = std::asin(Math::clamp(p_vertical_speed / speed, -0.3f, 0.3f)) + 0.03f * vs_error + pitch_trim;
		hold(Math::clamp(pitch_cmd, -0.25f, 0.25f), Math::clamp(-1.5f * error, -0.5f, 0.5f));
		plane->set("throttle", Math::clamp(0.45f + 0.08f * (p_airspeed - airspeed()), 0.05f, 1.0f));
	}
};

} // namespace

DEMO_SCENARIO(aircraft_circuit, "aircraft", "AircraftBody: take-off, a right-hand circuit at 150 m, landing and stop") {
	SceneTree tree;
	// A runway 60 m wide from z = -300 to 2700 with grass beside it.
	add_ground(tree.get_root(), Vector3(0, -1, 1200), Vector3(60, 2, 3000), true);
	add_ground(tree.get_root(), Vector3(230, -1, 1200), Vector3(400, 2, 3000), false);

	Object *plane = ClassDB::instantiate("AircraftBody");
	RigidBody3D *body = Object::cast_to<RigidBody3D>(plane);
	if (!body) {
		summary = "AircraftBody is not registered";
		return false;
	}
	body->set_mass(15000);
	// The flight model brings its own drag and rate damping: no world damping on top.
	body->set_linear_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
	body->set_angular_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
	CollisionShape3D *hull = memnew(CollisionShape3D);
	Ref<BoxShape3D> box;
	box.instantiate();
	box->set_size(Vector3(3, 1.5f, 12));
	hull->set_shape(box);
	body->add_child(hull);
	body->set_position(Vector3(0, 1.7f, 0));
	tree.get_root()->add_child(body);
	plane->call("set_box_inertia", Vector3(14, 3, 16), 1.0);
	plane->call("add_leg", Vector3(2.5f, -1.2f, -1), 0.5, false, 600000.0);
	plane->call("add_leg", Vector3(-2.5f, -1.2f, -1), 0.5, false, 600000.0);
	plane->call("add_leg", Vector3(0, -1.2f, 4), 0.5, true, 300000.0);
	plane->set("piloted", true);

	Pilot pilot{ plane, body, 0 };
	const char *phase_names[] = { "parked", "take-off", "upwind", "downwind", "final", "roll-out", "stopped" };
	enum Phase { PARKED, TAKE_OFF, UPWIND, DOWNWIND, FINAL, ROLL_OUT, STOPPED };
	Phase phase = PARKED;
	float t = 0, lift_off = -1, touch_down = -1, stopped = -1, max_alt = 0, top_speed = 0;

	if (!ctx.quiet) {
		printf("  %6s  %-9s %8s %8s %7s %7s %7s %5s %5s %4s\n", "time s", "phase", "airspeed", "altitude", "heading", "x m", "z m", "rpm", "flaps", "gnd");
	}
	const int max_ticks = 60 * 600;
	for (int tick = 0; tick < max_ticks && phase != STOPPED; tick++) {
		const Vector3 p = body->get_global_position();
		const float circuit_vs = Math::clamp(0.2f * (150 - p.y), -5.0f, 6.0f);
		switch (phase) {
			case PARKED:
				if (t > 2) {
					plane->set("engine_on", true);
					plane->set("throttle", 1.0);
					phase = TAKE_OFF;
				}
				break;
			case TAKE_OFF:
				// Full power; rotate from 40 m/s.
				plane->set("elevator", pilot.airspeed() > 40 ? 1.0 : 0.0);
				if (!pilot.on_ground() && p.y > 5) {
					lift_off = t;
					phase = UPWIND;
				}
				break;
			case UPWIND:
				pilot.fly(circuit_vs, 0, 65);
				if (p.z > 1500) {
					phase = DOWNWIND;
				}
				break;
			case DOWNWIND:
				// One 180 degree turn to the right, then back along the runway at 150 m.
				pilot.fly(circuit_vs, -(float)Math::PI, 65);
				if (p.z < -2000 && std::fabs(pilot.heading()) > 3.0f) {
					phase = FINAL;
				}
				break;
			case FINAL: {
				// Turn in to the centreline, then a 3 degree slope to a touchdown point at z = 300.
				const float heading = Math::clamp(-0.0015f * p.x, -1.3f, 1.3f);
				const float glide = Math::min(150.0f, Math::max(0.0f, (300 - p.z) * 0.055f));
				float vs = p.y > 12 ? -0.055f * pilot.airspeed() + 0.3f * (glide - p.y) : -1.0f;
				if (std::fabs(p.x) > 100 && p.y > 100) {
					vs = circuit_vs;
				}
				pilot.fly(Math::clamp(vs, -6.0f, 2.0f), heading, p.y > 12 ? 52 : 45);
				if (pilot.on_ground()) {
					touch_down = t;
					phase = ROLL_OUT;
				}
			} break;
			case ROLL_OUT:
				plane->set("throttle", 0.0);
				plane->set("brake", true);
				pilot.hold(0, 0);
				if (body->get_linear_velocity().length() < 0.2f) {
					stopped = t;
					phase = STOPPED;
				}
				break;
			case STOPPED:
				break;
		}
		tree.physics_frame(kDt);
		t += (float)kDt;
		const Vector3 now = body->get_global_position();
		max_alt = Math::max(max_alt, now.y);
		top_speed = Math::max(top_speed, pilot.airspeed());
		if (!ctx.quiet && (tick % 60 == 59 || phase == STOPPED)) {
			printf("  %6.1f  %-9s %8.1f %8.1f %7.0f %7.0f %7.0f %5.2f %5.2f %4s\n", t, phase_names[phase], pilot.airspeed(), now.y, pilot.heading() * 180.0f / (float)Math::PI, now.x, now.z,
					(double)plane->call("get_rpm"), (double)plane->call("get_flaps"), pilot.on_ground() ? "yes" : "no");
		}
	}
	const Vector3 end = body->get_global_position();
	const float hard = (float)(double)plane->call("get_last_touchdown_vs");
	char line[256];
	snprintf(line, sizeof(line), "lift-off %.1f s, top %.0f m at up to %.0f m/s, touchdown %.1f s (%s), stopped %.1f s at x %.0f z %.0f", lift_off, max_alt, top_speed, touch_down,
			hard < 0 ? "hard" : "soft", stopped, end.x, end.z);
	summary = line;
	return lift_off > 0 && touch_down > 0 && stopped > 0 && std::fabs(end.x) < 30;
}
