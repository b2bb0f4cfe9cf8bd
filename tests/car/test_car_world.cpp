// CarBody over many ticks in the host physics world, with real ray-cast wheels: acceleration through
// the gears, braking and reversing, parking on a slope, soft ground, steering at speed, riding a
// moving platform and getting back on its wheels.
#include "car_world.hpp"

#include <godot_cpp/classes/vehicle_body3d.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace godot;
using namespace carworld;

namespace {

// Keeps the car near p_target m/s with the drive input, as a simple cruise control would.
float cruise(const CarBody *p_car, float p_target) {
	const float err = p_target - p_car->forward_speed();
	return std::max(-1.0f, std::min(1.0f, err * 0.5f));
}

} // namespace

TEST(CarWorldScenario, StandsOnItsWheels) {
	CarWorld w;
	w.run(3);
	for (VehicleWheel3D *wh : w.wheel) {
		EXPECT_TRUE(wh->is_in_contact());
	}
	EXPECT_LT(w.speed(), 0.05f);
	EXPECT_GT(w.car->get_global_transform().basis.get_column(1).y, 0.999f);
	EXPECT_FLOAT_EQ(w.car->get_paved_share(), 1.0f);
}

TEST(CarWorldScenario, AcceleratesThroughTheGearsToNearTopSpeed) {
	CarWorld w;
	w.run(1);
	w.car->set_driven(true);
	w.car->set_drive_input(1);
	std::set<int> gears;
	float t_100 = -1; // 0 to 100 km/h
	w.run(90, [&](float t) {
		gears.insert(w.car->get_gear());
		if (t_100 < 0 && w.car->forward_speed() >= 27.78f) {
			t_100 = t;
		}
	});
	EXPECT_EQ(gears, (std::set<int>{ 1, 2, 3, 4 }));
	EXPECT_EQ(w.car->get_gear(), 4);
	// Drag equals the full drive force at 50 m/s; rolling resistance takes a little more.
	EXPECT_GT(w.car->forward_speed(), 45.0f);
	EXPECT_LT(w.car->forward_speed(), 52.0f);
	EXPECT_GT(t_100, 3.0f);
	EXPECT_LT(t_100, 20.0f);
	EXPECT_NEAR(w.car->get_engine_rpm(), 4200.0f, 5.0f);
	EXPECT_NEAR(w.car->get_load(), 1.0f, 1e-3);
	// It kept going straight.
	EXPECT_LT(std::fabs(w.car->get_global_position().x), 1.0f);
}

TEST(CarWorldScenario, BrakesReversesAndStops) {
	CarWorld w;
	w.run(1);
	w.car->set_driven(true);
	w.car->set_drive_input(1);
	w.run(8);
	const float v0 = w.car->forward_speed();
	ASSERT_GT(v0, 15.0f);

	// Full brake: the brake acts first, no reverse while rolling forwards.
	w.car->set_drive_input(-1);
	float stop_time = -1;
	w.run(10, [&](float t) {
		if (t == 0.0f) {
			return; // the getters still show the last tick of acceleration
		}
		if (w.car->forward_speed() > 0.8f) {
			EXPECT_FLOAT_EQ(w.car->get_brake(), 1.0f);
			EXPECT_FLOAT_EQ(w.car->get_throttle(), 0.0f);
		} else if (stop_time < 0) {
			stop_time = t;
		}
	});
	ASSERT_GT(stop_time, 0.0f);
	EXPECT_LT(stop_time, v0 / 3.0f); // better than 3 m/s²
	// Then it reverses, capped a little beyond 7 m/s backwards.
	EXPECT_EQ(w.car->get_gear(), -1);
	EXPECT_LT(w.car->forward_speed(), -3.0f);
	EXPECT_GT(w.car->forward_speed(), -9.0f);

	// A forward input brakes a car rolling backwards; once slow, letting go holds it still.
	w.car->set_drive_input(1);
	w.run(6, [&](float) {
		if (w.car->forward_speed() > -0.8f) {
			w.car->set_drive_input(0);
		}
	});
	EXPECT_LT(w.speed(), 0.05f);
	EXPECT_FLOAT_EQ(w.car->get_throttle(), 0.0f);
}

namespace {

// How far a body standing on the slope moves in 10 s, after settling for 3 s.
float measure_drift(testenv::Scene &p_scene, RigidBody3D *p_body) {
	p_scene.physics_frames(180);
	const Vector3 p0 = p_body->get_global_position();
	p_scene.physics_frames(600);
	return (p_body->get_global_position() - p0).length();
}

} // namespace

