// Multi-tick scenarios in the host physics world: a runway (a static body in the group "paved")
// with grass beside it, and a 15 t aircraft on three legs flown by a small scripted pilot.
#include "host_env.hpp"
#include "vehicles/aircraft_body.h"

#include <godot_cpp/classes/box_shape3d.hpp>
#include <godot_cpp/classes/collision_shape3d.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/transform3d.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace godot;

namespace {

constexpr double kDt = 1.0 / 60.0;
constexpr float kRestHeight = 1.7f; // legs at y = -1.2 with wheels of radius 0.5

StaticBody3D *make_ground(Node *p_parent, const Vector3 &p_center, const Vector3 &p_size, bool p_paved) {
	StaticBody3D *body = memnew(StaticBody3D);
	if (p_paved) {
		body->add_to_group("paved");
	}
	CollisionShape3D *shape_node = memnew(CollisionShape3D);
	Ref<BoxShape3D> box;
	box.instantiate();
	box->set_size(p_size);
	shape_node->set_shape(box);
	body->add_child(shape_node);
	body->set_position(p_center);
	p_parent->add_child(body);
	return body;
}

// A runway 60 m wide from z = -300 to z = 2700 with its surface at y = 0, and grass beside it
// (x from 30 to 430).
struct Airfield {
	testenv::Scene scene;
	AircraftBody *plane = nullptr;
	float time = 0;

	explicit Airfield(const Vector3 &p_start = Vector3(0, kRestHeight, 0), const Vector3 &p_velocity = Vector3()) {
		make_ground(scene.root(), Vector3(0, -1, 1200), Vector3(60, 2, 3000), true);
		make_ground(scene.root(), Vector3(230, -1, 1200), Vector3(400, 2, 3000), false);

		plane = memnew(AircraftBody);
		plane->set_mass(15000);
		// The flight model brings its own drag and rate damping: no world damping on top.
		plane->set_linear_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
		plane->set_angular_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
		CollisionShape3D *hull = memnew(CollisionShape3D);
		Ref<BoxShape3D> box;
		box.instantiate();
		box->set_size(Vector3(3, 1.5f, 12));
		hull->set_shape(box);
		plane->add_child(hull);
		plane->set_position(p_start);
		scene.root()->add_child(plane);
		plane->set_linear_velocity(p_velocity);
		plane->set_box_inertia(Vector3(14, 3, 16), 1);
		plane->add_leg(Vector3(2.5f, -1.2f, -1), 0.5f, false, 600000);
		plane->add_leg(Vector3(-2.5f, -1.2f, -1), 0.5f, false, 600000);
		plane->add_leg(Vector3(0, -1.2f, 4), 0.5f, true, 300000);
	}

	Basis basis() const { return plane->get_global_transform().basis; }
	Vector3 position() const { return plane->get_global_position(); }
	Vector3 velocity() const { return plane->get_linear_velocity(); }
	float altitude() const { return position().y; }
	float pitch() const { return std::asin(basis().get_column(2).y); } // nose up positive
	float bank() const { return std::asin(basis().get_column(0).y); } // right wing down positive
	float heading() const { // positive to the left of +Z
		const Vector3 z = basis().get_column(2);
		return std::atan2(z.x, z.z);
	}
	float forward_speed() const { return velocity().dot(basis().get_column(2)); }

	// Runs p_seconds of physics ticks, calling p_pilot before each.
	void run(float p_seconds, const std::function<void()> &p_pilot = nullptr) {
		const int ticks = (int)std::lround(p_seconds * 60.0f);
		for (int i = 0; i < ticks; i++) {
			if (p_pilot) {
				p_pilot();
			}
			scene.physics_frames(1, kDt);
			time += (float)kDt;
		}
	}

