// CarBody set-up: script API through the class database, configure, the wheel list (including
// wheels freed while the car lives), forward speed, steering limit and reset_upright.
#include "car_rig.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/object.hpp>
#include <host/engine_class_db.hpp>
#include <host/error_channel.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace godot;
using namespace cartest;

// Checks the CarBody record in the engine class database: its parent class, every bound method in
// binding order with argument names, constness, staticness and return flag, then every property
// with its type and its set_/get_ accessors.
TEST(CarApi, MethodsAndPropertiesInRegistrationOrder) {
	const host::ClassRecord *rec = host::EngineClassDB::find("CarBody");
	ASSERT_NE(rec, nullptr);
	EXPECT_EQ(rec->parent, StringName("VehicleBody3D"));

	// One row per bound method. The whole table is compared in order, so inserting, removing or
	// reordering a binding in CarBody means editing this table to match.
	struct Expected {
		const char *name;
		std::vector<const char *> args;
		bool is_const;
		bool returns;
	};
	const Expected expected[] = {
		{ "configure", { "mass", "power", "top_speed", "length", "width", "height", "wheelbase", "wheel_radius" }, false, false },
		{ "collect_wheels", {}, false, false },
		{ "forward_speed", {}, true, true },
		{ "steer_limit_at", { "speed" }, true, true },
		{ "get_steer_angle", {}, true, true },
		{ "reset_upright", {}, false, false },
		{ "set_drive_input", { "v" }, false, false },
		{ "get_drive_input", {}, true, true },
		{ "set_steer_input", { "v" }, false, false },
		{ "get_steer_input", {}, true, true },
		{ "set_handbrake", { "v" }, false, false },
		{ "get_handbrake", {}, true, true },
		{ "set_driven", { "v" }, false, false },
		{ "get_driven", {}, true, true },
		{ "get_engine_rpm", {}, true, true },
		{ "get_gear", {}, true, true },
		{ "get_load", {}, true, true },
		{ "get_throttle", {}, true, true },
		{ "get_brake", {}, true, true },
		{ "get_paved_share", {}, true, true },
		{ "set_soft_grip", { "v" }, false, false },
		{ "get_soft_grip", {}, true, true },
	};
	// The counts must match exactly, so a binding added without a row here fails even if every
	// listed row still matches.
	ASSERT_EQ(rec->methods.size(), std::size(expected));
	for (size_t i = 0; i < std::size(expected); i++) {
		SCOPED_TRACE(expected[i].name);
		MethodBind *m = rec->methods[i];
		EXPECT_EQ(m->get_name(), StringName(expected[i].name));
		ASSERT_EQ(m->get_argument_names().size(), expected[i].args.size());
		for (size_t a = 0; a < expected[i].args.size(); a++) {
			EXPECT_EQ(m->get_argument_names()[a], StringName(expected[i].args[a]));
		}
		EXPECT_EQ(m->is_const(), expected[i].is_const);
		EXPECT_FALSE(m->is_static());
		EXPECT_EQ(m->has_return(), expected[i].returns);
		// No bound method has default arguments, so a script call must pass every argument,
		// including all eight to configure.
		EXPECT_TRUE(m->get_default_arguments().empty());
	}

	struct Prop {
		const char *name;
		Variant::Type type;
	};
	// Listed in registration order, with soft_grip first, because the loop compares by index.
	const Prop props[] = { { "soft_grip", Variant::FLOAT }, { "drive_input", Variant::FLOAT }, { "steer_input", Variant::FLOAT }, { "handbrake", Variant::BOOL }, { "driven", Variant::BOOL } };
	ASSERT_EQ(rec->properties.size(), std::size(props));
	for (size_t i = 0; i < std::size(props); i++) {
		SCOPED_TRACE(props[i].name);
		const host::PropertyRecord &p = rec->properties[i];
		EXPECT_EQ(p.info.name, StringName(props[i].name));
		EXPECT_EQ(p.info.type, props[i].type);
		EXPECT_EQ(p.info.hint, (uint32_t)PROPERTY_HINT_NONE);
		EXPECT_EQ(p.info.usage, (uint32_t)PROPERTY_USAGE_DEFAULT);
		// Each property is expected to map to the method pair named after it, such as
		// set_soft_grip and get_soft_grip.
		EXPECT_EQ(p.setter, StringName(String("set_") + props[i].name));
		EXPECT_EQ(p.getter, StringName(String("get_") + props[i].name));
	}
}

