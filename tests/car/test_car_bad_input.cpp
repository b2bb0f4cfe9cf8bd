// Tuning that the car's forces cannot use, and wheels that leave the car: refused or dropped,
// reported, and nothing else changes.
#include "car_rig.hpp"
#include "car_world.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <host/error_channel.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace godot;
using namespace cartest;

namespace {

// Snapshot of every value configure writes, read through the test access and get_mass, so a
// refused call can be checked to leave all eight unchanged.
struct Tuning {
	float half_length, half_width, height, wheel_radius, power, drag_coef, brake_force, mass;
};

Tuning tuning_of(CarBody *p_car) {
	Tuning t;
	t.half_length = Access::half_length(p_car);
	t.half_width = Access::half_width(p_car);
	t.height = Access::height(p_car);
	t.wheel_radius = Access::wheel_radius(p_car);
	t.power = Access::power(p_car);
	t.drag_coef = Access::drag_coef(p_car);
	t.brake_force = Access::brake_force(p_car);
	t.mass = p_car->get_mass();
	return t;
}

// Each of the eight values must match its snapshot exactly.
void expect_same_tuning(const Tuning &p_a, const Tuning &p_b) {
	EXPECT_FLOAT_BITS(p_a.half_length, p_b.half_length);
	EXPECT_FLOAT_BITS(p_a.half_width, p_b.half_width);
	EXPECT_FLOAT_BITS(p_a.height, p_b.height);
	EXPECT_FLOAT_BITS(p_a.wheel_radius, p_b.wheel_radius);
	EXPECT_FLOAT_BITS(p_a.power, p_b.power);
	EXPECT_FLOAT_BITS(p_a.drag_coef, p_b.drag_coef);
	EXPECT_FLOAT_BITS(p_a.brake_force, p_b.brake_force);
	EXPECT_FLOAT_BITS(p_a.mass, p_b.mass);
}

} // namespace

TEST(CarBadInput, ConfigureRefusesWhatTheForcesCannotUse) {
	// One argument changed from the usual tuning per row; the message names what was wrong.
	struct Case {
		const char *what;
		float a[8]; // mass, power, top_speed, length, width, height, wheelbase, wheel_radius
		const char *message;
	};
	// Each row must raise exactly one reported error containing its message. The overflow rows use
	// finite, positive inputs that make a derived force, square or inertia leave float range, as
	// each case name says.
	const Case cases[] = {
		{ "NaN mass", { NAN, 6000, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f }, "mass" },
		{ "zero mass", { 0, 6000, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f }, "mass" },
		{ "negative mass", { -1, 6000, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f }, "mass" },
		{ "infinite mass", { INFINITY, 6000, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f }, "mass" },
		{ "mass whose brakes overflow", { 3e38f, 6000, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f }, "overflow" },
		{ "NaN power", { 1200, NAN, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f }, "power" },
		{ "infinite power", { 1200, INFINITY, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f }, "power" },
		{ "negative power", { 1200, -1, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f }, "power" },
		{ "power whose boosted force overflows", { 1200, 3e38f, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f }, "overflow" },
		{ "top speed whose square underflows", { 1200, 6000, 1e-30f, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f }, "overflow" },
		{ "NaN length", { 1200, 6000, 50, NAN, 1.8f, 1.5f, 2.6f, 0.35f }, "length" },
		{ "infinite width", { 1200, 6000, 50, 4.2f, INFINITY, 1.5f, 2.6f, 0.35f }, "width" },
		{ "height whose inertia overflows", { 1200, 6000, 50, 4.2f, 1.8f, 1e20f, 2.6f, 0.35f }, "overflow" },
		{ "zero wheel radius", { 1200, 6000, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.0f }, "wheel_radius" },
		{ "negative wheel radius", { 1200, 6000, 50, 4.2f, 1.8f, 1.5f, 2.6f, -0.35f }, "wheel_radius" },
		{ "NaN wheel radius", { 1200, 6000, 50, 4.2f, 1.8f, 1.5f, 2.6f, NAN }, "wheel_radius" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// A fresh configured rig per row, so before always holds the usual 1200 kg tuning.
		CarRig rig;
		const Tuning before = tuning_of(rig.car);
		host::ErrorCapture capture;
		rig.car->configure(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5], c.a[6], c.a[7]);
		EXPECT_EQ(capture.count(), 1u);
		EXPECT_TRUE(capture.contains(c.message));
		expect_same_tuning(tuning_of(rig.car), before);
	}
}

