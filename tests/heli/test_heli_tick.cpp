// One tick of the helicopter at a time, on the recording body: what it stores and exactly which
// forces and torques it applies.
#include "heli_fixture.hpp"

#include <godot_cpp/classes/physics_material.hpp>

#include <cmath>

using namespace godot;
using helitest::HeliTick;
using helitest::find_kind;
using Kind = host::RecordedCall::Kind;

namespace {

// The expected values below use 12 as the body's mass, alongside this gravity.
const float G = 9.8f;

// A time step whose single-precision product with the spool-up rate is exactly p_rpm.
double step_reaching(float p_rpm) {
	float d = p_rpm / 0.2f;
	// Rounding in the division and in the product can leave d a float off. It is adjusted one
	// representable float at a time. After 64 misses it returns 0, which the callers' ASSERT_GT
	// rejects.
	for (int i = 0; i < 64; i++) {
		if (d * 0.2f == p_rpm) {
			return (double)d;
		}
		d = std::nextafter(d, d * 0.2f < p_rpm ? 1.0f : 0.0f);
	}
	return 0.0;
}

// Rotation of p_angle radians about p_axis. Every caller passes a unit axis.
Basis tilted(const Vector3 &p_axis, float p_angle) {
	return Basis(p_axis, p_angle);
}

} // namespace

TEST_F(HeliTick, RotorSpoolsAtItsRatesAndSnapsOntoTheTarget) {
	// Expected values are built in float from this tick, so they can be compared bit for bit.
	const float dt = (float)helitest::kTick;
	struct Row {
		const char *name;
		double prepare; // a first tick with the engine on, 0 for none
		bool engine_on;
		double delta;
		float expected;
	};
	// Ten seconds at 0.2 per second is more than enough to reach 1. 4.99 s leaves 0.998, less than
	// one tick's rise short of 1, so the next tick must land on 1 and not past it. 0.02 s leaves
	// 0.004, which a 0.05 s fall at 0.12 per second (0.006) would carry below 0.
	const Row rows[] = {
		{ "rise 0.2 per second", 0.0, true, helitest::kTick, 0.0f + dt * 0.2f },
		{ "fall 0.12 per second", 10.0, false, helitest::kTick, 1.0f - dt * 0.12f },
		{ "snaps onto 1", 4.99, true, helitest::kTick, 1.0f },
		{ "stays at 1", 10.0, true, helitest::kTick, 1.0f },
		{ "snaps onto 0", 0.02, false, 0.05, 0.0f },
		{ "stays at 0", 0.0, false, helitest::kTick, 0.0f },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		// Start from a stopped rotor: a long tick with the engine off.
		heli->set_engine_on(false);
		// 100 s off is a fall of 12, far more than the whole range, so each row starts from
		// exactly 0.
		tick(100.0);
		ASSERT_EQ(heli->get_rpm(), 0.0f);
		if (r.prepare > 0.0) {
			heli->set_engine_on(true);
			tick(r.prepare);
		}
		heli->set_engine_on(r.engine_on);
		tick(r.delta);
		// The exact bits, not a tolerance, so any extra rounding in the rotor update fails the
		// row.
		EXPECT_FLOAT_BITS(heli->get_rpm(), r.expected);
	}
	// The snap rows really started next to their target.
	heli->set_engine_on(true);
	// Falling 8 s from 1 leaves 1 - 0.96 = 0.04 with nothing snapped, since that fall never
	// reaches 0.
	tick(100.0);
	heli->set_engine_on(false);
	tick(8.0);
	EXPECT_FLOAT_BITS(heli->get_rpm(), 1.0f - 8.0f * 0.12f);
	heli->set_engine_on(false);
	tick(100.0);
	// From 0, 0.02 s on gives exactly 0.004, the start of the "snaps onto 0" row, so that row's 0
	// comes from the clamp.
	heli->set_engine_on(true);
	tick(0.02);
	EXPECT_FLOAT_BITS(heli->get_rpm(), (float)0.02 * 0.2f);
}

