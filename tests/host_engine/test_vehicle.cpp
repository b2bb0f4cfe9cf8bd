// The ray-cast vehicle of the host world: a four-wheel car on flat ground settles on its
// suspension, drives, brakes and steers; wheels report their contact and show their travel;
// stubs are kept; nothing pushes back on a rigid body under the wheels.
#include "world_helpers.hpp"

#include <godot_cpp/classes/vehicle_body3d.hpp>
#include <godot_cpp/classes/vehicle_wheel3d.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <gtest/gtest.h>
#include <host/engine_class_db.hpp>

#include <cmath>

using namespace godot;
using hw::Car;
using hw::CAR_MASS;
using hw::STIFFNESS;
using hw::drive;
using hw::make_car;

namespace godot {

// A node whose _physics_process looks at a car and then drives it, as the library's vehicles do.
class DriverProbe : public Node3D {
	GDCLASS(DriverProbe, Node3D)

protected:
	static void _bind_methods() {}

public:
	hw::Car *car = nullptr;
	bool contact_seen = false;
	float speed_seen = -1.0f;
	float engine_force = 0.0f;
	void _physics_process(double p_delta) {
		contact_seen = car->wheels[2]->is_in_contact();
		speed_seen = car->body->get_linear_velocity().z;
		hw::drive(*car, engine_force, 0.0f, 0.0f);
	}
};

} // namespace godot

namespace {

// Wheels 0.3 m below the origin, radius 0.35, rest length 0.3: at rest each spring carries a
// quarter of the weight, compressed by g / (4 k). The suspension reads the ray's hit as a share
// of rest length + radius although the ray is rest length + 2 radii long, so the hard point
// settles at (L - g / 4k + r)(L + 2r) / (L + r) - r above the ground, not at L - g / 4k + r.
constexpr float RADIUS = 0.35f;
constexpr float REST = 0.3f;
constexpr float SETTLED_Y = 0.3f + (REST - 9.8f / (4.0f * STIFFNESS) + RADIUS) * (REST + 2.0f * RADIUS) / (REST + RADIUS) - RADIUS;

} // namespace

TEST(HostVehicle, AFourWheelCarSettlesOnItsSuspension) {
	testenv::Scene scene;
	StaticBody3D *g = hw::ground(scene);
	Car car = make_car(scene.root(), Vector3(0, 1.0f, 0));
	scene.physics_frames(180);
	EXPECT_NEAR(car.body->get_global_position().y, SETTLED_Y, 0.01f);
	EXPECT_LT(car.body->get_linear_velocity().length(), 0.01f);
	EXPECT_LT(car.body->get_angular_velocity().length(), 0.01f);
	EXPECT_NEAR(car.body->get_global_position().z, 0.0f, 0.01f);
	for (VehicleWheel3D *w : car.wheels) {
		EXPECT_TRUE(w->is_in_contact());
		EXPECT_EQ(w->get_contact_body(), g);
		EXPECT_NEAR(w->get_contact_point().y, 0.0f, 1e-5);
		EXPECT_NEAR(w->get_contact_normal().y, 1.0f, 1e-6);
		// The wheel node hangs at its hard point lowered by the suspension length it read.
		EXPECT_NEAR(w->get_position().y, -0.3f - (REST - 9.8f / (4.0f * STIFFNESS)), 0.01f);
	}
}

TEST(HostVehicle, ACarRollsForwardUnderEngineForceAndStopsUnderBrake) {
	testenv::Scene scene;
	hw::ground(scene);
	Car car = make_car(scene.root(), Vector3(0, SETTLED_Y, 0));
	scene.physics_frames(60);
	drive(car, 1500.0f, 0.0f, 0.0f); // two traction wheels: 3000 N on 1000 kg
	scene.physics_frames(120);
	const float speed = car.body->get_linear_velocity().z;
	EXPECT_GT(speed, 4.0f);
	EXPECT_LT(speed, 6.0f); // 3 m/s^2 for 2 s, less the world damping
	EXPECT_GT(car.body->get_global_position().z, 4.0f);
	EXPECT_NEAR(car.body->get_global_position().x, 0.0f, 0.01f);

	// Brake: at most 40 N s per wheel and step, 9.6 m/s^2 in all. Each wheel's impulse is the
	// one that alone would stop the chassis at its contact, so together they overshoot: the
	// held car trembles (by up to four brake impulses, 0.16 m/s) but goes nowhere.
	drive(car, 0.0f, 40.0f, 0.0f);
	scene.physics_frames(60);
	EXPECT_LT(car.body->get_linear_velocity().length(), 0.2f);
	const float stopped_at = car.body->get_global_position().z;
	scene.physics_frames(60);
	EXPECT_NEAR(car.body->get_global_position().z, stopped_at, 0.05f);
}

TEST(HostVehicle, PositiveSteeringTurnsTheCarTowardsPlusX) {
	struct Case {
		float steering;
		float sign;
	};
	const Case cases[] = { { 0.3f, 1.0f }, { -0.3f, -1.0f } };
	for (const Case &c : cases) {
		testenv::Scene scene;
		hw::ground(scene);
		Car car = make_car(scene.root(), Vector3(0, SETTLED_Y, 0));
		scene.physics_frames(30);
		drive(car, 1000.0f, 0.0f, c.steering);
		scene.physics_frames(180);
		const Vector3 heading = car.body->get_global_transform().basis.get_column(2);
		EXPECT_GT(heading.x * c.sign, 0.2f) << "steering " << c.steering;
		EXPECT_GT(car.body->get_global_position().x * c.sign, 1.0f) << "steering " << c.steering;
		EXPECT_GT(car.body->get_global_transform().basis.get_column(1).y, 0.95f); // still upright
	}
}

