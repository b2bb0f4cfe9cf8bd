// CarBody on moving ground: ground motion under the wheels and its one-second memory, the platform
// tyre model with its reaction on the platform, and the stability torques and downforce.
#include "car_rig.hpp"

#include <godot_cpp/core/object.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace godot;
using namespace cartest;

TEST(CarGround, MeanMotionOfTheBodiesUnderTheWheels) {
	struct Case {
		const char *what;
		int on_platform; // wheels 0..n-1 on the platform, the rest on the static floor
		Vector3 platform_v;
		Vector3 platform_w;
		Vector3 ground_v;
		bool moving;
	};
	// The rows bracket the thresholds. A platform turning at 0.03 rad/s counts as moving, while
	// 0.015 does not. Two of four wheels at 0.5 m/s give a mean of 0.25, which is not moving,
	// while 0.7 gives 0.35, which is moving.
	const Case cases[] = {
		{ "static floor", 0, Vector3(3, 0, 0), Vector3(), Vector3(), false },
		{ "platform at (3, 0, 0)", 4, Vector3(3, 0, 0), Vector3(), Vector3(3, 0, 0), true },
		{ "turning platform: moving through its rotation", 4, Vector3(), Vector3(0, 0.03f, 0), Vector3(), true },
		{ "turning slower than 0.02 rad/s", 4, Vector3(), Vector3(0, 0.015f, 0), Vector3(), false },
		{ "two of four at 0.5 m/s", 2, Vector3(0.5f, 0, 0), Vector3(), Vector3(0.25f, 0, 0), false },
		{ "two of four at 0.7 m/s", 2, Vector3(0.7f, 0, 0), Vector3(), Vector3(0.35f, 0, 0), true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		rig.platform->_host_set_state(Transform3D(), c.platform_v, c.platform_w, false);
		for (int i = 0; i < 4; i++) {
			rig.on(i, i < c.on_platform ? (Node3D *)rig.platform : (Node3D *)rig.paved);
		}
		// Seeds the memory with an arbitrary id and half a second lost, to show whether this
		// update resets or keeps it.
		Access::ground_body_id(rig.car) = 77;
		Access::ground_lost_time(rig.car) = 0.5f;
		Access::_update_ground_motion(rig.car, kDt);
		expect_vec_near(Access::ground_velocity(rig.car), c.ground_v, 1e-6f);
		// Angular velocity is averaged over the four wheels too: two of four on the platform give
		// half its rate.
		expect_vec_near(Access::ground_angular_velocity(rig.car), c.platform_w * ((float)c.on_platform / 4), 1e-7f);
		EXPECT_EQ(Access::on_moving_ground(rig.car), c.moving);
		if (c.on_platform == 0) {
			// Contacts on other bodies leave the memory alone.
			EXPECT_EQ(Access::ground_body_id(rig.car), 77u);
			EXPECT_FLOAT_BITS(Access::ground_lost_time(rig.car), 0.5f);
		} else {
			// Any wheel on the platform makes it the remembered body and restarts its lost time at
			// 0.
			EXPECT_EQ(Access::ground_body_id(rig.car), rig.platform->get_instance_id());
			EXPECT_FLOAT_BITS(Access::ground_lost_time(rig.car), 0.0f);
		}
	}

	// A contact without a body still counts in the mean.
	CarRig rig;
	rig.platform->_host_set_state(Transform3D(), Vector3(2, 0, 0), Vector3(), false);
	rig.on(FL, rig.platform);
	// FR's bodiless contact adds zero velocity but still counts, and RL and RR in the air are left
	// out, so the mean is (2 + 0) / 2 = 1 m/s, which counts as moving.
	rig.contact_without_body(FR);
	rig.on(RL, nullptr);
	rig.on(RR, nullptr);
	Access::_update_ground_motion(rig.car, kDt);
	expect_vec_near(Access::ground_velocity(rig.car), Vector3(1, 0, 0), 0);
	EXPECT_TRUE(Access::on_moving_ground(rig.car));
}

TEST(CarGround, PointVelocityOfATurningPlatform) {
	// Wheels on a platform turning about its own origin, 10 m to the side of the car: the mean is the
	// platform's point velocity averaged over the wheel positions.
	CarRig rig;
	// The platform sits at x = -10, turning at 0.1 rad/s about y. Each wheel's ground velocity is
	// w cross its offset from the platform origin, and the four are averaged.
	const Vector3 w(0, 0.1f, 0);
	rig.platform->_host_set_state(Transform3D(Basis(), Vector3(-10, 0, 0)), Vector3(), w, false);
	rig.all_on(rig.platform);
	Access::_update_ground_motion(rig.car, kDt);
	Vector3 sum;
	for (VehicleWheel3D *wh : rig.wheel) {
		sum += w.cross(wh->get_global_position() - Vector3(-10, 0, 0));
	}
	expect_vec_near(Access::ground_velocity(rig.car), sum / 4, 1e-6f);
	// The car is about 10 m from the axis, so (0, 0.1, 0) cross (10, 0, 0) gives roughly (0, 0,
	// -1).
	expect_vec_near(Access::ground_velocity(rig.car), Vector3(0, 0, -1), 1e-5f);
}

TEST(CarGround, RemembersTheLastPlatformForOneSecondInTheAir) {
	CarRig rig;
	rig.platform->_host_set_state(Transform3D(), Vector3(3, 0, 0), Vector3(0, 0.05f, 0), false);
	// The first update on the platform makes it the remembered body.
	rig.all_on(rig.platform);
	Access::_update_ground_motion(rig.car, kDt);
	ASSERT_TRUE(Access::on_moving_ground(rig.car));

	// Off the platform and onto static ground: the memory stays at 0 s.
	rig.all_on(rig.paved);
	// Static ground under every wheel gives zero ground velocity and keeps the lost time at 0, so
	// the memory does not age while the car is grounded.
	Access::_update_ground_motion(rig.car, kDt);
	EXPECT_FLOAT_BITS(Access::ground_lost_time(rig.car), 0.0f);
	expect_vec_near(Access::ground_velocity(rig.car), Vector3(), 0);

	// Then into the air, 2 m in front of the platform's origin.
	rig.place(Vector3(), Basis(), Vector3(), Vector3(0, 1, 2));
	// In the air, the remembered platform supplies its point velocity at the car's origin: (3, 0,
	// 0) + (0, 0.05, 0) × (0, 1, 2) = (3.1, 0, 0).
	rig.all_on(nullptr);
	const Vector3 at_car = Vector3(3, 0, 0) + Vector3(0, 0.05f, 0).cross(Vector3(0, 1, 2));
	// 59 steps of 1/60 s keep the lost time below one second. The velocity is carried over, but
	// the car does not count as on moving ground.
	for (int i = 1; i <= 59; i++) {
		Access::_update_ground_motion(rig.car, kDt);
		ASSERT_LT(Access::ground_lost_time(rig.car), 1.0f);
		expect_vec_near(Access::ground_velocity(rig.car), at_car, 1e-6f);
		expect_vec_near(Access::ground_angular_velocity(rig.car), Vector3(0, 0.05f, 0), 0);
		EXPECT_FALSE(Access::on_moving_ground(rig.car));
	}
	// Two more steps pass one second: both velocities drop to zero, but the remembered id is kept.
	Access::_update_ground_motion(rig.car, kDt);
	Access::_update_ground_motion(rig.car, kDt);
	EXPECT_GE(Access::ground_lost_time(rig.car), 1.0f);
	expect_vec_near(Access::ground_velocity(rig.car), Vector3(), 0);
	expect_vec_near(Access::ground_angular_velocity(rig.car), Vector3(), 0);
	EXPECT_EQ(Access::ground_body_id(rig.car), rig.platform->get_instance_id());
}

TEST(CarGround, FreedPlatformIsForgotten) {
	CarRig rig;
	rig.platform->_host_set_state(Transform3D(), Vector3(3, 0, 0), Vector3(), false);
	rig.all_on(rig.platform);
	Access::_update_ground_motion(rig.car, kDt);
	rig.all_on(nullptr);
	// Deleting the platform leaves its id remembered; the update must find no live rigid body for
	// it and report no motion.
	memdelete(rig.platform);
	rig.platform = memnew(RigidBody3D); // the rig clears its records; keep a live one
	rig.scene.root()->add_child(rig.platform);
	Access::_update_ground_motion(rig.car, kDt);
	expect_vec_near(Access::ground_velocity(rig.car), Vector3(), 0);
	EXPECT_FALSE(Access::on_moving_ground(rig.car));

	// An id that names an object which is not a rigid body is ignored too.
	Access::ground_body_id(rig.car) = rig.paved->get_instance_id();
	Access::ground_lost_time(rig.car) = 0;
	Access::_update_ground_motion(rig.car, kDt);
	expect_vec_near(Access::ground_velocity(rig.car), Vector3(), 0);
}

namespace {

struct TyreCase {
	const char *what;
	int wheel;
	Vector3 car_v; // car velocity (world), the platform moves at (3, 0, 0)
	float engine_force;
	float brake;
	// contacts is the number of wheels sharing the car's weight; 0 is treated as 1.
	int contacts;
	float steering;
	float lon; // expected force along the heading
	float lat; // expected force along the lateral axis (+X for a straight wheel)
};

} // namespace

TEST(CarPlatformTyre, ForcesAndClamps) {
	// 1200 kg on four wheels: W = 2940 N, Fmax = 2646 N per wheel.
	const float fmax = 2646;
	// Slip is the car velocity minus the platform's (3, 0, 0). Lateral slip asks 9000 N per m/s: 1
	// m/s is clamped to Fmax, while 0.1 m/s gives 900 N. Rolling loss is 0.015 × W × forward slip.
	// The light brake stops 0.01 m/s within one step: 300 kg (a quarter of the car) × 0.01 × 60 =
	// 180 N, below Fmax. With no contacts, all 11760 N rests on the one wheel.
	const TyreCase cases[] = {
		{ "lateral slip 1 m/s: 9000 N asked, clamped", FL, Vector3(4, 0, 0), 0, 0, 4, 0, 0, -fmax },
		{ "lateral slip 0.1 m/s", FL, Vector3(3.1f, 0, 0), 0, 0, 4, 0, 0, -900 },
		{ "drive on a traction wheel", RL, Vector3(3, 0, 0), 1000, 0, 4, 0, 1000, 0 },
		{ "drive clamped to Fmax", RL, Vector3(3, 0, 0), 4800, 0, 4, 0, fmax, 0 },
		{ "no drive on a steering wheel", FL, Vector3(3, 0, 0), 4800, 0, 4, 0, 0, 0 },
		{ "rolling loss", FL, Vector3(3, 0, 0.5f), 0, 0, 4, 0, -0.015f * 2940 * 0.5f, 0 },
		{ "brake 0.6 at 2 m/s: limited to 0.6 Fmax", FL, Vector3(3, 0, 2), 0, 0.6f, 4, 0, -0.6f * fmax - 0.015f * 2940 * 2, 0 },
		{ "brake 2 counts as 1", FL, Vector3(3, 0, 2), 0, 2, 4, 0, -fmax, 0 },
		{ "light brake at low slip stops the slip", FL, Vector3(3, 0, 0.01f), 0, 1, 4, 0, -300 * 0.01f * 60 - 0.015f * 2940 * 0.01f, 0 },
		{ "no contacts counts as one", FL, Vector3(3, 0, 0.5f), 0, 0, 0, 0, -0.015f * 11760 * 0.5f, 0 },
	};
	for (const TyreCase &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		// The platform origin is at (5, -1, 0), so its reaction point, given relative to that
		// origin, differs from the car's contact point.
		rig.platform->_host_set_state(Transform3D(Basis(), Vector3(5, -1, 0)), Vector3(3, 0, 0), Vector3(), false);
		rig.place(c.car_v);
		rig.all_on(rig.platform);
		// Drops the records made during setup, so only the tyre call's forces are seen.
		rig.clear();
		VehicleWheel3D *w = rig.wheel[c.wheel];
		Access::_apply_platform_tyre(rig.car, w, c.engine_force, c.brake, c.contacts, kDt);
		const auto forces = rig.car_calls(Kind::APPLY_FORCE);
		ASSERT_EQ(forces.size(), 1u);
		const Vector3 cp = w->get_contact_point();
		// Expected forces are compared as (lateral on x, heading on z) for an unsteered wheel, to
		// 0.05 N.
		expect_vec_near(forces[0].a, Vector3(c.lat, 0, c.lon), 0.05f);
		expect_vec_near(forces[0].b, cp, 0); // the car is at the origin
		const auto reaction = calls_of(rig.platform->_host_recorded_calls(), Kind::APPLY_FORCE);
		ASSERT_EQ(reaction.size(), 1u);
		// The platform receives the opposite force at the same world contact point, expressed as
		// an offset from its own origin.
		expect_vec_near(reaction[0].a, -forces[0].a, 0);
		expect_vec_near(reaction[0].b, cp - Vector3(5, -1, 0), 0);
	}
}

TEST(CarPlatformTyre, SteeredWheelAndGroundWithoutPlatform) {
	// A steering wheel at 0.3 rad heads along (sin 0.3, 0, cos 0.3); drive off a static body has no
	// reaction to give.
	CarRig rig;
	// FL is made a traction wheel so that drive reaches a steered wheel.
	rig.wheel[FL]->set_use_as_traction(true);
	rig.wheel[FL]->set_steering(0.3f);
	rig.place(Vector3());
	rig.all_on(rig.paved);
	rig.clear();
	Access::_apply_platform_tyre(rig.car, rig.wheel[FL], 1000, 0, 4, kDt);
	const auto forces = rig.car_calls(Kind::APPLY_FORCE);
	ASSERT_EQ(forces.size(), 1u);
	expect_vec_near(forces[0].a, Vector3(std::sin(0.3f), 0, std::cos(0.3f)) * 1000, 1e-3f);
	// The wheel is on the static body, so no reaction reaches the platform.
	EXPECT_TRUE(rig.platform->_host_recorded_calls().empty());

	// A zero-length contact normal: heading is the forward axis, no lateral force.
	rig.wheel[FL]->set_steering(0);
	// Contact 0.35 below FL's position with a zero normal. The car slides 1 m/s sideways, yet only
	// the forward drive appears.
	rig.wheel[FL]->_host_stub_contact(true, rig.paved, Vector3(0.8f, -0.65f, 1.3f), Vector3());
	rig.place(Vector3(1, 0, 0));
	rig.clear();
	Access::_apply_platform_tyre(rig.car, rig.wheel[FL], 1000, 0, 4, kDt);
	expect_vec_near(rig.car_calls(Kind::APPLY_FORCE)[0].a, Vector3(0, 0, 1000), 1e-3f);
}

TEST(CarPlatformTyre, ZeroStepAppliesNothing) {
	// A zero step and a negative step must both behave as no step.
	const double steps[] = { 0.0, -kDelta };
	for (double dt : steps) {
		CarRig rig;
		rig.platform->_host_set_state(Transform3D(), Vector3(3, 0, 0), Vector3(), false);
		rig.all_on(rig.platform);
		rig.clear();
		// The brake term scales with 1/dt (the 60 in the tyre cases), so a step of 0 or less must
		// apply nothing to car or platform.
		Access::_apply_platform_tyre(rig.car, rig.wheel[RL], 1000, 1, 4, (float)dt);
		EXPECT_TRUE(rig.car->_host_recorded_calls().empty());
		EXPECT_TRUE(rig.platform->_host_recorded_calls().empty());

		// A whole tick with a zero step (time scale 0) stays finite and applies no tyre force.
		Access::driven(rig.car) = true;
		rig.tick(dt);
		EXPECT_TRUE(rig.car_calls(Kind::APPLY_FORCE).empty());
		// Engine rpm is checked as one value a zero step could make non-finite.
		EXPECT_TRUE(std::isfinite(rig.car->get_engine_rpm()));
	}
}

TEST(CarMovingGround, TickHandsTheWheelsToThePlatformModel) {
	struct Case {
		const char *what;
		bool driven;
		bool handbrake;
		float brake_front;
		float brake_rear;
	};
	const Case cases[] = {
		{ "parked: every wheel brakes 0.6", false, false, 0.6f, 0.6f },
		{ "driven, handbrake: rear wheels 0.8", true, true, 0, 0.8f },
		{ "driven, no input: no brake", true, false, 0, 0 },
	};
	const float fmax = 2646;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		rig.platform->_host_set_state(Transform3D(), Vector3(3, 0, 0), Vector3(), false);
		rig.all_on(rig.platform);
		Access::driven(rig.car) = c.driven;
		Access::handbrake(rig.car) = c.handbrake;
		Access::steer_angle(rig.car) = 0.2f;
		// Rolling forwards at 0.1 m/s relative to the platform: braking asks for 1800 N per wheel.
		rig.place(Vector3(3, 0, 0.1f));
		rig.tick();
		EXPECT_TRUE(Access::on_moving_ground(rig.car));
		// With every wheel on the platform, no wheel is on paved ground.
		EXPECT_FLOAT_BITS(rig.car->get_paved_share(), 0.0f);
		for (int i = 0; i < 4; i++) {
			SCOPED_TRACE(i);
			// Each wheel gets exactly one zero call each for friction slip, engine force and
			// brake, which leaves the force to the platform model; only the front wheels receive a
			// steering call.
			EXPECT_EQ(values_of(rig.wheel[i], Kind::WHEEL_FRICTION_SLIP), std::vector<float>{ 0.0f });
			EXPECT_EQ(values_of(rig.wheel[i], Kind::WHEEL_ENGINE_FORCE), std::vector<float>{ 0.0f });
			EXPECT_EQ(values_of(rig.wheel[i], Kind::WHEEL_BRAKE), std::vector<float>{ 0.0f });
			EXPECT_EQ(values_of(rig.wheel[i], Kind::WHEEL_STEERING).size(), i < 2 ? 1u : 0u);
		}
		const auto forces = rig.car_calls(Kind::APPLY_FORCE);
		ASSERT_EQ(forces.size(), 4u);
		const auto reaction = calls_of(rig.platform->_host_recorded_calls(), Kind::APPLY_FORCE);
		ASSERT_EQ(reaction.size(), 4u);
		const float angle = rig.car->get_steer_angle();
		for (int i = 0; i < 4; i++) {
			SCOPED_TRACE(i);
			// Along the wheel's heading (steered for the front wheels).
			const Vector3 f = i < 2 ? Vector3(std::sin(angle), 0, std::cos(angle)) : Vector3(0, 0, 1);
			const float vf = 0.1f * f.z;
			const float b = i < 2 ? c.brake_front : c.brake_rear;
			// The brake term is whichever is smaller in size: stopping the slip in one step (300 ×
			// vf × 60, which is 1800 N at 0.1 m/s) or b × Fmax. At brake 0.6 the limit is 0.6 ×
			// 2646 ≈ 1588 N, so Fmax limits it; at brake 0.8 the limit is 2117 N, so the 1800 N
			// stop applies.
			const float brake_term = b > 0 ? std::max(-300 * vf * 60, -b * fmax) : 0.0f;
			EXPECT_NEAR(forces[i].a.dot(f), brake_term - 0.015f * 2940 * vf, 0.05f);
			expect_vec_near(reaction[i].a, -forces[i].a, 0);
		}
		// A parked car rolling below 1.5 m/s relative to the platform is held against it.
		const auto central = rig.car_calls(Kind::APPLY_CENTRAL_FORCE);
		if (!c.driven) {
			ASSERT_EQ(central.size(), 4u); // drag, rolling, hold, downforce
			// The hold force is 0.1 m/s × 1200 kg × 4 = 480 N along -z, against the motion
			// relative to the platform.
			expect_vec_near(central[2].a, Vector3(0, 0, -0.1f * 1200 * 4), 0.05f);
		}
	}
}