TEST_F(HeliTick, NoLiftUpToRpmTwoHundredths) {
	// Ten metres up keeps it airborne, away from the ground's idle thrust.
	place(10.0f);
	heli->set_piloted(true);
	struct Row {
		float rpm;
		bool lifts;
	};
	// The threshold is strict: exactly 0.02 gives no lift, the next float above it does.
	const Row rows[] = {
		{ 0.02f, false },
		{ std::nextafter(0.02f, 1.0f), true },
		{ 0.5f, true },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.rpm);
		// One tick from 0 whose length puts the rotor exactly on r.rpm, so the boundary is hit
		// without rounding.
		const double delta = step_reaching(r.rpm);
		ASSERT_GT(delta, 0.0);
		heli->set_engine_on(false);
		tick(100.0);
		heli->set_engine_on(true);
		const auto &calls = tick(delta);
		ASSERT_FLOAT_EQ(heli->get_rpm(), r.rpm);
		ASSERT_EQ(testenv::bits(heli->get_rpm()), testenv::bits(r.rpm));
		// The lift force comes first and is applied even when it is zero.
		ASSERT_FALSE(calls.empty());
		EXPECT_EQ(calls[0].kind, Kind::APPLY_CENTRAL_FORCE);
		if (r.lifts) {
			// Level, at rest, collective 0: the hover thrust times rpm squared.
			EXPECT_FLOAT_BITS(heli->get_lift(), G * 12.0f * (r.rpm * r.rpm));
			// Level, so the whole lift lies along world y.
			EXPECT_FLOAT_BITS(calls[0].a.y, heli->get_lift());
		} else {
			EXPECT_FLOAT_BITS(heli->get_lift(), 0.0f);
			EXPECT_FLOAT_BITS(calls[0].a.x, 0.0f);
			EXPECT_FLOAT_BITS(calls[0].a.y, 0.0f);
			EXPECT_FLOAT_BITS(calls[0].a.z, 0.0f);
		}
	}
}

TEST_F(HeliTick, GroundedBelowThirtyFiveCentimetres) {
	struct Row {
		bool present;
		float depth;
		bool grounded;
		float altitude;
	};
	// Below 0.35 the body is grounded, at 0.35 it is not. A ray that hits nothing reads as 120 and
	// counts as airborne.
	const Row rows[] = {
		{ true, 0.35f, false, 0.35f },
		{ true, 0.34f, true, 0.34f },
		{ true, 0.0f, true, 0.0f },
		{ true, 50.0f, false, 50.0f },
		{ false, 0.0f, false, 120.0f },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.depth);
		ground_present = r.present;
		place(r.depth);
		const auto &calls = tick();
		EXPECT_FLOAT_BITS(heli->get_altitude(), r.altitude);
		EXPECT_EQ(heli->get_grounded(), r.grounded);
		// With the rotor stopped, the ground runs the taxi mode (force and yaw torque), the air the flight mode.
		EXPECT_EQ(calls.size(), r.grounded ? 4u : 3u);
	}
}

TEST_F(HeliTick, SinkRateIsLimitedNearTheGround) {
	heli->set_piloted(true);
	place(20.0f);
	spin_up();
	struct Row {
		float altitude;
		float collective;
		float vy;
		float vs; // the vertical speed the collective should command
	};
	// The rows fit 8 m/s per unit of collective upwards and 6 downwards. Below 8 m the descent is
	// limited to 0.8 + 0.5 m/s per metre: 1.8 at 2 m, 1.05 at 0.5 m, 4.75 at 7.9 m.
	const Row rows[] = {
		{ 2.0f, -1.0f, 0.0f, -1.8f },
		{ 2.0f, -1.0f, -1.8f, -1.8f },
		{ 0.5f, -1.0f, 0.0f, -1.05f },
		{ 2.0f, -0.1f, 0.0f, -0.6f }, // gentler than the limit: kept
		{ 7.9f, -1.0f, -4.75f, -4.75f },
		{ 8.0f, -1.0f, -6.0f, -6.0f }, // from 8 m the full descent rate applies
		{ 20.0f, -1.0f, -6.0f, -6.0f },
		{ 2.0f, 0.5f, 0.0f, 4.0f }, // climbing is never limited
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.altitude);
		heli->set_collective(r.collective);
		place(r.altitude, Vector3(0, r.vy, 0));
		tick();
		// Even at 0.5 m it is above the 0.35 m ground threshold, so the flight rule applies.
		ASSERT_FALSE(heli->get_grounded());
		// The speed error times 2.5, clamped to -7..9 m/s^2. In the first row, 2.5 * (-1.8 - 0) =
		// -4.5, so the lift is (9.8 - 4.5) * 12 = 63.6. The climb row asks 10 and is clamped to 9.
		// No rpm factor appears, so the rotor is taken as full after spin_up.
		const float a = std::min(std::max(2.5f * (r.vs - r.vy), -7.0f), 9.0f);
		EXPECT_NEAR(heli->get_lift(), (a + G) * 12.0f, 1e-3f);
	}
}