TEST(CarWorldScenario, ParksOnASlopeWithoutCreeping) {
	const float slope = -0.17f; // about 10 degrees, nose uphill

	// Reference: the engine's own vehicle body with the same wheels, braked as a parked car is, and
	// kept awake as a car that runs its tick is. Whatever it drifts is the wheel model's, not the car's.
	float reference = 0;
	{
		testenv::Scene scene;
		make_ground(scene.root(), true, slope);
		VehicleBody3D *plain = memnew(VehicleBody3D);
		const Basis tilt(Vector3(1, 0, 0), slope);
		plain->set_transform(Transform3D(tilt, tilt.xform(Vector3(0, 0.9f, 0))));
		plain->set_linear_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
		plain->set_can_sleep(false);
		add_box(plain, Vector3(1.8f, 0.8f, 4.2f), Vector3(0, 0.3f, 0));
		for (const Vector3 &p : kWheelPositions) {
			VehicleWheel3D *wh = make_wheel(p);
			wh->set_brake(0.3f * 45.0f);
			wh->set_friction_slip(4.0f);
			plain->add_child(wh);
		}
		scene.root()->add_child(plain);
		plain->set_mass(1200);
		reference = measure_drift(scene, plain);
	}

	CarWorld w(true, slope);
	const float parked = measure_drift(w.scene, w.car);
	EXPECT_FLOAT_EQ(w.car->get_brake(), 0.3f);
	for (VehicleWheel3D *wh : w.wheel) {
		EXPECT_TRUE(wh->is_in_contact());
	}
	// It stays where it was parked up to the slow slip of the wheels' brakes, which stop the body
	// one step late (about g sin(slope) dt, 3 cm/s here): it drifts no more than the engine's own
	// braked vehicle does, and far less than the 80 m an unbraked car would roll in these 10 s.
	EXPECT_LT(parked, reference + 0.05f);
	EXPECT_LT(parked, 0.5f);
	EXPECT_LT(w.speed(), 0.06f);
}

TEST(CarWorldScenario, SlowerOnSoftGround) {
	float speed[2];
	for (int paved = 0; paved < 2; paved++) {
		CarWorld w(paved == 1);
		w.run(1);
		w.car->set_driven(true);
		w.car->set_drive_input(1);
		w.run(10);
		speed[paved] = w.car->forward_speed();
		EXPECT_FLOAT_EQ(w.car->get_paved_share(), paved ? 1.0f : 0.0f);
	}
	EXPECT_GT(speed[1], 20.0f);
	EXPECT_LT(speed[0], speed[1] * 0.9f);
}

TEST(CarWorldScenario, SteersLessAtSpeed) {
	struct Run {
		float speed;
		float angle;
		float curvature; // yaw rate / speed (1/m)
	};
	Run runs[] = { { 4, 0, 0 }, { 20, 0, 0 } };
	for (Run &r : runs) {
		SCOPED_TRACE(r.speed);
		CarWorld w;
		w.run(1);
		w.car->set_driven(true);
		w.run(15, [&](float) { w.car->set_drive_input(cruise(w.car, r.speed)); });
		w.car->set_steer_input(0.2f);
		w.run(3, [&](float) { w.car->set_drive_input(cruise(w.car, r.speed)); });
		r.angle = w.car->get_steer_angle();
		r.curvature = w.car->get_angular_velocity().y / w.car->forward_speed();
		EXPECT_NEAR(w.car->forward_speed(), r.speed, 1.0f);
		EXPECT_NEAR(r.angle, 0.2f * w.car->steer_limit_at(w.car->forward_speed()), 0.005f);
		// Positive steering turns towards +X: a left turn, yaw rate about +Y.
		EXPECT_GT(r.curvature, 0.0f);
		EXPECT_GT(w.car->get_global_transform().basis.get_column(1).y, 0.95f);
	}
	EXPECT_LT(runs[1].angle, runs[0].angle * 0.6f);
	EXPECT_LT(runs[1].curvature, runs[0].curvature * 0.6f);
}

namespace {

// A platform moving along +Z, guided so that only its horizontal motion is free: it stands in for a
// ship's deck or a train wagon.
struct Platform {
	RigidBody3D *body = nullptr;
	float height = 0;