TEST(CarApi, ScriptCallsSetsAndGets) {
	testenv::Scene scene;
	// Created by class name through ClassDB, so this goes through the registered constructor in
	// the same way a script or scene would.
	Object *o = ClassDB::instantiate("CarBody");
	ASSERT_NE(o, nullptr);
	CarBody *car = Object::cast_to<CarBody>(o);
	ASSERT_NE(car, nullptr);
	// Entering the tree runs the ready path that CarReady checks, so the script calls below see a
	// car in its running state.
	scene.root()->add_child(car);

	// Constructor defaults as a script reads them.
	EXPECT_FLOAT_EQ((double)o->get("soft_grip"), 0.6f);
	EXPECT_EQ((double)o->get("drive_input"), 0.0);
	EXPECT_EQ((bool)o->get("handbrake"), false);
	EXPECT_EQ((bool)o->get("driven"), false);
	// Constructor defaults: the engine idles at 800 rpm in gear 1.
	EXPECT_EQ((double)o->call("get_engine_rpm"), 800.0);
	EXPECT_EQ((int64_t)o->call("get_gear"), 1);
	EXPECT_EQ((double)o->call("get_load"), 0.0);
	EXPECT_EQ((double)o->call("get_throttle"), 0.0);
	EXPECT_EQ((double)o->call("get_brake"), 0.0);
	EXPECT_EQ((double)o->call("get_paved_share"), 0.0);
	EXPECT_EQ((double)o->call("get_steer_angle"), 0.0);

	o->set("drive_input", 0.75);
	o->set("steer_input", -0.5);
	o->set("handbrake", true);
	o->set("soft_grip", 0.4);
	EXPECT_EQ((double)o->get("drive_input"), 0.75);
	EXPECT_EQ((double)o->get("steer_input"), -0.5);
	EXPECT_EQ((bool)o->get("handbrake"), true);
	EXPECT_FLOAT_EQ((double)o->get("soft_grip"), 0.4f);
	// 13 m/s is halfway to 26 m/s, so the limit is halfway between 0.6 and 0.13, which is 0.365.
	EXPECT_NEAR((double)o->call("steer_limit_at", 13.0), 0.365, 1e-6);

	// Script arguments arrive as doubles; the bound configure takes them in the order the
	// registration test lists.
	o->call("configure", 1000.0, 5000.0, 40.0, 4.0, 2.0, 1.4, 2.5, 0.3);
	EXPECT_FLOAT_EQ(car->get_mass(), 1000.0f);
	// The drag factor is power over top_speed squared: 5000 / 40² = 3.125.
	EXPECT_FLOAT_EQ(Access::drag_coef(car), 5000.0f / 1600.0f);
	EXPECT_EQ((double)o->call("forward_speed"), 0.0);
}

// Puts the car to sleep first, then checks that only set_driven(true) issues a SET_SLEEPING call
// that wakes it. The other setters only store their value.
TEST(CarApi, OnlySetDrivenTrueWakesTheBody) {
	struct Case {
		const char *what;
		void (*act)(CarBody *);
		bool wakes;
	};
	const Case cases[] = {
		{ "set_driven(true)", [](CarBody *c) { c->set_driven(true); }, true },
		{ "set_driven(false)", [](CarBody *c) { c->set_driven(false); }, false },
		{ "set_drive_input(1)", [](CarBody *c) { c->set_drive_input(1); }, false },
		{ "set_steer_input(1)", [](CarBody *c) { c->set_steer_input(1); }, false },
		{ "set_handbrake(true)", [](CarBody *c) { c->set_handbrake(true); }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		// The last argument puts the body to sleep; clearing afterwards leaves only the calls made
		// by the action being tested.
		rig.car->_host_set_state(Transform3D(), Vector3(), Vector3(), true);
		rig.clear();
		c.act(rig.car);
		EXPECT_EQ(rig.car->is_sleeping(), !c.wakes);
		// Exactly one wake call for set_driven(true) and none for the rest.
		EXPECT_EQ(rig.car_calls(Kind::SET_SLEEPING).size(), c.wakes ? 1u : 0u);
	}
}

// Runs configure at three physics tick rates and checks every derived field, plus the fields
// configure must leave alone.
TEST(CarConfigure, DerivesTuningFromTheArguments) {
	struct Case {
		int ticks;
		float brake_force;
	};
	const Case cases[] = { { 60, 45.0f }, { 120, 22.5f }, { 30, 90.0f } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.ticks);
		// The tick rate is set before the rig is built and configured, because the brake force is
		// derived from it.
		Engine::get_singleton()->set_physics_ticks_per_second(c.ticks);
		CarRig rig(false);
		rig.car->configure(1200, 6000, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f);
		// Restored right after configure so that the checks below and later cases run at the usual
		// 60 ticks per second.
		Engine::get_singleton()->set_physics_ticks_per_second(60);
		// Half of the length (4.2) and width (1.8) passed in are stored.
		EXPECT_FLOAT_EQ(Access::half_length(rig.car), 2.1f);
		EXPECT_FLOAT_EQ(Access::half_width(rig.car), 0.9f);
		EXPECT_FLOAT_BITS(Access::height(rig.car), 1.5f);
		EXPECT_FLOAT_BITS(Access::wheel_radius(rig.car), 0.35f);
		EXPECT_FLOAT_BITS(Access::power(rig.car), 6000.0f);
		// 6000 / 50² = 2.4, the same power-over-top-speed-squared rule as in the script test.
		EXPECT_FLOAT_EQ(Access::drag_coef(rig.car), 2.4f);
		// Brake force times tick rate stays at 2700: 45 at 60, 22.5 at 120 and 90 at 30.
		EXPECT_FLOAT_BITS(Access::brake_force(rig.car), c.brake_force);
		EXPECT_FLOAT_BITS(rig.car->get_mass(), 1200.0f);
		// Nothing else changes.
		EXPECT_EQ(Access::wheels(rig.car).size(), 4u);
		EXPECT_EQ(Access::gear(rig.car), 1);
		// The grip values and the engine state keep their unconfigured values of 4.2, 4.0, gear 1
		// and 800 rpm.
		EXPECT_FLOAT_BITS(Access::steer_slip(rig.car), 4.2f);
		EXPECT_FLOAT_BITS(Access::drive_slip(rig.car), 4.0f);
		EXPECT_FLOAT_BITS(Access::engine_rpm(rig.car), 800.0f);
	}
}