TEST_F(HeliTick, TiltCorrectionIsCappedAtOneOverPointFortyFive) {
	heli->set_piloted(true);
	heli->set_max_lift_g(5.0f);
	place(20.0f);
	spin_up();
	struct Row {
		float angle;
		float max_lift_g;
		float factor; // thrust over the level hover thrust
	};
	// The hover thrust is divided by the cosine of the tilt, with the cosine held at 0.45 or more.
	// At 1.3 rad the cosine is about 0.27, giving 1 / 0.45 = 2.22. With max_lift_g 2 that is cut
	// to 2.
	const Row rows[] = {
		{ 0.0f, 5.0f, 1.0f },
		{ 1.0471976f, 5.0f, 2.0f }, // 60 degrees: 1 / cos
		{ 1.3f, 5.0f, 1.0f / 0.45f }, // beyond the cap
		{ 1.5707964f, 5.0f, 1.0f / 0.45f },
		{ 2.5f, 5.0f, 1.0f / 0.45f }, // upside down: still the cap
		{ 1.3f, 2.0f, 2.0f }, // and never more than max_lift_g times the weight
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.angle);
		heli->set_max_lift_g(r.max_lift_g);
		// Rolled about the forward axis, so the tilt from vertical equals r.angle.
		const Basis b = tilted(Vector3(0, 0, 1), r.angle);
		place(20.0f, Vector3(), Vector3(), b);
		const auto &calls = tick();
		EXPECT_NEAR(heli->get_lift(), G * 12.0f * r.factor, 1e-3f);
		// The lift acts along the body's up axis.
		EXPECT_VEC_NEAR(calls[0].a, b.get_column(1) * heli->get_lift(), 1e-3f);
	}
}