	Platform(Node *p_parent, float p_height, const Vector3 &p_velocity) :
			height(p_height) {
		body = memnew(RigidBody3D);
		body->set_mass(20000);
		body->set_gravity_scale(0);
		body->set_can_sleep(false);
		// It keeps its speed unless something pushes it.
		body->set_linear_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
		body->set_angular_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
		body->set_position(Vector3(0, p_height - 0.5f, 0));
		body->add_to_group("paved");
		add_box(body, Vector3(20, 1, 80));
		p_parent->add_child(body);
		body->set_linear_velocity(p_velocity);
	}

	void guide() {
		const Vector3 v = body->get_linear_velocity();
		Vector3 p = body->get_global_position();
		p.y = height - 0.5f;
		body->_host_set_state(Transform3D(Basis(), p), Vector3(v.x, 0, v.z), Vector3(), false);
	}
};

} // namespace

TEST(CarWorldScenario, RidesAndDrivesOnAMovingPlatform) {
	testenv::Scene scene;
	Platform deck(scene.root(), 5.0f, Vector3(0, 0, 3));
	CarBody *car = CarWorld::make_car(scene.root(), Transform3D(Basis(), Vector3(0, 5.9f, -20)));
	car->set_linear_velocity(Vector3(0, 0, 3));
	auto run = [&](float p_seconds) {
		for (int i = 0; i < (int)(p_seconds * 60); i++) {
			deck.guide();
			scene.physics_frames(1, kDelta);
		}
	};

	// Parked, it rides along at rest relative to the deck.
	run(3);
	EXPECT_TRUE(Access::on_moving_ground(car));
	const Vector3 rel0 = car->get_global_position() - deck.body->get_global_position();
	run(3);
	const Vector3 rel1 = car->get_global_position() - deck.body->get_global_position();
	EXPECT_LT((rel1 - rel0).length(), 0.05f);
	EXPECT_NEAR(car->forward_speed(), 0.0f, 0.05f);
	EXPECT_NEAR(car->get_linear_velocity().z, deck.body->get_linear_velocity().z, 0.05f);

	// Driving forwards it speeds up relative to the deck and pushes the deck back.
	const float deck_v0 = deck.body->get_linear_velocity().z;
	const float car_v0 = car->get_linear_velocity().z;
	EXPECT_NEAR(deck_v0, 3.0f, 0.01f);
	car->set_driven(true);
	car->set_drive_input(1);
	run(3);
	EXPECT_GT(car->forward_speed(), 4.0f);
	EXPECT_GT(car->get_linear_velocity().z, deck.body->get_linear_velocity().z + 4.0f);
	const float deck_dv = deck.body->get_linear_velocity().z - deck_v0;
	EXPECT_LT(deck_dv, -0.1f);
	// What the car gains the deck loses, plus the car's own drag and rolling resistance (measured
	// against the deck, not reacted on it): a few percent here.
	const float gained = 1200 * (car->get_linear_velocity().z - car_v0);
	EXPECT_GT(-20000 * deck_dv / gained, 1.0f);
	EXPECT_LT(-20000 * deck_dv / gained, 1.1f);

	// Letting go, it comes back to rest on the deck.
	car->set_drive_input(0);
	car->set_driven(false);
	run(6);
	EXPECT_NEAR(car->forward_speed(), 0.0f, 0.1f);
}

TEST(CarWorldScenario, ResetUprightRightsACarOnItsSide) {
	testenv::Scene scene;
	make_ground(scene.root(), true);
	const float yaw = 0.7f;
	const Basis side = Basis(Vector3(0, 1, 0), yaw) * Basis(Vector3(0, 0, 1), 1.5707964f);
	CarBody *car = CarWorld::make_car(scene.root(), Transform3D(side, Vector3(3, 1.0f, 4)));
	for (int i = 0; i < 120; i++) {
		scene.physics_frames(1, kDelta);
	}
	ASSERT_LT(car->get_global_transform().basis.get_column(1).y, 0.3f);
	car->reset_upright();
	for (int i = 0; i < 180; i++) {
		scene.physics_frames(1, kDelta);
	}
	const Basis b = car->get_global_transform().basis;
	EXPECT_GT(b.get_column(1).y, 0.99f);
	EXPECT_NEAR(b.get_column(2).x, std::sin(yaw), 0.05f);
	EXPECT_NEAR(b.get_column(2).z, std::cos(yaw), 0.05f);
	EXPECT_LT(car->get_linear_velocity().length(), 0.05f);
	for (int i = 1; i <= 4; i++) {
		EXPECT_TRUE(Object::cast_to<VehicleWheel3D>(car->get_child(i))->is_in_contact());
	}
}