TEST(CarBadInput, ConfigureStillTakesOddButUsableTuning) {
	// Sizes enter the forces squared, power 0 is a car without drive, and the wheelbase is not used.
	struct Case {
		const char *what;
		float a[8];
	};
	const Case cases[] = {
		{ "zero power", { 1200, 0, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f } },
		{ "zero and negative sizes", { 1200, 6000, 50, 0, -1.8f, 0, 2.6f, 0.35f } },
		{ "NaN wheelbase", { 1200, 6000, 50, 4.2f, 1.8f, 1.5f, NAN, 0.35f } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// CarRig(false) keeps the constructor defaults, so the values read after configure can
		// only come from the accepted call.
		CarRig rig(false);
		host::ErrorCapture capture;
		rig.car->configure(c.a[0], c.a[1], c.a[2], c.a[3], c.a[4], c.a[5], c.a[6], c.a[7]);
		// Odd tuning is accepted silently: no error is reported for any of these rows.
		EXPECT_EQ(capture.count(), 0u);
		EXPECT_FLOAT_BITS(rig.car->get_mass(), c.a[0]);
		EXPECT_FLOAT_BITS(Access::power(rig.car), c.a[1]);
		// Width is stored halved and unclamped: -1.8 becomes -0.9.
		EXPECT_FLOAT_BITS(Access::half_width(rig.car), c.a[4] * 0.5f);
	}
}

TEST(CarBadInput, RefusedConfigureKeepsTheCarFiniteInTheWorld) {
	// Accepted, an infinite power had the car's position NaN within half a second.
	carworld::CarWorld w;
	host::ErrorCapture capture;
	w.car->configure(1200, INFINITY, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f);
	EXPECT_EQ(capture.count(), 1u);
	// Driven at full input for half a second, the car must stay finite and still exceed 1 m/s, so
	// the refused call left a usable drive in place.
	w.car->set_driven(true);
	w.car->set_drive_input(1.0f);
	w.run(0.5f);
	EXPECT_TRUE(w.car->get_global_position().is_finite());
	EXPECT_GT(w.speed(), 1.0f);
}

TEST(CarBadInput, WheelThatLeftTheCarIsDroppedNotDriven) {
	// Moved elsewhere in the scene, below another child of the car, or taken out of the tree.
	enum Move { TO_SCENE,
		BELOW_CHILD,
		REMOVED };
	struct Case {
		const char *what;
		Move move;
		int wheel;
		int traction_left;
	};
	const Case cases[] = {
		{ "rear wheel moved to the scene root", TO_SCENE, RL, 1 },
		{ "front wheel moved below a child node", BELOW_CHILD, FL, 2 },
		{ "rear wheel removed from the tree", REMOVED, RR, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		// A first tick runs with all four wheels attached; the second, after the move, must find
		// only three.
		Access::driven(rig.car) = true;
		Access::drive_input(rig.car) = 1;
		rig.tick();
		VehicleWheel3D *moved = rig.wheel[c.wheel];
		// remove_child only detaches the wheel; in the REMOVED case it stays alive, outside the
		// tree, until it is deleted below.
		rig.car->remove_child(moved);
		Node3D *holder = nullptr;
		if (c.move == TO_SCENE) {
			rig.scene.root()->add_child(moved);
		} else if (c.move == BELOW_CHILD) {
			holder = memnew(Node3D);
			rig.car->add_child(holder);
			holder->add_child(moved);
		}
		rig.tick();
		EXPECT_EQ(Access::wheels(rig.car).size(), 3u);
		// traction_left counts the drive wheels remaining: losing a rear wheel leaves 1, losing a
		// front wheel leaves both.
		EXPECT_EQ(Access::traction_count(rig.car), c.traction_left);
		// The wheel that left got nothing from the car; the others were driven.
		EXPECT_TRUE(moved->_host_recorded_calls().empty());
		for (VehicleWheel3D *w : rig.wheel) {
			if (w != moved) {
				// tick clears every wheel's records first, so exactly one brake call per remaining
				// wheel means each was driven in the second tick.
				EXPECT_EQ(values_of(w, Kind::WHEEL_BRAKE).size(), 1u);
			}
		}
		if (c.move == REMOVED) {
			// The removed wheel has no parent to free it, so the test deletes it and nulls its
			// slot, which clear then skips.
			memdelete(moved);
			rig.wheel[c.wheel] = nullptr;
		}
	}
}