TEST_F(HeliTick, IdleThrustOverridesTheCollective) {
	struct Row {
		const char *name;
		bool piloted;
		bool engine_on;
		float depth;
		float collective;
		bool idle;
	};
	// Idle thrust is 0.3 of the weight times rpm squared. It applies on the ground when piloted
	// with collective up to 0.05, and whenever the body is unpiloted on the ground or has its
	// engine off.
	const Row rows[] = {
		{ "piloted on the ground, collective 0.05", true, true, 0.1f, 0.05f, true },
		{ "piloted on the ground, collective 0.06", true, true, 0.1f, 0.06f, false },
		{ "piloted in the air, collective 0", true, true, 10.0f, 0.0f, false },
		{ "unpiloted on the ground, engine on", false, true, 0.1f, 1.0f, true },
		{ "unpiloted in the air, engine off", false, false, 10.0f, 1.0f, true },
		{ "unpiloted in the air, engine on: hover", false, true, 10.0f, 1.0f, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		heli->set_piloted(r.piloted);
		heli->set_collective(r.collective);
		place(r.depth);
		spin_up();
		// Switched after spin_up, so with the engine off the rotor already falls in this tick. k
		// is read afterwards.
		heli->set_engine_on(r.engine_on);
		tick();
		const float k = heli->get_rpm() * heli->get_rpm();
		if (r.idle) {
			EXPECT_FLOAT_BITS(heli->get_lift(), 0.3f * 12.0f * G * k);
		} else {
			// Vertical speed hold from rest; the auto-hover row holds 0 whatever the collective.
			const float vs = (r.piloted ? r.collective : 0.0f) * 8.0f;
			// In the second row, 0.06 * 8 = 0.48 m/s and 2.5 * 0.48 = 1.2 m/s^2, so the lift is
			// (1.2 + 9.8) * 12 * k.
			EXPECT_NEAR(heli->get_lift(), (std::min(2.5f * vs, 9.0f) + G) * 12.0f * k, 1e-3f);
		}
	}
}

TEST_F(HeliTick, DragOpposesTheVelocityQuadratically) {
	place(10.0f, Vector3(3, -2, 4));
	const auto &calls = tick();
	ASSERT_GE(calls.size(), 2u);
	// The horizontal speed is 5. Each horizontal component is opposed by 12 * 0.0034 * 5 times
	// itself. The vertical one is opposed by 12 * 0.012 * |vy| * vy, so the 2 m/s sink meets 0.576
	// upwards.
	const float hs = 5.0f;
	EXPECT_VEC_NEAR(calls[1].a, Vector3(-12.0f * 0.0034f * hs * 3.0f, 12.0f * 0.012f * 2.0f * 2.0f, -12.0f * 0.0034f * hs * 4.0f), 1e-6f);
}

TEST_F(HeliTick, FlightTorquesForEachControlSituation) {
	// Level at 10 m, rotor at full, flying forwards at 10 m/s (speed blend 0.5).
	struct Row {
		const char *name;
		bool piloted;
		bool acro;
		float pitch_in;
		float yaw_in;
		Vector3 torque; // inertia (25, 20, 13)
	};
	// At 10 m/s the speed blend is (10 - 5) / 10 = 0.5. An attitude error is worked with gain 6
	// and a rate error with gain 3, each times the inertia of its axis. Attitude mode asks 0.32
	// rad of pitch per unit of input.
	const Row rows[] = {
		// Auto-hover: nose up by the clamp -0.25, no yaw, acro and inputs ignored.
		{ "auto-hover", false, true, 0.5f, 1.0f, Vector3(6.0f * -0.25f * 25.0f, 0, 0) },
		{ "attitude, pitch_in 0.5", true, false, 0.5f, 0.0f, Vector3(6.0f * 0.5f * 0.32f * 25.0f, 0, 0) },
		{ "rate, pitch_in 0.5", true, true, 0.5f, 0.0f, Vector3(3.0f * 0.5f * 25.0f, 0, 0) },
		// Yaw target (1 - 0.5 s) yaw_in yaw_rate = 0.75; the speed hold still noses up.
		{ "attitude, yaw_in 1", true, false, 0.0f, 1.0f, Vector3(6.0f * -0.25f * 25.0f, -3.0f * 0.75f * 20.0f, 0) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		heli->set_piloted(r.piloted);
		heli->set_acro(r.acro);
		heli->set_pitch_in(r.pitch_in);
		heli->set_yaw_in(r.yaw_in);
		place(10.0f, Vector3(0, 0, 10));
		spin_up();
		const auto &calls = tick();
		// Airborne: lift, drag, then the control torque.
		ASSERT_EQ(calls.size(), 3u);
		ASSERT_EQ(calls[2].kind, Kind::APPLY_TORQUE);
		EXPECT_VEC_NEAR(calls[2].a, r.torque, 1e-4f);
	}
}

TEST_F(HeliTick, AttitudeControlLevelsAndDampsRates) {
	// Unpiloted, hovering, pitched nose down by 0.2 and rolled right by 0.1, spinning slowly.
	heli->set_acro(true);
	const Basis b = tilted(Vector3(1, 0, 0), 0.2f) * tilted(Vector3(0, 0, 1), 0.1f);
	place(10.0f, Vector3(), Vector3(0.1f, 0.2f, 0.3f), b);
	spin_up();
	const auto &calls = tick();
	ASSERT_EQ(calls.size(), 3u);
	const Vector3 X = b.get_column(0), Y = b.get_column(1), Z = b.get_column(2);
	const Vector3 w(0.1f, 0.2f, 0.3f);
	// Pitch comes from how far the nose axis Z dips, roll from how far the side axis X rises.
	const float pitch = std::asin(-Z.y), roll = std::asin(X.y);
	// Gain 6 on the angle and 3.6 on the rate about the same body axis. Yaw, with no input, only
	// damps its rate with gain 3.
	const float P = 6.0f * (0.0f - pitch) - 3.6f * w.dot(X);
	const float R = 6.0f * (0.0f - roll) - 3.6f * w.dot(Z);
	const float Yw = 3.0f * w.dot(Y);
	// Built on the body's own axes, each scaled by its inertia: 25 about X, 20 about Y, 13 about
	// Z.
	EXPECT_VEC_NEAR(calls[2].a, X * P * 25.0f + Z * R * 13.0f - Y * Yw * 20.0f, 1e-3f);
	EXPECT_LT(P, 0.0f); // nose back up
	EXPECT_LT(R, 0.0f); // roll back left
}

TEST_F(HeliTick, ControlTorqueFadesWithTheRotor) {
	heli->set_piloted(true);
	heli->set_acro(true);
	heli->set_pitch_in(1.0f);
	place(10.0f);
	struct Row {
		float rpm;
		float fade;
	};
	// The fade is 1.2 times rpm squared, at most 1. At 0.9 that is 0.972; at 0.95 it would be
	// 1.083 and is held at 1.
	const Row rows[] = { { 0.5f, 1.2f * 0.25f }, { 0.9f, 1.2f * 0.81f }, { 0.95f, 1.0f }, { 1.0f, 1.0f } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.rpm);
		heli->set_engine_on(false);
		tick(100.0);
		heli->set_engine_on(true);
		// One tick of rpm / 0.2 seconds from a stopped rotor. It is not exact in float, hence the
		// 1e-6 tolerance.
		const auto &calls = tick(r.rpm / 0.2);
		ASSERT_NEAR(heli->get_rpm(), r.rpm, 1e-6f);
		ASSERT_EQ(calls.size(), 3u);
		EXPECT_NEAR(calls[2].a.x, 3.0f * 25.0f * r.fade, 1e-3f);
	}
}

TEST_F(HeliTick, DriftCorrectionBlendsOutWithSpeed) {
	// Drifting 2 m/s to the left; the correction banks right by 0.03 * 2.
	const float corr = 0.06f;
	struct Row {
		const char *name;
		bool piloted;
		float side_in;
		float hs;
		float factor; // how much of the correction is added
	};
	const Row rows[] = {
		{ "side_in 0.5 at 20 m/s: none", true, 0.5f, 20.0f, 0.0f },
		{ "side_in 0.5 at 12 m/s: none", true, 0.5f, 12.0f, 0.0f },
		{ "side_in 0.5 at 8 m/s: times 0.7", true, 0.5f, 8.0f, 0.7f },
		{ "side_in 0 at 12 m/s: times 0.3", true, 0.0f, 12.0f, 0.3f },
		{ "auto-hover at 20 m/s: in full", false, 0.0f, 20.0f, 1.0f },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		heli->set_piloted(r.piloted);
		heli->set_side_in(r.side_in);
		// Chosen so that, with the 2 m/s sideways drift, the horizontal speed is exactly r.hs.
		const float vz = std::sqrt(r.hs * r.hs - 4.0f);
		place(10.0f, Vector3(2, 0, vz));
		spin_up();
		const auto &calls = tick();
		ASSERT_EQ(calls.size(), 3u);
		// At 8 m/s the blend is 0.3. The side input then asks 0.45 * 0.5 * (0.7 + 0.09) = 0.178
		// rad of roll, and 0.7 of the correction adds 0.042.
		const float s = std::min(std::max((r.hs - 5.0f) / 10.0f, 0.0f), 1.0f);
		const float roll_target = 0.45f * r.side_in * (0.7f + 0.3f * s) + corr * r.factor;
		EXPECT_NEAR(calls[2].a.z, 6.0f * roll_target * 13.0f, 2e-3f);
	}
}

TEST_F(HeliTick, BankCoordinatesTheYawAtSpeed) {
	heli->set_piloted(true);
	const float bank = 0.3f;
	const Basis b = tilted(Vector3(0, 0, 1), bank);
	place(10.0f, Vector3(0, 0, 20), Vector3(), b);
	spin_up();
	const auto &calls = tick();
	ASSERT_EQ(calls.size(), 3u);
	const float roll = std::asin(b.get_column(0).y);
	// The coordinated turn rate: tan(0.3) is about 0.309, which at 20 m/s gives about 0.151 rad/s,
	// worked with gain 3 through Iy = 20.
	const float yaw_target = 9.8f * std::tan(roll) / 20.0f;
	EXPECT_NEAR(calls[2].a.dot(b.get_column(1)), -3.0f * yaw_target * 20.0f, 1e-3f);
	EXPECT_LT(calls[2].a.dot(b.get_column(1)), 0.0f); // banked right, the nose turns right
}

TEST_F(HeliTick, TaxiDrivesAlongTheHeadingWithinTheForceCap) {
	const float cap = 0.4f * 12.0f * G;
	struct Row {
		const char *name;
		bool piloted;
		float pitch_in;
		Vector3 v;
		Vector3 force;
	};
	// The drive is 1.5 * mass per m/s of error along the heading, towards 6 m/s per unit of input
	// forwards and 3 backwards. Side slip is damped with 3 * mass per m/s. Everything is capped at
	// 0.4 weights, 47.04: starting forward from rest asks 108 and is cut.
	const Row rows[] = {
		{ "forward from rest: capped", true, 1.0f, Vector3(), Vector3(0, 0, cap) },
		{ "forward near 6 m/s", true, 1.0f, Vector3(0, 0, 5.5f), Vector3(0, 0, 0.5f * 1.5f * 12.0f) },
		{ "at 6 m/s: no drive", true, 1.0f, Vector3(0, 0, 6), Vector3() },
		{ "half forward: 3 m/s", true, 0.5f, Vector3(0, 0, 2.5f), Vector3(0, 0, 0.5f * 1.5f * 12.0f) },
		{ "backward from rest: capped", true, -1.0f, Vector3(), Vector3(0, 0, -cap) },
		{ "backward near -3 m/s", true, -1.0f, Vector3(0, 0, -2.5f), Vector3(0, 0, -0.5f * 1.5f * 12.0f) },
		{ "side slip damped", true, 0.0f, Vector3(1, 0, 0), Vector3(-3.0f * 12.0f, 0, 0) },
		{ "unpiloted: pitch_in ignored, braked", false, 1.0f, Vector3(0, 0, 2), Vector3(0, 0, -2.0f * 1.5f * 12.0f) },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		heli->set_piloted(r.piloted);
		heli->set_pitch_in(r.pitch_in);
		place(0.1f, r.v);
		const auto &calls = tick();
		ASSERT_EQ(calls.size(), 4u);
		EXPECT_EQ(calls[2].kind, Kind::APPLY_CENTRAL_FORCE);
		EXPECT_VEC_NEAR(calls[2].a, r.force, 1e-3f);
		// The margin allows for float rounding when a capped force is rescaled.
		EXPECT_LE(calls[2].a.length(), cap * 1.0001f);
	}
}

TEST_F(HeliTick, TaxiFollowsTheFlattenedHeading) {
	// Nose pitched down 0.3 and yawed 90 degrees to the left: the heading is +X.
	heli->set_piloted(true);
	heli->set_pitch_in(1.0f);
	// The body's Z axis points along +X and downwards. Flattened and normalised it is +X, so the
	// drive at 5.5 m/s is 0.5 * 1.5 * 12 = 9, as if level.
	const Basis b = tilted(Vector3(0, 1, 0), 1.5707964f) * tilted(Vector3(1, 0, 0), 0.3f);
	place(0.1f, Vector3(5.5f, 0, 0), Vector3(), b);
	const auto &calls = tick();
	ASSERT_EQ(calls.size(), 4u);
	EXPECT_VEC_NEAR(calls[2].a, Vector3(0.5f * 1.5f * 12.0f, 0, 0), 1e-3f);
}

TEST_F(HeliTick, TaxiYawReversesWhenRollingBackwards) {
	struct Row {
		const char *name;
		bool piloted;
		float side_in;
		float yaw_in;
		float vz;
		float wy;
		float torque_y; // Iy = 20
	};
	// The command is 0.5 rad/s per unit of side plus yaw input, scaled by 0.4 + speed / 1.5 (at
	// most 1). It is reversed only when rolling backwards faster than 0.3 m/s. The torque is -4 *
	// Iy times the command plus wy. At exactly -0.3 m/s the scale is 0.3 / 1.5 + 0.4 = 0.6.
	const Row rows[] = {
		{ "standing: 0.4 of the command", true, 1.0f, 0.0f, 0.0f, 0.0f, -4.0f * 20.0f * 0.5f * 0.4f },
		{ "rolling forwards", true, 1.0f, 0.0f, 3.0f, 0.0f, -4.0f * 20.0f * 0.5f },
		{ "side and yaw add", true, 0.5f, 0.5f, 3.0f, 0.0f, -4.0f * 20.0f * 0.5f },
		{ "backwards at exactly 0.3 m/s: not reversed", true, 1.0f, 0.0f, -0.3f, 0.0f, -4.0f * 20.0f * 0.5f * (0.3f / 1.5f + 0.4f) },
		{ "backwards at 1 m/s: reversed", true, 1.0f, 0.0f, -1.0f, 0.0f, 4.0f * 20.0f * 0.5f },
		{ "unpiloted: inputs ignored", false, 1.0f, 1.0f, -1.0f, 0.0f, 0.0f },
		{ "unpiloted: yaw only damped", false, 1.0f, 1.0f, 0.0f, 0.5f, -4.0f * 20.0f * 0.5f },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		heli->set_piloted(r.piloted);
		heli->set_side_in(r.side_in);
		heli->set_yaw_in(r.yaw_in);
		place(0.1f, Vector3(0, 0, r.vz), Vector3(0, r.wy, 0));
		const auto &calls = tick();
		ASSERT_EQ(calls.size(), 4u);
		EXPECT_EQ(calls[3].kind, Kind::APPLY_TORQUE);
		EXPECT_NEAR(calls[3].a.y, r.torque_y, 1e-3f);
		// On the ground only the y component is driven.
		EXPECT_FLOAT_EQ(calls[3].a.x, 0.0f);
		EXPECT_FLOAT_EQ(calls[3].a.z, 0.0f);
	}
}

TEST_F(HeliTick, UnpilotedOnTheGroundIsBrakedToRest) {
	for (bool engine : { true, false }) {
		SCOPED_TRACE(engine);
		heli->set_piloted(false);
		heli->set_pitch_in(1.0f);
		heli->set_side_in(1.0f);
		heli->set_yaw_in(1.0f);
		heli->set_collective(1.0f);
		place(0.1f);
		spin_up();
		heli->set_engine_on(engine);
		// Placed again with velocity (1, 0, 2) and yaw rate 0.5, so the brake and the yaw damping
		// have something to act on.
		place(0.1f, Vector3(1, 0, 2), Vector3(0, 0.5f, 0));
		const auto &calls = tick();
		ASSERT_EQ(calls.size(), 4u);
		const float k = heli->get_rpm() * heli->get_rpm();
		EXPECT_FLOAT_BITS(heli->get_lift(), 0.3f * 12.0f * G * k);
		// Brake (-3 m, -3 m) scaled to the cap, against the motion.
		const float cap = 0.4f * 12.0f * G;
		// The brake is -2 * 1.5 * 12 along the heading and -3 * 12 sideways, making (-36, 0, -36).
		// That is 50.9 long, above the 47.04 cap, so only its direction survives.
		EXPECT_VEC_NEAR(calls[2].a, Vector3(-1, 0, -1).normalized() * cap, 1e-3f);
		EXPECT_VEC_NEAR(calls[3].a, Vector3(0, -4.0f * 20.0f * 0.5f, 0), 1e-4f);
	}
}

TEST_F(HeliTick, EditorAndFrozenTicksChangeNothing) {
	struct Row {
		bool editor;
		bool frozen;
	};
	const Row rows[] = { { true, false }, { false, true }, { true, true } };
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << "editor " << r.editor << " frozen " << r.frozen);
		heli->set_engine_on(true);
		heli->set_piloted(true);
		heli->set_collective(1.0f);
		place(20.0f, Vector3(1, 2, 3), Vector3(0.1f, 0.2f, 0.3f));
		Engine::get_singleton()->_host_set_editor_hint(r.editor);
		heli->set_freeze_enabled(r.frozen);
		// A tick that changes nothing must not cast the altitude ray either.
		const uint64_t rays = PhysicsDirectSpaceState3D::_host_ray_count();
		const auto &calls = tick();
		EXPECT_TRUE(calls.empty());
		EXPECT_EQ(PhysicsDirectSpaceState3D::_host_ray_count(), rays);
		EXPECT_EQ(heli->get_rpm(), 0.0f);
		EXPECT_EQ(heli->get_lift(), 0.0f);
		EXPECT_EQ(heli->get_altitude(), 0.0f);
		EXPECT_TRUE(heli->get_grounded());
		// The editor hint lives on the Engine singleton, so it is cleared before the next row and
		// the next test.
		Engine::get_singleton()->_host_set_editor_hint(false);
		heli->set_freeze_enabled(false);
	}
}