TEST(CarConfigure, UnusableTopSpeedIsReportedAndChangesNothing) {
	// Zero, negative, NaN and infinite top speeds are each rejected.
	const float bad[] = { 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() };
	for (float top_speed : bad) {
		SCOPED_TRACE(top_speed);
		CarRig rig(false);
		host::ErrorCapture capture;
		rig.car->configure(1200, 6000, top_speed, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f);
		// Exactly one error is reported, and its text names the argument.
		EXPECT_EQ(capture.count(), 1u);
		EXPECT_TRUE(capture.contains("top_speed"));
		// Previous tuning (the defaults here) is kept as a whole.
		EXPECT_FLOAT_BITS(Access::drag_coef(rig.car), 2.0f);
		EXPECT_FLOAT_BITS(Access::power(rig.car), 6000.0f);
		EXPECT_FLOAT_BITS(Access::brake_force(rig.car), 40.0f);
		EXPECT_FLOAT_BITS(Access::half_length(rig.car), 2.0f);
		EXPECT_FLOAT_BITS(Access::wheel_radius(rig.car), 0.38f);
		// Mass is unchanged as well, so a rejected call writes no part of the tuning, not even the
		// fields that do not depend on top_speed.
		EXPECT_FLOAT_BITS(rig.car->get_mass(), 1.0f);

		// A configured car keeps its drag factor too.
		rig.car->configure(1200, 6000, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f);
		// Every argument differs from the earlier call and only top_speed is bad, yet drag and
		// mass keep the earlier configured values.
		rig.car->configure(900, 3000, top_speed, 4, 1.7f, 1.4f, 2.4f, 0.3f);
		EXPECT_FLOAT_EQ(Access::drag_coef(rig.car), 2.4f);
		EXPECT_FLOAT_BITS(rig.car->get_mass(), 1200.0f);
	}
}

// Only wheels that are direct children of the car are listed. The list is rebuilt only when
// collect_wheels runs, and it keeps child order.
TEST(CarWheels, CollectsDirectWheelChildrenOnly) {
	CarRig rig;
	// A plain Node3D child with a wheel below it, then a fifth direct wheel.
	Node3D *holder = memnew(Node3D);
	VehicleWheel3D *hidden = memnew(VehicleWheel3D);
	hidden->set_use_as_traction(true);
	holder->add_child(hidden);
	rig.car->add_child(holder);
	// Rebuilt explicitly after the holder is added; the wheel under the holder must not be found.
	rig.car->collect_wheels();
	ASSERT_EQ(Access::wheels(rig.car).size(), 4u);
	// Two of the rig's four wheels are traction wheels; the hidden traction wheel is not counted.
	EXPECT_EQ(Access::traction_count(rig.car), 2);
	for (int i = 0; i < 4; i++) {
		// The list keeps the rig's child order.
		EXPECT_EQ(Access::wheels(rig.car)[i].wheel, rig.wheel[i]);
	}

	VehicleWheel3D *extra = memnew(VehicleWheel3D);
	extra->set_use_as_traction(true);
	rig.car->add_child(extra);
	EXPECT_EQ(Access::wheels(rig.car).size(), 4u); // not picked up until collected again
	// Called by name so the rebuild also goes through the script binding.
	rig.car->call("collect_wheels");
	ASSERT_EQ(Access::wheels(rig.car).size(), 5u);
	EXPECT_EQ(Access::wheels(rig.car)[4].wheel, extra);
	// The extra wheel is a traction wheel, so the count rises from 2 to 3.
	EXPECT_EQ(Access::traction_count(rig.car), 3);
}

