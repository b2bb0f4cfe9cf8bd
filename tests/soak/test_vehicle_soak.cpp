// Long runs in the host physics world: each vehicle takes 20,000 ticks of random but finite
// inputs in [-1, 1] (new ones every few ticks, from a fixed seed) and its state must stay finite
// throughout.
#include "car_world.hpp"
#include "host_env.hpp"
#include "soak.hpp"
#include "vehicles/aircraft_body.h"
#include "vehicles/car_body.h"
#include "vehicles/heli_body.h"

#include <godot_cpp/classes/box_shape3d.hpp>
#include <godot_cpp/classes/collision_shape3d.hpp>
#include <godot_cpp/classes/vehicle_wheel3d.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace godot;

namespace {

// One fixed step of a sixtieth of a second, passed to each single physics frame, so the default
// 20,000 ticks simulate about 333 seconds.
constexpr double kDt = 1.0 / 60.0;

// Gives the body a box collider of full size p_size as a child node; every caller attaches it
// before the body is added to the scene root.
void add_hull(RigidBody3D *p_body, const Vector3 &p_size) {
	CollisionShape3D *hull = memnew(CollisionShape3D);
	Ref<BoxShape3D> box;
	box.instantiate();
	box->set_size(p_size);
	hull->set_shape(box);
	p_body->add_child(hull);
}

// Empty when the body's transform and velocities are finite, else what is not.
std::string body_fault(const RigidBody3D *p_body) {
	// The checks run basis, origin, linear velocity, then angular velocity, and return at the
	// first non-finite one, so only the earliest failing part in that order is named.
	const Transform3D t = p_body->get_global_transform();
	if (!t.basis.rows[0].is_finite() || !t.basis.rows[1].is_finite() || !t.basis.rows[2].is_finite()) {
		return "basis";
	}
	if (!t.origin.is_finite()) {
		return "position";
	}
	if (!p_body->get_linear_velocity().is_finite()) {
		return "linear velocity";
	}
	if (!p_body->get_angular_velocity().is_finite()) {
		return "angular velocity";
	}
	// Empty means all four parts are finite; callers test fault.empty() and print the returned
	// name otherwise.
	return std::string();
}

} // namespace

TEST(Soak, AircraftUnderRandomInputsStaysFinite) {
	testenv::Scene scene;
	// A 20 km square slab 2 m thick centred at y = -1, so its top face is at y = 0; true puts it
	// in the "paved" group.
	soak::make_ground(scene.root(), Vector3(0, -1, 0), Vector3(20000, 2, 20000), true);
	AircraftBody *plane = memnew(AircraftBody);
	plane->set_mass(15000);
	// In REPLACE mode the body's own damping values take the place of the space's defaults rather
	// than adding to them.
	plane->set_linear_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
	plane->set_angular_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
	add_hull(plane, Vector3(3, 1.5f, 12));
	// The hull's half height is 0.75, so at y = 1.7 its bottom is at 0.95, above the ground's top
	// at 0.
	plane->set_position(Vector3(0, 1.7f, 0));
	scene.root()->add_child(plane);
	plane->set_box_inertia(Vector3(14, 3, 16), 1);
	// Two legs mirrored at x = ±2.5 and one on the centreline at z = 4, which is the only one
	// passed true and gets half the last value of the other two.
	plane->add_leg(Vector3(2.5f, -1.2f, -1), 0.5f, false, 600000);
	plane->add_leg(Vector3(-2.5f, -1.2f, -1), 0.5f, false, 600000);
	plane->add_leg(Vector3(0, -1.2f, 4), 0.5f, true, 300000);
	plane->set_engine_on(true);
	plane->set_piloted(true);

	// Each test has its own fixed seed, so a vehicle sees the same input sequence on every run and
	// a failure at a given tick repeats.
	soak::Random rng(20240611);
	const int ticks = soak::ticks();
	float max_speed = 0.0f;
	float max_height = 0.0f;
	for (int i = 0; i < ticks; i++) {
		// Inputs change every 30 ticks (half a second at kDt), 667 sets in 20,000 ticks; in each
		// 3000-tick cycle the first 2400 ticks draw throttle 0.6 + 0.4|u|, in [0.6, 1], the last
		// 600 the full [-1, 1].
		if (i % 30 == 0) {
			// Mostly high throttle, so the aircraft also takes off and flies (still within [-1, 1]).
			plane->set_throttle(i % 3000 < 2400 ? 0.6f + 0.4f * std::abs(rng.signed_unit()) : rng.signed_unit());
			plane->set_elevator(rng.signed_unit());
			plane->set_aileron(rng.signed_unit());
			plane->set_rudder(rng.signed_unit());
			plane->set_taxi(rng.signed_unit());
			// About 3% of input sets brake, about half use arcade mode.
			plane->set_brake(rng.unit() < 0.03f);
			plane->set_arcade(rng.unit() < 0.5f);
		}
		scene.physics_frames(1, kDt);
		const std::string fault = body_fault(plane);
		// ASSERT ends the test at the first bad tick, so the report names the tick where the state
		// first stopped being finite.
		ASSERT_TRUE(fault.empty()) << fault << " not finite at tick " << i;
		ASSERT_TRUE(std::isfinite(plane->get_airspeed()) && std::isfinite(plane->get_alpha()) && std::isfinite(plane->get_rpm()) && std::isfinite(plane->get_flaps()) && std::isfinite(plane->get_nose_steer())) << "tick " << i;
		for (int l = 0; l < plane->get_leg_count(); l++) {
			ASSERT_TRUE(std::isfinite(plane->get_leg_compression(l)) && std::isfinite(plane->get_leg_roll_speed(l))) << "leg " << l << " tick " << i;
		}
		// The maxima are only recorded and printed, never asserted.
		max_speed = std::max(max_speed, plane->get_airspeed());
		max_height = std::max(max_height, plane->get_global_position().y);
	}
	RecordProperty("max_speed", std::to_string(max_speed));
	RecordProperty("max_height", std::to_string(max_height));
	std::printf("aircraft soak: %d ticks, top speed %.1f m/s, top height %.1f m\n", ticks, max_speed, max_height);
}