TEST_F(HeliTick, AltitudeProbe) {
	struct Row {
		const char *name;
		bool present;
		float depth;
		float expected;
	};
	// The distance from the body's origin down to the hit, 120 on a miss, never below 0: a hit 0.3
	// above the origin reads 0.
	const Row rows[] = {
		{ "miss", false, 0.0f, 120.0f },
		{ "ground 0.2 below", true, 0.2f, 0.2f },
		{ "ground 50 below", true, 50.0f, 50.0f },
		{ "hit above the origin", true, -0.3f, 0.0f },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		ground_present = r.present;
		place(r.depth);
		EXPECT_FLOAT_BITS(VehicleTestAccess::_probe_altitude(heli), r.expected);
	}
}

TEST_F(HeliTick, ProbeCastsOneRayFromHalfAMetreAboveDownOnLayerOneExcludingItself) {
	// Origin at (3, 7, -2). The ray should start 0.5 above it at y 7.5 and run 120 m down to
	// -112.5. The stubbed hit at 4.5 gives 7 - 4.5 = 2.5.
	heli->_host_set_state(Transform3D(Basis(), Vector3(3, 7, -2)), Vector3(), Vector3(), false);
	std::vector<std::pair<Vector3, Vector3>> rays;
	uint32_t mask = 0;
	TypedArray<RID> exclude;
	// Records every query and answers each with the same hit.
	PhysicsDirectSpaceState3D::_host_set_ray_stub([&](const PhysicsRayQueryParameters3D &q) {
		rays.push_back({ q.get_from(), q.get_to() });
		mask = q.get_collision_mask();
		exclude = q.get_exclude();
		Dictionary hit;
		hit["position"] = Vector3(3, 4.5f, -2);
		return hit;
	});
	EXPECT_FLOAT_BITS(VehicleTestAccess::_probe_altitude(heli), 2.5f);
	ASSERT_EQ(rays.size(), 1u);
	EXPECT_VEC_NEAR(rays[0].first, Vector3(3, 7.5f, -2), 0.0f);
	EXPECT_VEC_NEAR(rays[0].second, Vector3(3, -112.5f, -2), 0.0f);
	EXPECT_EQ(mask, 1u);
	ASSERT_EQ(exclude.size(), 1);
	EXPECT_EQ((RID)exclude[0], heli->get_rid());
	EXPECT_FALSE(exclude.is_empty());
	// One probe per tick.
	rays.clear();
	// A whole tick casts exactly one ray through the same stub.
	tick();
	EXPECT_EQ(rays.size(), 1u);
}

TEST(HeliOutsideWorld, TickWithoutAWorldReportsAndReadsAsAMiss) {
	HeliBody *heli = memnew(HeliBody);
	{
		host::ErrorCapture capture;
		heli->set_engine_on(true);
		heli->_physics_process(helitest::kTick);
		// With no world to cast in, at least one error is reported and the tick goes on as after a
		// miss: altitude 120, airborne.
		EXPECT_GE(capture.count(), 1u);
	}
	EXPECT_EQ(heli->get_altitude(), 120.0f);
	EXPECT_FALSE(heli->get_grounded());
	memdelete(heli);
}
