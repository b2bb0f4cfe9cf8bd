// Tuning and state a scene or script may hand the aircraft that the formulas alone would turn
// into NaN or infinite forces; each case here was found by fuzzing one tick.
#include "aircraft_rig.hpp"

#include <host/error_channel.hpp>

#include <gtest/gtest.h>

#include <cmath>

using namespace godot;
using namespace aircraft_test;

namespace {

bool all_finite(const std::vector<Call> &p_calls) {
	for (const Call &c : p_calls) {
		if (!c.a.is_finite() || !c.b.is_finite() || !std::isfinite(c.value)) {
			return false;
		}
	}
	return true;
}

} // namespace

TEST(AircraftBadInput, ZeroControlSpeedAtRestGivesNoAuthority) {
	Rig rig(1200);
	rig.body->set_box_inertia(Vector3(2, 1, 4), 1);
	rig.body->set_arcade(false);
	rig.body->set_control_speed(0.0f);
	rig.body->set_elevator(1.0f);
	rig.body->set_aileron(1.0f);
	rig.body->set_rudder(1.0f);
	rig.place(Vector3());
	rig.tick();
	const std::vector<Call> t = rig.of_kind(Call::APPLY_TORQUE);
	ASSERT_EQ(t.size(), 1u);
	EXPECT_TRUE(all_finite(rig.calls()));
	EXPECT_FLOAT_BITS(t[0].a.x, 0.0f);
	EXPECT_FLOAT_BITS(t[0].a.y, 0.0f);
	EXPECT_FLOAT_BITS(t[0].a.z, 0.0f);
	// Moving at all, a control speed of 0 means full authority (capped at 1.6).
	rig.place(Vector3(0, 0, 10));
	rig.tick();
	const std::vector<Call> moving = rig.of_kind(Call::APPLY_TORQUE);
	ASSERT_EQ(moving.size(), 1u);
	EXPECT_NEAR(moving[0].a.x, -1.6f * 1.05f * 1700, 1e-2);
}

TEST(AircraftBadInput, ZeroPropSpeedGivesNoThrust) {
	// prop_v 0 or -0, at rest (0 / 0) and moving (an infinite fade times a zero spool).
	struct Row {
		float prop_v;
		Vector3 v;
		float rpm_target; // throttle
	};
	const Row rows[] = {
		{ 0.0f, Vector3(), 1.0f },
		{ -0.0f, Vector3(), 1.0f },
		{ 0.0f, Vector3(1, 1, 1), 1.0f },
		{ -0.0f, Vector3(1, 1, 1), 1.0f },
		{ -0.0f, Vector3(1, 1, 1), 0.1f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.prop_v << " " << row.v.z << " " << row.rpm_target);
		Rig rig(1000);
		rig.body->set_arcade(false);
		rig.body->set_prop_v(row.prop_v);
		rig.body->set_engine_on(true);
		rig.body->set_throttle(row.rpm_target);
		rig.place(row.v);
		rig.tick();
		EXPECT_TRUE(all_finite(rig.calls()));
		// The thrust is the last central force outside arcade flight: none along the nose.
		const std::vector<Call> f = rig.flight_forces();
		ASSERT_FALSE(f.empty());
		EXPECT_FLOAT_BITS(f.back().a.z, 0.0f);
	}
}

TEST(AircraftBadInput, BoxInertiaThatIsNotFiniteOrIsNegativeIsRefused) {
	// The control torques are the inertia times an angular acceleration.
	struct Row {
		const char *what;
		Vector3 size;
		float k;
	};
	const Row rows[] = {
		{ "NaN size", Vector3(NAN, 1, 4), 1 },
		{ "infinite size", Vector3(2, INFINITY, 4), 1 },
		{ "NaN k", Vector3(2, 1, 4), NAN },
		{ "negative k", Vector3(2, 1, 4), -1 },
		{ "size whose square overflows", Vector3(2, 1, 1e20f), 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		AircraftBody *b = memnew(AircraftBody);
		b->set_mass(1200);
		b->set_box_inertia(Vector3(2, 1, 4), 1);
		host::ErrorCapture capture;
		b->call("set_box_inertia", row.size, row.k);
		EXPECT_EQ(capture.count(), 1u);
		EXPECT_EQ(b->get_inertia(), Vector3(1700, 2000, 500));
		memdelete(b);
	}
}

TEST(AircraftBadInput, LegWithANonFinitePointOrRadiusIsRefused) {
	// A negative radius stays accepted: the leg's forces remain finite with it.
	struct Row {
		const char *what;
		Vector3 pos;
		float radius;
		int legs;
	};
	const Row rows[] = {
		{ "NaN point", Vector3(0, NAN, 1), 0.3f, 0 },
		{ "infinite point", Vector3(-INFINITY, -1, 1), 0.3f, 0 },
		{ "NaN radius", Vector3(0, -1, 1), NAN, 0 },
		{ "infinite radius", Vector3(0, -1, 1), INFINITY, 0 },
		{ "negative radius", Vector3(0, -1, 1), -0.3f, 1 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		AircraftBody *b = memnew(AircraftBody);
		host::ErrorCapture capture;
		b->add_leg(row.pos, row.radius, false, 60000);
		EXPECT_EQ(b->get_leg_count(), row.legs);
		EXPECT_EQ(capture.count(), row.legs == 0 ? 1u : 0u);
		memdelete(b);
	}
}

TEST(AircraftBadInput, WingAreaThatIsNotFiniteOrIsNegativeIsRefused) {
	const float bad[] = { NAN, INFINITY, -INFINITY, -1.0f };
	for (float area : bad) {
		SCOPED_TRACE(area);
		AircraftBody *b = memnew(AircraftBody);
		b->set_wing_area(30);
		host::ErrorCapture capture;
		b->set("wing_area", area);
		EXPECT_EQ(capture.count(), 1u);
		EXPECT_FLOAT_BITS(b->get_wing_area(), 30.0f);
		memdelete(b);
	}
	// No wing at all is usable: no lift and no drag.
	AircraftBody *b = memnew(AircraftBody);
	b->set_wing_area(0);
	EXPECT_FLOAT_BITS(b->get_wing_area(), 0.0f);
	memdelete(b);
}
