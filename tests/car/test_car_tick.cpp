// One CarBody tick at a time: inputs to throttle and brake, engine force, wheel commands, handbrake,
// steering rate, body forces (drag, rolling resistance, hold), damping reset, wake, gearbox and
// engine speed.
#include "car_rig.hpp"

#include <godot_cpp/classes/engine.hpp>
#include <godot_cpp/core/math.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace godot;
using namespace cartest;

namespace {

// Engine force the tick works out, written out independently of the car's code.
float expected_force(float p_power, float p_throttle, float p_fwd, float p_prev_paved, float p_soft_grip) {
	// Speed magnitude, used by both the boost and the soft-ground loss.
	const float a = std::fabs(p_fwd);
	float f0 = p_power * p_throttle;
	// With reverse throttle the force is cut to 70%, and to zero when already going backwards
	// faster than 7 m/s.
	if (p_throttle < 0) {
		f0 = p_fwd < -7 ? 0 : f0 * 0.7f;
	}
	// Low-speed boost: 1.6 at rest, falling linearly to 1 at 8 m/s and staying at 1 after that.
	const float boost = 1 + 0.6f * std::max(0.0f, 1 - a / 8);
	// The soft-ground loss starts at 1.2 at rest and falls to 0.6 at 8 m/s. It is scaled by the
	// grip shortfall (1 − soft_grip), clamped to [0, 0.8], and only the unpaved share of the
	// previous tick pays it.
	const float loss = std::min(0.8f, std::max(0.0f, (1.2f - 0.6f * std::min(1.0f, a / 8)) * (1 - p_soft_grip)));
	return f0 * boost * (1 - (1 - p_prev_paved) * loss);
}

} // namespace