TEST(Soak, HelicopterUnderRandomInputsStaysFinite) {
	testenv::Scene scene;
	// Unpaved ground here; the hull's half height of 0.75 at y = 0.75 puts its bottom on the
	// ground's top face.
	soak::make_ground(scene.root(), Vector3(0, -1, 0), Vector3(20000, 2, 20000), false);
	HeliBody *heli = memnew(HeliBody);
	heli->set_mass(1200);
	add_hull(heli, Vector3(2, 1.5f, 6));
	heli->set_position(Vector3(0, 0.75f, 0));
	scene.root()->add_child(heli);
	heli->set_box_inertia(Vector3(2, 2, 8), 1);
	heli->set_engine_on(true);

	soak::Random rng(77);
	const int ticks = soak::ticks();
	float max_speed = 0.0f;
	float max_height = 0.0f;
	for (int i = 0; i < ticks; i++) {
		if (i % 30 == 0) {
			heli->set_collective(rng.signed_unit());
			heli->set_pitch_in(rng.signed_unit());
			heli->set_side_in(rng.signed_unit());
			heli->set_yaw_in(rng.signed_unit());
			// Unpiloted on about 20% of input sets and engine off on about 5%, so finiteness is
			// also checked through those stretches.
			heli->set_piloted(rng.unit() < 0.8f);
			heli->set_acro(rng.unit() < 0.3f);
			heli->set_engine_on(rng.unit() < 0.95f);
		}
		scene.physics_frames(1, kDt);
		const std::string fault = body_fault(heli);
		ASSERT_TRUE(fault.empty()) << fault << " not finite at tick " << i;
		ASSERT_TRUE(std::isfinite(heli->get_rpm()) && std::isfinite(heli->get_lift()) && std::isfinite(heli->get_altitude()) && std::isfinite(heli->get_airspeed())) << "tick " << i;
		max_speed = std::max(max_speed, heli->get_airspeed());
		max_height = std::max(max_height, heli->get_global_position().y);
	}
	std::printf("helicopter soak: %d ticks, top speed %.1f m/s, top height %.1f m\n", ticks, max_speed, max_height);
}

TEST(Soak, CarUnderRandomInputsStaysFinite) {
	testenv::Scene scene;
	soak::make_ground(scene.root(), Vector3(0, -1, 0), Vector3(20000, 2, 20000), true);
	// The car comes from CarWorld::make_car, placed 0.9 m above the paved ground's top.
	CarBody *car = carworld::CarWorld::make_car(scene.root(), Transform3D(Basis(), Vector3(0, 0.9f, 0)));
	car->set_driven(true);

	soak::Random rng(31337);
	const int ticks = soak::ticks();
	float max_speed = 0.0f;
	for (int i = 0; i < ticks; i++) {
		if (i % 30 == 0) {
			car->set_drive_input(rng.signed_unit());
			car->set_steer_input(rng.signed_unit());
			car->set_handbrake(rng.unit() < 0.05f);
		}
		scene.physics_frames(1, kDt);
		const std::string fault = body_fault(car);
		ASSERT_TRUE(fault.empty()) << fault << " not finite at tick " << i;
		ASSERT_TRUE(std::isfinite(car->get_engine_rpm()) && std::isfinite(car->get_load()) && std::isfinite(car->get_throttle()) && std::isfinite(car->get_brake()) && std::isfinite(car->get_steer_angle())) << "tick " << i;
		// The car's top speed is the length of its linear velocity, not an airspeed getter.
		max_speed = std::max(max_speed, car->get_linear_velocity().length());
	}
	std::printf("car soak: %d ticks, top speed %.1f m/s, gear %d at the end\n", ticks, max_speed, (int)car->get_gear());
}