// Frees wheels between two ticks and checks that the next tick removes them from the list, keeps
// the traction count right, and still drives the wheels that remain.
TEST(CarWheels, WheelFreedBetweenTicksIsDroppedNotTouched) {
	struct Case {
		const char *what;
		std::vector<int> freed;
		size_t left;
		int traction_left;
	};
	const Case cases[] = {
		{ "a rear (traction) wheel", { RL }, 3, 1 },
		{ "a front wheel", { FL }, 3, 2 },
		{ "every wheel", { FL, FR, RL, RR }, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		// The first tick runs with drive, so the list is built and in use before any wheel is
		// freed.
		Access::driven(rig.car) = true;
		Access::drive_input(rig.car) = 1;
		rig.tick();
		for (int i : c.freed) {
			// The rig's pointer is cleared so that the loop below skips the freed wheel.
			memdelete(rig.wheel[i]);
			rig.wheel[i] = nullptr;
		}
		// This tick must notice the freed wheels through their instance ids rather than through
		// the stale pointers.
		rig.tick();
		EXPECT_EQ(Access::wheels(rig.car).size(), c.left);
		EXPECT_EQ(Access::traction_count(rig.car), c.traction_left);
		for (const CarBody::WheelRef &ref : Access::wheels(rig.car)) {
			// Each remaining entry's stored id still resolves through ObjectDB to the pointer
			// stored beside it.
			EXPECT_EQ(ObjectDB::get_instance(ref.id), ref.object);
		}
		// The wheels still there were driven in this tick.
		for (VehicleWheel3D *w : rig.wheel) {
			if (w) {
				// One brake command per surviving wheel in this tick.
				EXPECT_EQ(values_of(w, Kind::WHEEL_BRAKE).size(), 1u);
			}
		}
		// The body still gets its drag.
		EXPECT_GE(rig.car_calls(Kind::APPLY_CENTRAL_FORCE).size(), 1u);
	}
}

// The steering limit falls linearly from 0.6 rad at rest to 0.13 rad at 26 m/s and stays there
// beyond that. It uses |speed|, so reversing gives the same limit. For example, at 6.5 m/s: 0.6 −
// 0.47 × 6.5 / 26 = 0.4825.
TEST(CarSteerLimit, FallsWithSpeedMagnitude) {
	// A bare car outside any tree is enough, because steer_limit_at reads only its argument and
	// the car's tuning.
	CarBody *car = memnew(CarBody);
	const struct {
		float speed;
		float limit;
	} cases[] = { { 0, 0.6f }, { 13, 0.365f }, { -13, 0.365f }, { 26, 0.13f }, { -26, 0.13f }, { 40, 0.13f }, { -400, 0.13f }, { 6.5f, 0.4825f } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.speed);
		// 1e-6 tolerance because the expected values are worked in float.
		EXPECT_NEAR(car->steer_limit_at(c.speed), c.limit, 1e-6);
	}
	memdelete(car);
}

// Forward speed is the body's velocity along its own forward axis, minus the velocity of the
// ground under it as measured by a tick.
TEST(CarForwardSpeed, IsMeasuredAgainstTheGround) {
	CarRig rig;
	// The platform moves at 5 m/s along Z and the car moves with it, so relative to the ground the
	// car is at rest.
	rig.platform->_host_set_state(Transform3D(), Vector3(0, 0, 5), Vector3(), false);
	rig.place(Vector3(0, 0, 5));
	rig.all_on(rig.platform);
	// Before any tick the stored ground velocity is still zero, so the full 5 m/s shows.
	EXPECT_FLOAT_EQ(rig.car->forward_speed(), 5.0f);
	rig.tick();
	// After one tick the platform's velocity has been measured and is subtracted.
	EXPECT_FLOAT_EQ(rig.car->forward_speed(), 0.0f);

	// Heading along world +X: forward speed reads the third basis column.
	CarRig turned;
	// A quarter turn about Y takes the local +Z axis to world +X, so a velocity of (3, 0, 0) is
	// read as 3 m/s forward.
	turned.place(Vector3(3, 0, 0), Basis(Vector3(0, 1, 0), 1.5707964f));
	EXPECT_NEAR(turned.car->forward_speed(), 3.0f, 1e-5);
}