// Maps drive_input and forward speed to throttle, brake, rear-wheel engine force and the hold
// force for each case, with all four wheels on paved ground.
TEST(CarTick, DriveInputThresholds) {
	struct Case {
		const char *what;
		bool driven;
		float input;
		float fwd;
		float throttle;
		float brake;
		float wheel_force; // per traction wheel
		float hold_k; // 0: no hold force
	};
	// Full throttle at rest gives 6000 × 1 × 1.6 = 9600 shared over the two rear wheels, so 4800
	// each. Reverse at 0.5 m/s gives −0.7 × 6000 × 1.5625 / 2, because the boost is 1 + 0.6 × (1 −
	// 0.5/8). Inputs of 0.005 and −0.01 count as no input, but only the first gets the hold (k
	// 14). A parked car gets brake 0.3, with hold k 4 below 1.5 m/s.
	const Case cases[] = {
		{ "full throttle at rest", true, 1, 0, 1, 0, 4800, 0 },
		{ "throttle rolling backwards brakes", true, 1, -5, 0, 1, 0, 0 },
		{ "throttle at -0.8 is still throttle", true, 0.5f, -0.8f, 0.5f, 0, expected_force(6000, 0.5f, -0.8f, 1, 0.6f) / 2, 0 },
		{ "reverse input rolling forwards brakes", true, -1, 5, 0, 1, 0, 0 },
		{ "reverse input at 0.5 m/s reverses", true, -1, 0.5f, -1, 0, -0.7f * 6000 * 1.5625f / 2, 0 },
		{ "reverse force stops beyond 7 m/s backwards", true, -1, -8, -1, 0, 0, 0 },
		{ "reverse force still at 6.9 m/s backwards", true, -1, -6.9f, -1, 0, expected_force(6000, -1, -6.9f, 1, 0.6f) / 2, 0 },
		{ "0.005 is no input, held", true, 0.005f, 0.5f, 0, 0, 0, 14 },
		{ "-0.01 is no input, but not held", true, -0.01f, -0.5f, 0, 0, 0, 0 },
		{ "no input at 0.9 m/s: no hold", true, 0, 0.9f, 0, 0, 0, 0 },
		{ "parked below 1.5 m/s", false, 1, 1.4f, 0, 0.3f, 0, 4 },
		{ "parked above 1.5 m/s", false, 1, 1.6f, 0, 0.3f, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		// A full paved share means no soft-ground loss applies to this tick's force.
		Access::paved_share(rig.car) = 1;
		Access::driven(rig.car) = c.driven;
		Access::drive_input(rig.car) = c.input;
		// Velocity along Z is forward speed for the rig's unrotated car.
		rig.place(Vector3(0, 0, c.fwd));
		rig.tick();
		EXPECT_FLOAT_BITS(rig.car->get_throttle(), c.throttle);
		EXPECT_FLOAT_BITS(rig.car->get_brake(), c.brake);
		EXPECT_FLOAT_BITS(rig.car->get_paved_share(), 1.0f);
		for (int i = 0; i < 4; i++) {
			SCOPED_TRACE(i);
			const std::vector<float> force = values_of(rig.wheel[i], Kind::WHEEL_ENGINE_FORCE);
			const std::vector<float> brake = values_of(rig.wheel[i], Kind::WHEEL_BRAKE);
			ASSERT_EQ(force.size(), 1u);
			ASSERT_EQ(brake.size(), 1u);
			// Only the rear (traction) wheels, with indices from RL on, get engine force; the
			// front wheels are sent zero.
			EXPECT_NEAR(force[0], i >= RL ? c.wheel_force : 0.0f, 1e-2);
			// The per-wheel brake is the brake value times the rig's brake force of 45.
			EXPECT_FLOAT_BITS(brake[0], c.brake * 45.0f);
		}
		// Central forces: drag, rolling resistance (above 0.05 m/s), hold, downforce.
		const auto central = rig.car_calls(Kind::APPLY_CENTRAL_FORCE);
		// On the ground there is always drag and downforce. Rolling resistance is added above 0.05
		// m/s, and the hold force is added when a hold applies.
		const size_t expected_count = 2 + (std::fabs(c.fwd) > 0.05f ? 1 : 0) + (c.hold_k > 0 ? 1 : 0);
		ASSERT_EQ(central.size(), expected_count);
		if (c.hold_k > 0) {
			// The hold force opposes forward speed in proportion to mass (1200) and k, and comes
			// just before the downforce.
			expect_vec_near(central[expected_count - 2].a, Vector3(0, 0, -c.fwd * 1200 * c.hold_k), 1e-2f);
			const auto torques = rig.car_calls(Kind::APPLY_TORQUE);
			ASSERT_EQ(torques.size(), 3u); // hold, then roll and pitch
			// The hold torque is expected to be exactly zero in these cases.
			expect_vec_near(torques[0].a, Vector3(), 0);
		}
	}
}

// With all wheels on soft ground, the engine force loses the share worked out by expected_force.
// The new paved share and the reduced friction slip are also checked.
TEST(CarTick, SoftGroundTakesEngineForce) {
	struct Case {
		const char *what;
		float prev_paved;
		float soft_grip;
		float fwd;
		float total_force;
	};
	// At rest on soft ground with grip 0.6 the loss is 1.2 × 0.4 = 0.48, so 9600 × 0.52 = 4992.
	// With grip 0 the raw loss of 1.2 is capped at 0.8, giving 1920. At 8 m/s the boost is 1 and
	// the loss is 0.6 × 0.4 = 0.24.
	const Case cases[] = {
		{ "paved", 1, 0.6f, 0, 9600 },
		{ "soft, grip 0.6", 0, 0.6f, 0, 4992 },
		{ "half paved", 0.5f, 0.6f, 0, 9600 * (1 - 0.5f * 0.48f) },
		{ "soft, full grip", 0, 1, 0, 9600 },
		{ "soft, no grip: loss capped at 0.8", 0, 0, 0, 1920 },
		{ "soft at 8 m/s", 0, 0.6f, 8, 6000 * (1 - 0.24f) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		// This tick measures all wheels on soft ground. The force still uses prev_paved, which is
		// the share stored before the tick.
		rig.all_on(rig.soft);
		// Seeds the share that this tick's force calculation reads.
		Access::paved_share(rig.car) = c.prev_paved;
		Access::soft_grip(rig.car) = c.soft_grip;
		Access::driven(rig.car) = true;
		Access::drive_input(rig.car) = 1;
		rig.place(Vector3(0, 0, c.fwd));
		rig.tick();
		EXPECT_NEAR(values_of(rig.wheel[RL], Kind::WHEEL_ENGINE_FORCE)[0], c.total_force / 2, 1e-2);
		EXPECT_NEAR(values_of(rig.wheel[RR], Kind::WHEEL_ENGINE_FORCE)[0], c.total_force / 2, 1e-2);
		// This tick's share (all wheels on soft ground) is kept for the next tick.
		EXPECT_FLOAT_BITS(rig.car->get_paved_share(), 0.0f);
		// Grip on soft ground scales with soft_grip.
		EXPECT_FLOAT_BITS(values_of(rig.wheel[FL], Kind::WHEEL_FRICTION_SLIP)[0], 4.2f * c.soft_grip);
		// The rear base slip is 4.0 and the front base slip is 4.2; both are scaled by soft_grip
		// on soft ground.
		EXPECT_FLOAT_BITS(values_of(rig.wheel[RL], Kind::WHEEL_FRICTION_SLIP)[0], 4.0f * c.soft_grip);
	}
}

// The paved share is the number of wheels in contact on paved ground divided by the number of
// wheels in contact. With no wheel in contact it is 0.
TEST(CarTick, PavedShareCountsContactsOnPavedGround) {
	struct Case {
		const char *what;
		int surface[4]; // 0 air, 1 paved, 2 soft, 3 contact without a body
		float share;
	};
	// A contact with no body counts as contact but not as paved, so with one paved wheel it gives
	// 1/2. In the air the result is 0 rather than a division by zero.
	const Case cases[] = {
		{ "all paved", { 1, 1, 1, 1 }, 1 },
		{ "two of four", { 1, 1, 2, 2 }, 0.5f },
		{ "one of three in contact", { 1, 2, 0, 2 }, 1.0f / 3 },
		{ "contact without a body is not paved", { 3, 1, 0, 0 }, 0.5f },
		{ "in the air", { 0, 0, 0, 0 }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		for (int i = 0; i < 4; i++) {
			if (c.surface[i] == 3) {
				rig.contact_without_body(i);
			} else {
				// Surface 0 passes no body, which leaves the wheel in the air.
				rig.on(i, c.surface[i] == 0 ? nullptr : c.surface[i] == 1 ? rig.paved : rig.soft);
			}
		}
		rig.tick();
		EXPECT_FLOAT_BITS(rig.car->get_paved_share(), c.share);
		// A wheel in the air keeps full grip; a wheel in contact off paved ground gets soft_grip.
		for (int i = 0; i < 4; i++) {
			// 0.6 is the constructor default of soft_grip, which applies to any wheel in contact
			// that is not on paved ground, including a contact with no body.
			const float s = (c.surface[i] == 0 || c.surface[i] == 1) ? 1.0f : 0.6f;
			EXPECT_FLOAT_BITS(values_of(rig.wheel[i], Kind::WHEEL_FRICTION_SLIP)[0], (i < 2 ? 4.2f : 4.0f) * s);
		}
	}
}

// With the handbrake on at 10 m/s there is no engine force, the brake is at least double the
// normal per-wheel brake, both axles lose grip, and steering runs at full rate.
TEST(CarTick, HandbrakeCutsDriveBrakesAndLoosensGrip) {
	struct Case {
		const char *what;
		float input;
		float brake_per_wheel;
	};
	// At 10 m/s: no input gives brake 0, a reverse input gives brake 1 (45 per wheel).
	const Case cases[] = { { "no input", 0, 90 }, { "full throttle", 1, 90 }, { "full brake", -1, 90 } };
	// In all three cases the brake is 2 × 45 = 90 per wheel, whatever the input.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		Access::driven(rig.car) = true;
		Access::handbrake(rig.car) = true;
		Access::drive_input(rig.car) = c.input;
		Access::steer_input(rig.car) = 1;
		rig.place(Vector3(0, 0, 10));
		rig.tick();
		for (int i = 0; i < 4; i++) {
			SCOPED_TRACE(i);
			EXPECT_FLOAT_BITS(values_of(rig.wheel[i], Kind::WHEEL_ENGINE_FORCE)[0], 0.0f);
			EXPECT_FLOAT_BITS(values_of(rig.wheel[i], Kind::WHEEL_BRAKE)[0], c.brake_per_wheel);
			// Two slip commands per wheel: the usual base value first, then the handbrake-scaled
			// one.
			const std::vector<float> slip = values_of(rig.wheel[i], Kind::WHEEL_FRICTION_SLIP);
			ASSERT_EQ(slip.size(), 2u);
			if (i < 2) {
				EXPECT_FLOAT_BITS(slip[0], 4.2f);
				EXPECT_FLOAT_BITS(slip[1], 4.2f * 0.55f);
			} else {
				// Under the handbrake the rear base is 2.0 rather than the usual 4.0, then it is
				// scaled by 0.45. The front wheels keep 4.2 and are scaled by 0.55.
				EXPECT_FLOAT_BITS(slip[0], 2.0f);
				EXPECT_FLOAT_BITS(slip[1], 2.0f * 0.45f);
			}
		}
		// Steering runs at the full rate under the handbrake.
		EXPECT_FLOAT_BITS(rig.car->get_steer_angle(), 2.4f * kDt);
	}
	// A large brake input goes above the handbrake's own brake.
	CarRig rig;
	Access::driven(rig.car) = true;
	Access::handbrake(rig.car) = true;
	Access::drive_input(rig.car) = -3;
	rig.place(Vector3(0, 0, 10));
	rig.tick();
	// An input of −3 gives a brake of 3, so 3 × 45 = 135, which exceeds the handbrake's 90.
	EXPECT_FLOAT_BITS(values_of(rig.wheel[FL], Kind::WHEEL_BRAKE)[0], 135.0f);
}

// Steering moves toward the input times the speed limit. Moving outward, the step is 2.4 rad/s ×
// dt × (b + (1 − b) × min(1, hold / 0.7)), with b = 1 / (1 + speed/14). The hold time grows by dt
// while moving outward, is capped at 1 s, and is zeroed when returning to centre. A parked car
// steers back to centre.
TEST(CarTick, SteeringRateAndHoldTime) {
	const float step = 2.4f * kDt;
	// At 28 m/s, b = 1 / (1 + 2) = 1/3, so the first outward step is a third of the full rate plus
	// a little.
	const float b28 = 1.0f / (1.0f + 28.0f / 14.0f);
	struct Case {
		const char *what;
		bool driven;
		bool handbrake;
		float speed;
		float input;
		float angle;
		float hold;
		float angle_after;
		float hold_after;
	};
	// The target at 28 m/s is 0.13 × input, so an input of 0.05 stops at 0.0065 without the hold
	// time changing. Moving toward or past the centre uses the full rate and clears the hold.
	const Case cases[] = {
		{ "from the centre at 28 m/s", true, false, 28, 1, 0, 0, step * (b28 + (1 - b28) * std::min(1.0f, kDt / 0.7f)), kDt },
		{ "held 0.7 s: full rate", true, false, 28, 1, 0, 0.7f, step, 0.7f + kDt },
		{ "hold time stops at 1 s", true, false, 28, 1, 0, 1, step, 1 },
		{ "at rest the rate is full at once", true, false, 0, 1, 0, 0, step, kDt },
		{ "stops at the target (0.13 rad at 28 m/s)", true, false, 28, 1, 0.12f, 1, 0.13f, 1 },
		{ "letting go returns at full rate", true, false, 28, 0, 0.1f, 0.5f, 0.1f - step, 0 },
		{ "crossing the centre is not outwards", true, false, 28, -1, 0.1f, 0.5f, 0.1f - step, 0 },
		{ "small input keeps the hold time (reaches its small target)", true, false, 28, 0.05f, 0, 0.35f, 0.13f * 0.05f, 0.35f },
		{ "handbrake: full rate", true, true, 28, 1, 0, 0, step, kDt },
		{ "parked: back to the centre", false, false, 0, 1, 0.1f, 0.5f, 0.1f - step, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		Access::driven(rig.car) = c.driven;
		Access::handbrake(rig.car) = c.handbrake;
		Access::steer_input(rig.car) = c.input;
		Access::steer_angle(rig.car) = c.angle;
		Access::steer_hold_time(rig.car) = c.hold;
		rig.place(Vector3(0, 0, c.speed));
		rig.tick();
		// 1e-6 tolerance because the expected angles are built in float from kDt.
		EXPECT_NEAR(rig.car->get_steer_angle(), c.angle_after, 1e-6);
		EXPECT_NEAR(Access::steer_hold_time(rig.car), c.hold_after, 1e-6);
		// Steering wheels get the angle; the others are never steered.
		EXPECT_FLOAT_BITS(values_of(rig.wheel[FL], Kind::WHEEL_STEERING)[0], rig.car->get_steer_angle());
		EXPECT_FLOAT_BITS(values_of(rig.wheel[FR], Kind::WHEEL_STEERING)[0], rig.car->get_steer_angle());
		EXPECT_TRUE(values_of(rig.wheel[RL], Kind::WHEEL_STEERING).empty());
	}
}

// Checks that the outward step grows without ever shrinking while the input is held, and reaches
// the full 2.4 rad/s rate.
TEST(CarTick, SteeringReachesFullRateAfterHolding) {
	// At 28 m/s with a large input the angle keeps moving outwards; the step grows to 2.4 rad/s
	// once the input has been held 0.7 s.
	CarRig rig;
	Access::driven(rig.car) = true;
	// The target is 0.13 × 20 = 2.6 rad, so the angle never reaches it within the 50 ticks and
	// every step is a full outward step.
	Access::steer_input(rig.car) = 20;
	rig.place(Vector3(0, 0, 28));
	float previous = 0;
	std::vector<float> steps;
	for (int i = 0; i < 50; i++) {
		rig.tick();
		steps.push_back(rig.car->get_steer_angle() - previous);
		previous = rig.car->get_steer_angle();
	}
	// First step: b = 1/3 plus two thirds of the share given by a hold of one dt over 0.7 s.
	EXPECT_NEAR(steps[0], 2.4f * kDt * (1.0f / 3 + 2.0f / 3 * (kDt / 0.7f)), 1e-6);
	for (size_t i = 1; i < steps.size(); i++) {
		// Allows 1e-6 for float rounding in the step differences.
		EXPECT_GE(steps[i], steps[i - 1] - 1e-6f);
	}
	// By this tick the hold time has passed 0.7 s, so the step is the full rate.
	EXPECT_NEAR(steps[45], 2.4f * kDt, 1e-5);
}

// Checks the drag, which is always first, the rolling resistance on the ground, the absence of
// downforce in the air, and the body being woken only when a drive force is applied.
TEST(CarTick, DragRollingResistanceAndWake) {
	struct Case {
		const char *what;
		bool on_ground;
		Node3D *(*ground)(CarRig &);
		Vector3 velocity;
		float roll_k; // 0: no rolling resistance
	};
	// Captureless lambdas, so they convert to the plain function pointer in Case.
	auto paved = [](CarRig &r) -> Node3D * { return r.paved; };
	auto soft = [](CarRig &r) -> Node3D * { return r.soft; };
	// Rolling resistance uses k 0.015 on paved ground and 0.065 on soft ground. At 0.5 m/s
	// horizontal it is scaled to half. It is absent below 0.05 m/s and for purely vertical motion.
	const Case cases[] = {
		{ "paved at 20 m/s", true, paved, Vector3(0, 0, 20), 0.015f },
		{ "soft at 20 m/s", true, soft, Vector3(3, 0, 20), 0.065f },
		{ "paved at 0.5 m/s (fades out)", true, paved, Vector3(0.3f, 0, 0.4f), 0.015f },
		{ "below 0.05 m/s", true, paved, Vector3(0, 0, 0.04f), 0 },
		{ "falling straight down", true, paved, Vector3(0, -3, 0), 0 },
		{ "in the air", false, paved, Vector3(0, 0, 20), 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		rig.all_on(c.on_ground ? c.ground(rig) : nullptr);
		Access::driven(rig.car) = true;
		Access::drive_input(rig.car) = 1;
		rig.place(c.velocity);
		rig.tick();
		const auto central = rig.car_calls(Kind::APPLY_CENTRAL_FORCE);
		ASSERT_GE(central.size(), 1u);
		// Drag is −v × |v| × 2.4 and uses the full velocity, vertical part included.
		expect_vec_near(central[0].a, -c.velocity * c.velocity.length() * 2.4f, 1e-2f);
		if (c.roll_k > 0) {
			ASSERT_GE(central.size(), 2u);
			// Only the horizontal speed h counts. The force points against the horizontal motion
			// and is scaled by min(1, h), so it fades out below 1 m/s.
			const float h = Vector3(c.velocity.x, 0, c.velocity.z).length();
			const Vector3 dir(-c.velocity.x / h, 0, -c.velocity.z / h);
			expect_vec_near(central[1].a, dir * 1200 * 9.8f * c.roll_k * std::min(1.0f, h), 1e-2f);
		} else if (c.on_ground) {
			// Drag, then the downforce: nothing in between.
			EXPECT_EQ(central.size(), 2u);
		} else {
			// In the air only drag is applied: no downforce and no rolling resistance.
			EXPECT_EQ(central.size(), 1u);
		}
	}

	// Wake only when there is a drive force.
	struct Wake {
		const char *what;
		float input;
		bool driven;
		bool wakes;
	};
	// Waking follows an actual drive force: no input, or a car that is not driven, leaves the body
	// asleep.
	const Wake wakes[] = { { "throttle", 1, true, true }, { "no input", 0, true, false }, { "not driven", 1, false, false } };
	for (const Wake &w : wakes) {
		SCOPED_TRACE(w.what);
		CarRig rig;
		// Puts the body to sleep without moving it.
		rig.car->_host_set_state(Transform3D(), Vector3(), Vector3(), true);
		Access::driven(rig.car) = w.driven;
		Access::drive_input(rig.car) = w.input;
		rig.tick();
		EXPECT_EQ(rig.car->is_sleeping(), !w.wakes);
		EXPECT_EQ(rig.car_calls(Kind::SET_SLEEPING).size(), w.wakes ? 1u : 0u);
	}
}

// A non-zero linear damp is replaced with zero in replace mode for both linear and angular
// damping. A car whose linear damp is zero is left alone even if its angular damp is set.
TEST(CarTick, DampingIsResetOnlyWhenSet) {
	struct Case {
		float linear;
		float angular;
		bool reset;
	};
	// The reset is keyed on linear damp alone: (0, 0.2) is left alone, while a negative −0.1 still
	// triggers it.
	const Case cases[] = { { 0.5f, 0.2f, true }, { 0, 0.2f, false }, { 0, 0, false }, { -0.1f, 0, true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.linear);
		CarRig rig;
		rig.car->set_linear_damp(c.linear);
		rig.car->set_angular_damp(c.angular);
		rig.tick();
		std::vector<host::RecordedCall> damp;
		for (const host::RecordedCall &r : rig.car->_host_recorded_calls()) {
			// Keeps only the damping-related calls, in the order they were made.
			if (r.kind == Kind::SET_LINEAR_DAMP || r.kind == Kind::SET_LINEAR_DAMP_MODE || r.kind == Kind::SET_ANGULAR_DAMP || r.kind == Kind::SET_ANGULAR_DAMP_MODE) {
				damp.push_back(r);
			}
		}
		if (!c.reset) {
			EXPECT_TRUE(damp.empty());
			// The untouched body keeps combine mode and its own angular damp.
			EXPECT_EQ(rig.car->get_linear_damp_mode(), RigidBody3D::DAMP_MODE_COMBINE);
			EXPECT_FLOAT_BITS(rig.car->get_angular_damp(), c.angular);
			continue;
		}
		ASSERT_EQ(damp.size(), 4u);
		EXPECT_EQ(damp[0].kind, Kind::SET_LINEAR_DAMP_MODE);
		// Mode 1 is RigidBody3D's replace mode, so the zero written next replaces the default
		// damping.
		EXPECT_EQ(damp[0].ivalue, 1);
		EXPECT_EQ(damp[1].kind, Kind::SET_LINEAR_DAMP);
		EXPECT_FLOAT_BITS(damp[1].value, 0.0f);
		EXPECT_EQ(damp[2].kind, Kind::SET_ANGULAR_DAMP_MODE);
		EXPECT_EQ(damp[2].ivalue, 1);
		EXPECT_EQ(damp[3].kind, Kind::SET_ANGULAR_DAMP);
		EXPECT_FLOAT_BITS(damp[3].value, 0.0f);
		// Once reset, the next tick leaves it alone.
		rig.tick();
		// After the reset the linear damp reads zero, so the second tick issues no damping calls.
		EXPECT_TRUE(rig.car_calls(Kind::SET_LINEAR_DAMP).empty());
	}
}

// Calls the engine update directly for one step. Upshifts happen above 3300 rpm with throttle,
// below fourth gear and with the timer at zero, setting the timer to 0.6. Downshifts happen below
// 1500 rpm, even with throttle, and set it to 0.4. Reverse input below 0.5 m/s selects reverse
// even while the timer runs.
TEST(CarGearbox, ShiftsWithTimers) {
	const float r = 0.35f;
	// Forward speed that gives p_rpm at the wheels through p_ratio.
	auto speed_for = [r](float p_rpm, float p_ratio) { return p_rpm / (p_ratio * 4.6f) * 6.2831855f / 60.0f * r; };
	struct Case {
		const char *what;
		int gear;
		float timer;
		float throttle;
		float fwd;
		int gear_after;
		float timer_after;
	};
	// Wheel rpm uses each gear's ratio: 3.8, 2.2, 1.45 and 1.0 for gears 1 to 4. A running timer
	// only counts down by kDt. Reverse is left for first gear once throttle is not negative or the
	// car rolls forward at 0.5 m/s or more.
	const Case cases[] = {
		{ "up from 1 at 3301 rpm", 1, 0, 0.5f, speed_for(3301, 3.8f), 2, 0.6f },
		{ "not at 3299 rpm", 1, 0, 0.5f, speed_for(3299, 3.8f), 1, 0 },
		{ "not without throttle", 1, 0, 0, speed_for(4000, 3.8f), 1, 0 },
		{ "not while the timer runs", 1, 0.3f, 1, speed_for(4000, 3.8f), 1, 0.3f - kDt },
		{ "not above fourth", 4, 0, 1, speed_for(4000, 1.0f), 4, 0 },
		{ "up from 3", 3, 0, 1, speed_for(3400, 1.45f), 4, 0.6f },
		{ "down from 2 at 1499 rpm", 2, 0, 0, speed_for(1499, 2.2f), 1, 0.4f },
		{ "down also with throttle", 4, 0, 1, speed_for(1000, 1.0f), 3, 0.4f },
		{ "first stays at low rpm", 1, 0, 0, 1, 1, 0 },
		{ "reverse below 0.5 m/s", 2, 0.2f, -1, 0.4f, -1, 0.2f - kDt },
		{ "reversing backwards", 1, 0, -1, -3, -1, 0 },
		{ "reverse input at 0.6 m/s stays forward", -1, 0, -1, 0.6f, 1, 0 },
		{ "out of reverse without throttle", -1, 0, 0, -2, 1, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		Access::driven(rig.car) = true;
		Access::gear(rig.car) = c.gear;
		Access::shift_timer(rig.car) = c.timer;
		Access::throttle(rig.car) = c.throttle;
		// Calling the update directly skips the rest of the tick, so throttle and speed come
		// straight from the case.
		Access::_update_engine(rig.car, c.fwd, kDelta);
		EXPECT_EQ(rig.car->get_gear(), c.gear_after);
		EXPECT_NEAR(Access::shift_timer(rig.car), c.timer_after, 1e-6);
	}
}

TEST(CarGearbox, NoSecondShiftWithinTheTimer) {
	CarRig rig;
	Access::driven(rig.car) = true;
	Access::throttle(rig.car) = 1;
	// Fast enough for second, third and fourth gear alike.
	const float fwd = 3400.0f / (1.0f * 4.6f) * 6.2831855f / 60.0f * 0.35f;
	// Speed alone would allow second, third or fourth gear, but one call shifts only one gear,
	// from 1 to 2.
	Access::_update_engine(rig.car, fwd, kDelta);
	EXPECT_EQ(rig.car->get_gear(), 2);
	// The 0.6 s timer blocks any shift over these 35 calls and expires within the two after them.
	for (int i = 0; i < 35; i++) {
		Access::_update_engine(rig.car, fwd, kDelta);
		EXPECT_EQ(rig.car->get_gear(), 2) << "tick " << i;
	}
	for (int i = 0; i < 2; i++) {
		Access::_update_engine(rig.car, fwd, kDelta);
	}
	EXPECT_EQ(rig.car->get_gear(), 3);
}

TEST(CarGearbox, EngineSpeedAndLoadSmoothing) {
	// The smoothing factor per tick for a rate of 8 per second; rpm and load both move this share
	// of the way toward their targets.
	const float k = 1.0f - std::exp(-8.0f * kDt);
	// Wheel rpm at 20 m/s with radius 0.35; it is multiplied by the gear ratio and 4.6 to get the
	// engine target.
	const float wheel_rpm20 = 20.0f / 0.35f * 60.0f / 6.2831855f;
	struct Case {
		const char *what;
		bool driven;
		float throttle;
		float fwd;
		int gear;
		float rpm;
		float target;
	};
	// At rest the target is 800 + 900 × |throttle|. A parked car targets 800 whatever the wheels
	// do. Otherwise the target is wheel rpm through the gearbox, at least 800 and at most 4200. At
	// 1 m/s the target follows the wheels instead of the free rev figure.
	const Case cases[] = {
		{ "revving at rest", true, 1, 0, 1, 800, 1700 },
		{ "half throttle at rest", true, 0.5f, 0, 1, 800, 1250 },
		{ "reverse throttle at rest", true, -1, 0, 1, 800, 1700 },
		{ "parked settles to idle", false, 0, 0, 1, 3000, 800 },
		{ "parked ignores wheel speed", false, 0, 20, 3, 3000, 800 },
		{ "wheel speed in third", true, 0.2f, 20, 3, 2000, wheel_rpm20 * 1.45f * 4.6f },
		{ "capped at 4200", true, 0.2f, 30, 3, 4000, 4200 },
		{ "no free revving from 1 m/s", true, 1, 1, 1, 800, std::max(800.0f, 1.0f / 0.35f * 60.0f / 6.2831855f * 3.8f * 4.6f) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CarRig rig;
		Access::driven(rig.car) = c.driven;
		Access::throttle(rig.car) = c.throttle;
		Access::gear(rig.car) = c.gear;
		Access::shift_timer(rig.car) = 1; // no shift in this tick
		Access::engine_rpm(rig.car) = c.rpm;
		Access::load(rig.car) = 0.25f;
		Access::_update_engine(rig.car, c.fwd, kDelta);
		// One smoothed step from the starting rpm toward the target.
		EXPECT_NEAR(rig.car->get_engine_rpm(), c.rpm + (c.target - c.rpm) * k, 1e-2);
		// Load smooths from 0.25 toward |throttle|, so reverse throttle counts as full load.
		EXPECT_NEAR(rig.car->get_load(), 0.25f + (std::fabs(c.throttle) - 0.25f) * k, 1e-6);
	}

	// Through a full tick: about 112 rpm more after the first tick at full throttle.
	CarRig rig;
	Access::driven(rig.car) = true;
	Access::drive_input(rig.car) = 1;
	rig.tick();
	// The first full tick at full throttle at rest moves 800 toward 1700 by the share k.
	EXPECT_NEAR(rig.car->get_engine_rpm() - 800.0f, 900.0f * k, 1e-3);
	EXPECT_NEAR(rig.car->get_engine_rpm(), 912.4f, 0.1);
	EXPECT_NEAR(rig.car->get_load(), k, 1e-6);
}

// A frozen body still runs the whole tick: throttle, wheel forces and body forces.
TEST(CarTick, FrozenCarStillTicks) {
	CarRig rig;
	rig.car->set_freeze_enabled(true);
	Access::paved_share(rig.car) = 1;
	Access::driven(rig.car) = true;
	Access::drive_input(rig.car) = 1;
	rig.tick();
	EXPECT_FLOAT_BITS(rig.car->get_throttle(), 1.0f);
	// 6000 × 1.6 / 2 at rest on paved ground.
	EXPECT_NEAR(values_of(rig.wheel[RL], Kind::WHEEL_ENGINE_FORCE)[0], 4800.0f, 1e-3);
	EXPECT_FALSE(rig.car_calls(Kind::APPLY_CENTRAL_FORCE).empty());
}

// With the editor hint set, the tick issues no calls to the body or the wheels and changes no
// state.
TEST(CarTick, EditorTickDoesNothing) {
	CarRig rig;
	Access::driven(rig.car) = true;
	Access::drive_input(rig.car) = 1;
	Access::steer_input(rig.car) = 1;
	rig.car->set_linear_damp(0.5f);
	rig.place(Vector3(0, 0, 5));
	Engine::get_singleton()->_host_set_editor_hint(true);
	rig.tick();
	Engine::get_singleton()->_host_set_editor_hint(false);
	EXPECT_TRUE(rig.car->_host_recorded_calls().empty());
	for (VehicleWheel3D *w : rig.wheel) {
		EXPECT_TRUE(w->_host_recorded_calls().empty());
	}
	EXPECT_FLOAT_BITS(rig.car->get_throttle(), 0.0f);
	EXPECT_FLOAT_BITS(rig.car->get_steer_angle(), 0.0f);
	EXPECT_FLOAT_BITS(rig.car->get_engine_rpm(), 800.0f);
	// Still at its constructor value of 10, so the tick did not even advance this timer.
	EXPECT_FLOAT_BITS(Access::ground_lost_time(rig.car), 10.0f);
}

// A car with no wheels still gets drag and the damping reset. The next tick retries wheel
// collection because the list is empty.
TEST(CarTick, WithoutWheelsStillAppliesBodyForces) {
	testenv::Scene scene;
	CarBody *car = memnew(CarBody);
	scene.root()->add_child(car);
	// Configured so that drag uses 6000 / 50² = 2.4.
	car->configure(1200, 6000, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f);
	Access::driven(car) = true;
	Access::drive_input(car) = 1;
	car->set_linear_damp(0.5f);
	// 10 m/s forward, awake and with no wheels, so there are no contacts.
	car->_host_set_state(Transform3D(), Vector3(0, 0, 10), Vector3(), false);
	car->_host_clear_recorded_calls();
	car->_physics_process(kDelta);
	const auto central = calls_of(car->_host_recorded_calls(), Kind::APPLY_CENTRAL_FORCE);
	ASSERT_EQ(central.size(), 1u); // drag only: no contact, so no rolling resistance, hold or stability
	// −10 × 10 × 2.4 = −240 along Z.
	expect_vec_near(central[0].a, Vector3(0, 0, -240), 1e-3f);
	// The damping reset does not depend on wheels.
	EXPECT_EQ(calls_of(car->_host_recorded_calls(), Kind::SET_LINEAR_DAMP).size(), 1u);
	EXPECT_FLOAT_BITS(car->get_throttle(), 1.0f);
	EXPECT_FLOAT_BITS(car->get_paved_share(), 0.0f);
	EXPECT_TRUE(Access::wheels(car).empty());
	// A wheel added later is found by the next tick, since the list is empty.
	car->add_child(memnew(VehicleWheel3D));
	car->_physics_process(kDelta);
	// The wheel added after the first tick is picked up by the second one.
	EXPECT_EQ(Access::wheels(car).size(), 1u);
}