	// A small autopilot: attitude hold with rate damping.
	void hold(float p_pitch, float p_bank) {
		const Basis b = basis();
		const Vector3 w = plane->get_angular_velocity();
		const float pitch_rate = w.dot(b.get_column(0)); // positive: nose going down
		const float roll_rate = w.dot(b.get_column(2)); // positive: rolling right
		plane->set_elevator(Math::clamp(4.0f * (p_pitch - pitch()) + 2.0f * pitch_rate, -1.0f, 1.0f));
		plane->set_aileron(Math::clamp(3.0f * (p_bank - bank()) - roll_rate, -1.0f, 1.0f));
	}
	// Flies a vertical speed with the nose, as a pilot would on the attitude indicator, and
	// optionally a heading with the bank and an airspeed with the throttle.
	// The trim integrates the vertical-speed error: outside arcade mode the nose must sit at an
	// angle of attack that depends on speed and flaps.
	float pitch_trim = 0;
	void vertical_speed(float p_vs, float p_bank = 0) {
		const float speed = Math::max(plane->get_airspeed(), 30.0f);
		const float error = p_vs - velocity().y;
		pitch_trim = Math::clamp(pitch_trim + 0.01f * error * (float)kDt, -0.15f, 0.15f);
		const float pitch_cmd = std::asin(Math::clamp(p_vs / speed, -0.3f, 0.3f)) + 0.03f * error + pitch_trim;
		hold(Math::clamp(pitch_cmd, -0.25f, 0.25f), p_bank);
	}
	void altitude_hold(float p_altitude, float p_bank = 0) {
		vertical_speed(Math::clamp(0.2f * (p_altitude - altitude()), -5.0f, 5.0f), p_bank);
	}
	void fly(float p_vs, float p_heading, float p_airspeed) {
		float error = p_heading - heading();
		while (error > (float)Math::PI) {
			error -= (float)Math::TAU;
		}
		while (error < -(float)Math::PI) {
			error += (float)Math::TAU;
		}
		vertical_speed(p_vs, Math::clamp(-1.5f * error, -0.5f, 0.5f));
		plane->set_throttle(Math::clamp(0.45f + 0.08f * (p_airspeed - plane->get_airspeed()), 0.05f, 1.0f));
	}
	// Full throttle, elevator up from 40 m/s, then a 0.15 rad climb once off the ground.
	void take_off() {
		plane->set_engine_on(true);
		plane->set_throttle(1);
		if (plane->get_on_ground()) {
			plane->set_elevator(plane->get_airspeed() > 40 ? 1.0f : 0.0f);
		} else {
			hold(0.15f, 0);
		}
	}
};

} // namespace

TEST(AircraftScenario, SettlesOnItsGearAtTheStaticSag) {
	Airfield field(Vector3(0, kRestHeight + 0.15f, 0));
	field.run(5);
	EXPECT_TRUE(field.plane->get_on_ground());
	EXPECT_TRUE(field.plane->get_paved());
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		EXPECT_TRUE(field.plane->get_leg_contact(i));
		// The spring carries the weight at its static sag: no compression beyond it.
		EXPECT_LT(field.plane->get_leg_compression(i), 0.01f);
	}
	EXPECT_NEAR(field.altitude(), kRestHeight, 0.02f);
	EXPECT_NEAR(field.pitch(), 0.0f, 0.005f);
	EXPECT_LT(field.velocity().length(), 0.05f);
}

