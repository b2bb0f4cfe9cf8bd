// The ray-cast vehicle of the host world: a four-wheel car on flat ground settles on its
// suspension, drives, brakes and steers; wheels report their contact; stubs are kept;
// reactions reach a rigid body under the wheels.
#include "world_helpers.hpp"

#include <godot_cpp/classes/vehicle_body3d.hpp>
#include <godot_cpp/classes/vehicle_wheel3d.hpp>
#include <gtest/gtest.h>

#include <cmath>

using namespace godot;
using hw::Car;
using hw::CAR_MASS;
using hw::STIFFNESS;
using hw::drive;
using hw::make_car;

namespace {

// Wheels 0.3 m below the origin, radius 0.35, rest length 0.3: at rest each spring carries a
// quarter of the weight, compressed by g / (4 k), so the origin settles at 0.3 + 0.35 + 0.3 - 0.06125.
constexpr float SETTLED_Y = 0.3f + 0.35f + 0.3f - 9.8f / (4.0f * STIFFNESS);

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

	// Brake: at most 40 N s per wheel and step, 9.6 m/s^2 in all.
	drive(car, 0.0f, 40.0f, 0.0f);
	scene.physics_frames(60);
	EXPECT_LT(car.body->get_linear_velocity().length(), 0.05f);
	const float stopped_at = car.body->get_global_position().z;
	scene.physics_frames(60);
	EXPECT_NEAR(car.body->get_global_position().z, stopped_at, 0.01f);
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

TEST(HostVehicle, TheWheelsReactionPushesARigidBodyUnderThem) {
	testenv::Scene scene;
	hw::ground(scene);
	RigidBody3D *platform = hw::rigid_box(scene, Vector3(0, 0.25f, 0), Vector3(10, 0.5f, 10), 20000.0f);
	platform->set_can_sleep(false);
	platform->set_physics_material_override(Ref<PhysicsMaterial>()); // default friction 1
	Car car = make_car(scene.root(), Vector3(0, SETTLED_Y + 0.5f, 0));
	scene.physics_frames(60);
	for (VehicleWheel3D *w : car.wheels) {
		EXPECT_EQ(w->get_contact_body(), platform);
	}
	const float platform_z = platform->get_global_position().z;
	drive(car, 1500.0f, 0.0f, 0.0f);
	scene.physics_frames(30);
	EXPECT_GT(car.body->get_linear_velocity().z, 0.5f);
	// The drive pushes the platform back; friction with the ground holds it only partly.
	EXPECT_LT(platform->get_global_position().z, platform_z);
}