TEST(HostVehicle, AWheelWithAStubbedContactKeepsItAndAppliesNothing) {
	testenv::Scene scene;
	hw::ground(scene);
	Car car = make_car(scene.root(), Vector3(0, 5.0f, 0)); // far above the ground
	Node3D *fake = memnew(Node3D);
	scene.root()->add_child(fake);
	car.wheels[0]->_host_stub_contact(true, fake, Vector3(1, 2, 3), Vector3(0, 1, 0));
	scene.physics_frames(5);
	EXPECT_TRUE(car.wheels[0]->is_in_contact());
	EXPECT_EQ(car.wheels[0]->get_contact_body(), fake);
	EXPECT_EQ(car.wheels[0]->get_contact_point(), Vector3(1, 2, 3));
	EXPECT_FALSE(car.wheels[1]->is_in_contact());
	// Nothing held the car up: it fell freely.
	EXPECT_LT(car.body->get_linear_velocity().y, -0.7f);
	EXPECT_NEAR(car.body->get_angular_velocity().length(), 0.0f, 1e-6);
}

TEST(HostVehicle, TheWheelsPushNothingOntoARigidBodyUnderThem) {
	testenv::Scene scene;
	hw::ground(scene);
	RigidBody3D *platform = hw::rigid_box(scene, Vector3(0, 0.25f, 0), Vector3(10, 0.5f, 10), 20000.0f);
	platform->set_can_sleep(false);
	Car car = make_car(scene.root(), Vector3(0, SETTLED_Y + 0.5f, 0));
	scene.physics_frames(60);
	for (VehicleWheel3D *w : car.wheels) {
		EXPECT_EQ(w->get_contact_body(), platform);
	}
	const Vector3 platform_at = platform->get_global_position();
	drive(car, 1500.0f, 0.0f, 0.0f);
	scene.physics_frames(30);
	EXPECT_GT(car.body->get_linear_velocity().z, 0.5f);
	// Neither the drive nor the springs reach the platform: it stays where it rests.
	EXPECT_NEAR(platform->get_global_position().z, platform_at.z, 1e-5f);
	EXPECT_NEAR(platform->get_global_position().y, platform_at.y, 1e-4f);
	EXPECT_LT(platform->get_linear_velocity().length(), 1e-3f);
}

TEST(HostVehicle, OneFrameRunsTheWheelStepThenPhysicsProcessThenTheSpaceStep) {
	if (!host::EngineClassDB::exists("DriverProbe")) {
		ClassDB::register_class<DriverProbe>();
	}
	testenv::Scene scene;
	hw::ground(scene);
	Car car = make_car(scene.root(), Vector3(0, SETTLED_Y, 0));
	DriverProbe *probe = memnew(DriverProbe);
	probe->car = &car;
	probe->set_physics_process(true);
	scene.root()->add_child(probe);
	// The wheels found the ground in this frame's wheel step, before the node's callback.
	scene.physics_frames(1);
	EXPECT_TRUE(probe->contact_seen);
	scene.physics_frames(59);
	const float resting = car.body->get_linear_velocity().z;
	// Engine force set in _physics_process: the space step of the same frame does not see it...
	probe->engine_force = 1500.0f;
	scene.physics_frames(1);
	EXPECT_NEAR(car.body->get_linear_velocity().z, resting, 1e-4f);
	// ...the next frame's wheel step does, 3000 N on 1000 kg for one step, and the node's
	// callback of that frame already sees the speed it gave.
	scene.physics_frames(1);
	EXPECT_NEAR(car.body->get_linear_velocity().z - resting, 3.0f / 60.0f, 0.002f);
	EXPECT_NEAR(probe->speed_seen - resting, 3.0f / 60.0f, 0.002f);
}

TEST(HostVehicle, SideGripTakesAShareOfTheSidewaysSpeedThatTheRollInfluenceLimits) {
	// Each wheel's side impulse is -d * sideways speed * chassis mass, with d = min(0.2, step /
	// roll influence) (0.2 without roll influence): four wheels take 4 d of the speed in one step.
	struct Case {
		float roll_influence;
		float damping;
	};
	const Case cases[] = { { 0.1f, 1.0f / 6.0f }, { 0.05f, 0.2f }, { 0.0f, 0.2f }, { 0.5f, 1.0f / 30.0f } };
	for (const Case &c : cases) {
		testenv::Scene scene;
		hw::ground(scene);
		Car car = make_car(scene.root(), Vector3(0, SETTLED_Y, 0));
		for (VehicleWheel3D *w : car.wheels) {
			w->set_roll_influence(c.roll_influence);
		}
		scene.physics_frames(60);
		car.body->set_linear_velocity(Vector3(1, 0, 0));
		car.body->set_angular_velocity(Vector3());
		scene.physics_frames(1);
		EXPECT_NEAR(car.body->get_linear_velocity().x, (1.0f - 4.0f * c.damping) * (1.0f - 0.1f / 60.0f), 1e-3f) << "roll influence " << c.roll_influence;
	}
}

TEST(HostVehicle, EachBrakedWheelStopsTheChassisOnItsOwn) {
	// Rolling at 0.1 m/s onto the brakes: every wheel applies the impulse that alone would stop
	// the chassis at its contact (within its brake), so four of them throw it backwards.
	testenv::Scene scene;
	hw::ground(scene);
	Car car = make_car(scene.root(), Vector3(0, SETTLED_Y, 0));
	scene.physics_frames(60);
	car.body->set_linear_velocity(Vector3(0, 0, 0.1f));
	drive(car, 0.0f, 1000.0f, 0.0f);
	scene.physics_frames(1);
	EXPECT_LT(car.body->get_linear_velocity().z, -0.03f);
	EXPECT_GT(car.body->get_linear_velocity().z, -0.3f);
}