TEST(AircraftScenario, FullThrottleAcceleratesRotatesWithElevatorAndLeavesTheGround) {
	Airfield field;
	field.run(1);
	float speed_5 = 0, speed_10 = 0, pitch_at_lift_off = -1, lift_off_time = -1;
	bool paved_roll = true;
	field.run(30, [&] {
		field.take_off();
		if (field.plane->get_on_ground()) {
			paved_roll = paved_roll && field.plane->get_paved();
		} else if (lift_off_time < 0 && field.altitude() > kRestHeight + 1) {
			lift_off_time = field.time;
			pitch_at_lift_off = field.pitch();
		}
		if (std::fabs(field.time - 6.0f) < 0.01f) {
			speed_5 = field.plane->get_airspeed();
		}
		if (std::fabs(field.time - 11.0f) < 0.01f) {
			speed_10 = field.plane->get_airspeed();
		}
	});
	EXPECT_GT(speed_5, 5.0f);
	EXPECT_GT(speed_10, speed_5 + 10.0f);
	EXPECT_TRUE(paved_roll);
	ASSERT_GT(lift_off_time, 0.0f) << "never left the ground";
	EXPECT_LT(lift_off_time, 25.0f);
	EXPECT_GT(pitch_at_lift_off, 0.02f); // nose up when the wheels leave
	EXPECT_FALSE(field.plane->get_on_ground());
	EXPECT_GT(field.altitude(), 50.0f);
	EXPECT_GT(field.velocity().y, 3.0f);
}

TEST(AircraftScenario, ClimbsThenFliesLevelInArcadeAndNormalMode) {
	for (bool arcade : { true, false }) {
		SCOPED_TRACE(arcade ? "arcade" : "normal");
		Airfield field;
		field.plane->set_arcade(arcade);
		field.run(25, [&] { field.take_off(); });
		ASSERT_FALSE(field.plane->get_on_ground());
		field.plane->set_throttle(0.7f);
		float max_alt = 0;
		field.run(40, [&] {
			field.altitude_hold(200);
			max_alt = Math::max(max_alt, field.altitude());
		});
		EXPECT_GT(max_alt, 150.0f); // climbed
		field.run(40, [&] { field.altitude_hold(200); });
		float lo = 1e9f, hi = -1e9f;
		field.run(20, [&] {
			field.altitude_hold(200);
			lo = Math::min(lo, field.altitude());
			hi = Math::max(hi, field.altitude());
		});
		EXPECT_NEAR(lo, 200.0f, 5.0f);
		EXPECT_NEAR(hi, 200.0f, 5.0f);
		EXPECT_LT(std::fabs(field.velocity().y), 1.0f);
		EXPECT_FALSE(field.plane->get_stalled());
		EXPECT_FLOAT_EQ(field.plane->get_flaps(), 0.0f); // fast enough to retract them
	}
}