// Whatever the pose, reset_upright keeps x and z, raises the car by 1, levels it with +Y up, and
// faces it along its horizontal heading. When the forward axis is within about half a degree of
// vertical there is no usable heading, and it faces world +Z instead. Velocities are zeroed.
TEST(CarResetUpright, StandsLevelRaisedAndStill) {
	const float yaw = 0.5f;
	// The horizontal forward direction for a yaw of 0.5 rad about Y.
	const Vector3 heading(std::sin(yaw), 0, std::cos(yaw));
	struct Case {
		const char *what;
		Basis basis;
		Vector3 facing;
	};
	// The first two keep the yaw heading. Nose and tail cases, including 0.5° off vertical, fall
	// back to +Z. At 1° off vertical the heading is kept.
	const Case cases[] = {
		{ "on its side", Basis(Vector3(0, 1, 0), yaw) * Basis(Vector3(0, 0, 1), 1.5707964f), heading },
		{ "upside down", Basis(Vector3(0, 1, 0), yaw) * Basis(Vector3(0, 0, 1), 3.1415927f), heading },
		{ "on its nose", Basis(Vector3(1, 0, 0), 1.5707964f), Vector3(0, 0, 1) },
		{ "on its tail, yawed", Basis(Vector3(0, 1, 0), yaw) * Basis(Vector3(1, 0, 0), -1.5707964f), Vector3(0, 0, 1) },
		{ "nearly on its nose (0.5 deg off)", Basis(Vector3(0, 1, 0), yaw) * Basis(Vector3(1, 0, 0), 1.5707964f - 0.0087f), Vector3(0, 0, 1) },
		{ "tilted 1 deg off vertical keeps heading", Basis(Vector3(0, 1, 0), yaw) * Basis(Vector3(1, 0, 0), 1.5707964f - 0.0175f), heading },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		// Set beforehand to show that reset leaves the car's own measured ground velocity alone.
		Access::ground_velocity(rig.car) = Vector3(1, 2, 3);
		// Moving and spinning, with origin (10, 0.5, −3), which is the point the result is checked
		// against.
		rig.place(Vector3(4, -2, 7), c.basis, Vector3(1, 1, 1), Vector3(10, 0.5f, -3));
		// Cleared so that only the calls reset_upright makes are counted below.
		rig.clear();
		rig.car->reset_upright();
		const Transform3D t = rig.car->get_global_transform();
		expect_vec_near(t.basis.get_column(2), c.facing, 1e-5f);
		expect_vec_near(t.basis.get_column(1), Vector3(0, 1, 0), 0);
		// Column 0 is up × facing, (fz, 0, −fx), which makes the basis right-handed and
		// orthonormal.
		expect_vec_near(t.basis.get_column(0), Vector3(c.facing.z, 0, -c.facing.x), 1e-5f);
		// Exact: y goes from 0.5 to 1.5, and x and z are kept.
		expect_vec_near(t.origin, Vector3(10, 1.5f, -3), 0);
		expect_vec_near(rig.car->get_linear_velocity(), Vector3(), 0);
		expect_vec_near(rig.car->get_angular_velocity(), Vector3(), 0);
		const auto &calls = rig.car->_host_recorded_calls();
		// Exactly two recorded body calls: the linear velocity and then the angular velocity, both
		// zero.
		ASSERT_EQ(calls.size(), 2u);
		EXPECT_EQ(calls[0].kind, Kind::SET_LINEAR_VELOCITY);
		EXPECT_EQ(calls[1].kind, Kind::SET_ANGULAR_VELOCITY);
		// The car's own state is left as it was.
		expect_vec_near(Access::ground_velocity(rig.car), Vector3(1, 2, 3), 0);
	}
}

// The wheel list is built when the car enters the tree, not when a child is added, and physics
// processing is switched on at the same point.
TEST(CarReady, CollectsWheelsAndProcessesPhysics) {
	testenv::Scene scene;
	CarBody *car = memnew(CarBody);
	VehicleWheel3D *w = memnew(VehicleWheel3D);
	car->add_child(w);
	// Adding a wheel child before the car is in the tree does not fill the list.
	EXPECT_TRUE(Access::wheels(car).empty());
	scene.root()->add_child(car);
	EXPECT_EQ(Access::wheels(car).size(), 1u);
	EXPECT_TRUE(car->is_physics_processing());
}