TEST(CarStability, NothingOnOneWheelOrOnItsSide) {
	struct Case {
		const char *what;
		int contacts;
		Basis basis;
	};
	// These cases record nothing: fewer than two wheel contacts, or a lean of 73 degrees or more.
	const Case cases[] = {
		{ "one wheel", 1, Basis() },
		{ "no wheel", 0, Basis() },
		{ "on its side", 4, Basis(Vector3(0, 0, 1), 1.5707964f) },
		{ "tilted 73 degrees", 4, Basis(Vector3(0, 0, 1), 1.274f) },
		{ "upside down", 4, Basis(Vector3(0, 0, 1), 3.1415927f) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		// A non-zero angular velocity, so any damping torque would show up in the records.
		rig.place(Vector3(), c.basis, Vector3(0.3f, 0.2f, 0.1f));
		for (int i = 0; i < 4; i++) {
			rig.on(i, i < c.contacts ? rig.paved : nullptr);
		}
		rig.clear();
		Access::_apply_stability(rig.car, 20);
		EXPECT_TRUE(rig.car->_host_recorded_calls().empty());
	}
}

TEST(CarStability, LevelsDampsAndPressesDown) {
	// Roll and pitch inertias for mass 1200 and height 1.5, with half width 0.9 for roll and half
	// length 2.1 for pitch, divided by 3.
	const float ir = 1200 * (1.5f * 1.5f / 4 + 0.9f * 0.9f) / 3; // 549
	const float ip = 1200 * (1.5f * 1.5f / 4 + 2.1f * 2.1f) / 3;
	const float tilt = 0.1f;
	struct Case {
		const char *what;
		Vector3 w;
		Vector3 ground_w;
		Vector3 normal;
		float fwd;
		Vector3 roll;
		Vector3 pitch;
		Vector3 down;
	};
	// Rows use these derived gains. Roll rate is damped by 9 × ir and pitch rate by 3 × ip per
	// rad/s. A sideways tilt of the normal gives -55 × sin(tilt) × ir of roll torque, and a
	// forward tilt gives 10 × sin(tilt) × ip of pitch torque. Downforce is 0.0035 × mass × speed²,
	// so 1200 × 0.0035 × 900 = 3780 N at 30 m/s.
	const Case cases[] = {
		{ "level at rest", Vector3(), Vector3(), Vector3(0, 1, 0), 0, Vector3(), Vector3(), Vector3() },
		{ "downforce at 30 m/s", Vector3(), Vector3(), Vector3(0, 1, 0), 30, Vector3(), Vector3(), Vector3(0, -1200 * 0.0035f * 900, 0) },
		{ "roll rate damped", Vector3(0, 0, 1), Vector3(), Vector3(0, 1, 0), 0, Vector3(0, 0, -9 * ir), Vector3(), Vector3() },
		{ "pitch rate damped", Vector3(1, 0, 0), Vector3(), Vector3(0, 1, 0), 0, Vector3(), Vector3(-3 * ip, 0, 0), Vector3() },
		{ "rates relative to the ground", Vector3(1, 0, 1), Vector3(1, 0, 1), Vector3(0, 1, 0), 0, Vector3(), Vector3(), Vector3() },
		{ "ground sloping sideways", Vector3(), Vector3(), Vector3(std::sin(tilt), std::cos(tilt), 0), 0, Vector3(0, 0, -55 * std::sin(tilt) * ir), Vector3(), Vector3() },
		{ "ground sloping forwards", Vector3(), Vector3(), Vector3(0, std::cos(tilt), std::sin(tilt)), 0, Vector3(), Vector3(10 * std::sin(tilt) * ip, 0, 0), Vector3() },
		{ "zero normals leave the damping", Vector3(0, 0, 1), Vector3(), Vector3(), 0, Vector3(0, 0, -9 * ir), Vector3(), Vector3() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		rig.place(Vector3(), Basis(), c.w);
		// Rates are taken relative to the ground's angular velocity, so equal car and ground rates
		// give no damping.
		Access::ground_angular_velocity(rig.car) = c.ground_w;
		for (int i = 0; i < 4; i++) {
			rig.on(i, rig.paved, c.normal);
		}
		rig.clear();
		Access::_apply_stability(rig.car, c.fwd);
		const auto &calls = rig.car->_host_recorded_calls();
		// Every case records three calls in this order: roll torque, pitch torque, then downforce,
		// even when all three are zero.
		ASSERT_EQ(calls.size(), 3u);
		EXPECT_EQ(calls[0].kind, Kind::APPLY_TORQUE);
		EXPECT_EQ(calls[1].kind, Kind::APPLY_TORQUE);
		EXPECT_EQ(calls[2].kind, Kind::APPLY_CENTRAL_FORCE);
		expect_vec_near(calls[0].a, c.roll, 0.05f);
		expect_vec_near(calls[1].a, c.pitch, 0.05f);
		expect_vec_near(calls[2].a, c.down, 0.05f);
	}
}