TEST(AircraftScenario, TurnsWithAileronInArcadeAndNormalMode) {
	struct Row {
		const char *what;
		bool arcade;
		float bank;
	};
	const Row rows[] = {
		{ "arcade, right", true, 0.5f },
		{ "arcade, left", true, -0.5f },
		{ "normal, right", false, 0.5f },
		{ "normal, left", false, -0.5f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// Level at 300 m and 90 m/s, flaps retracting.
		Airfield field(Vector3(0, 300, 0), Vector3(0, 0, 90));
		field.plane->set_arcade(row.arcade);
		field.plane->set_engine_on(true);
		field.plane->set_throttle(0.7f);
		field.run(10, [&] { field.altitude_hold(300); });
		const float heading0 = field.heading();
		float lo = 1e9f, hi = -1e9f;
		field.run(30, [&] {
			field.altitude_hold(300, row.bank);
			lo = Math::min(lo, field.altitude());
			hi = Math::max(hi, field.altitude());
		});
		const float turned = field.heading() - heading0; // positive: to the left
		if (row.bank > 0) {
			EXPECT_LT(turned, -0.5f);
		} else {
			EXPECT_GT(turned, 0.5f);
		}
		EXPECT_NEAR(field.bank(), row.bank, 0.05f);
		EXPECT_GT(lo, 280.0f);
		EXPECT_LT(hi, 320.0f);
	}
}

TEST(AircraftScenario, LandsOnTheRunwayAndBrakesToAStop) {
	for (bool arcade : { true, false }) {
		SCOPED_TRACE(arcade ? "arcade" : "normal");
		// On final: 60 m up, 1100 m before the touchdown point, at 55 m/s.
		Airfield field(Vector3(0, 60, -800), Vector3(0, -3, 55));
		field.plane->set_arcade(arcade);
		field.plane->set_engine_on(true);
		field.plane->set_throttle(0.4f);
		float touchdown_z = 0;
		bool touched = false;
		bool touched_on_paved = false;
		field.run(120, [&] {
			if (touched || (field.time > 0.5f && field.plane->get_on_ground())) {
				if (!touched) {
					touched_on_paved = field.plane->get_paved();
					touchdown_z = field.position().z;
				}
				touched = true;
				field.plane->set_throttle(0);
				field.plane->set_brake(true);
				field.hold(0, 0);
				return;
			}
			// A 3 degree slope to z = 300, then a flare from 12 m.
			const float glide = Math::max(0.0f, (300 - field.position().z) * 0.055f);
			const float vs = field.altitude() > 12 ? -0.055f * field.plane->get_airspeed() + 0.3f * (glide - field.altitude()) : -1.0f;
			field.fly(Math::clamp(vs, -6.0f, 2.0f), 0, field.altitude() > 12 ? 52 : 45);
		});
		ASSERT_TRUE(touched);
		EXPECT_TRUE(touched_on_paved);
		EXPECT_GT(touchdown_z, -300.0f); // on the runway, not before it
		EXPECT_GT(field.plane->get_last_touchdown_vs(), -3.0f + 1e-3f); // no hard touchdown recorded
		EXPECT_TRUE(field.plane->get_on_ground());
		for (int i = 0; i < 3; i++) {
			EXPECT_TRUE(field.plane->get_leg_contact(i)) << i;
		}
		EXPECT_LT(field.velocity().length(), 0.3f);
		EXPECT_NEAR(field.altitude(), kRestHeight, 0.1f);
		EXPECT_LT(std::fabs(field.position().x), 30.0f); // still on the runway
		EXPECT_LT(field.position().z, 2700.0f);
		EXPECT_FALSE(field.plane->get_reverser()); // stopped: no reverse thrust
	}
}

TEST(AircraftScenario, TaxisAtTheCommandedSpeed) {
	// The drive of the two main legs (0.8 of the weight, gain 0.8) balances the rolling resistance
	// of all three (0.012 × 9.8 of the weight) 0.18 m/s short of the target.
	const float shortfall = 0.012f * 9.8f / (0.8f * 0.8f);
	struct Row {
		float taxi;
		float speed; // 6 m/s per unit forwards, 3 backwards, less the shortfall
	};
	const Row rows[] = { { 0.5f, 3.0f - shortfall }, { 0.25f, 1.5f - shortfall }, { -0.5f, -1.5f + shortfall } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.taxi);
		Airfield field;
		field.run(1);
		field.plane->set_taxi(row.taxi);
		field.run(20);
		EXPECT_NEAR(field.forward_speed(), row.speed, 0.08f);
		EXPECT_NEAR(field.plane->get_leg_roll_speed(0), field.forward_speed(), 0.05f);
		EXPECT_TRUE(field.plane->get_on_ground());
		// Back to 0: the hold stops it.
		field.plane->set_taxi(0);
		field.run(5);
		EXPECT_LT(std::fabs(field.forward_speed()), 0.05f);
	}
}

TEST(AircraftScenario, RollsSlowerOnSoftGroundThanOnTheRunway) {
	float speed[2];
	bool paved[2];
	for (int grass = 0; grass < 2; grass++) {
		Airfield field(Vector3(grass ? 100.0f : 0.0f, kRestHeight, 0));
		field.run(1);
		field.plane->set_engine_on(true);
		field.plane->set_throttle(0.2f); // above the taxi range: engine thrust only
		field.run(12);
		speed[grass] = field.forward_speed();
		paved[grass] = field.plane->get_paved();
		EXPECT_TRUE(field.plane->get_on_ground());
	}
	EXPECT_TRUE(paved[0]);
	EXPECT_FALSE(paved[1]);
	EXPECT_GT(speed[0], 5.0f);
	EXPECT_LT(speed[1], 0.75f * speed[0]);
}
