// The landing-gear step, one tick at a time: the ground is placed by a ray stub and the forces
// the tick applies are read back from the recording body.
#include "aircraft_rig.hpp"

#include <godot_cpp/classes/ref_counted.hpp>
#include <host/error_channel.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace godot;
using namespace aircraft_test;

namespace {

// Mass 1000 and one main leg: its share is 0.5, so W = 500 and the static sag is 0.098 m.
void one_main_leg(Rig &p_rig) {
	p_rig.body->add_leg(Vector3(0, 0, -1), 0.3f, false, 50000);
}

// Two main legs at x = +1 and x = -1 and a nose leg ahead.
void tricycle(Rig &p_rig) {
	p_rig.body->add_leg(Vector3(1, 0, -1), 0.3f, false, 50000);
	p_rig.body->add_leg(Vector3(-1, 0, -1), 0.3f, false, 50000);
	p_rig.body->add_leg(Vector3(0, 0, 3), 0.3f, true, 50000);
}

std::vector<Call> leg_forces(const Rig &p_rig) {
	return p_rig.of_kind(Call::APPLY_FORCE);
}

} // namespace

TEST(AircraftGear, LegAtRestAndOnTheBumpStop) {
	struct Row {
		float depth; // ground below the ray start
		float compression;
		float force; // vertical force F
	};
	const Row rows[] = {
		{ 1.2f, 0.0f, 4900.0f }, // at rest: the preload carries the leg's weight
		{ 1.0f, 0.2f, 14900.0f },
		{ 0.7f, 0.5f, 29900.0f + 59200.0f }, // x = 0.598 > 0.45: the bump stop adds 0.148 × 8 × spring
		{ 1.25f, 0.0f, 2400.0f }, // up to one sag farther away the spring still pushes
		{ 1.4f, 0.0f, 0.0f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.depth);
		Rig rig;
		one_main_leg(rig);
		Object *runway = rig.runway;
		RayStub ground([&](const PhysicsRayQueryParameters3D &q) { return hit_below(q, row.depth, runway); });
		rig.place(Vector3());
		rig.tick();
		ASSERT_EQ(ground.queries.size(), 1u);
		EXPECT_TRUE(rig.body->get_leg_contact(0));
		EXPECT_NEAR(rig.body->get_leg_compression(0), row.compression, 2e-6);
		// At rest on one leg: the hold (zero), the leg force, the thrust (zero), the control torque.
		const std::vector<Call> &calls = rig.calls();
		ASSERT_EQ(calls.size(), 4u);
		EXPECT_EQ(calls[0].kind, Call::APPLY_CENTRAL_FORCE);
		EXPECT_EQ(calls[0].a, Vector3());
		ASSERT_EQ(calls[1].kind, Call::APPLY_FORCE);
		EXPECT_NEAR(calls[1].a.y, row.force, 0.02 + row.force * 2e-6);
		EXPECT_FLOAT_BITS(calls[1].a.x, 0.0f);
		EXPECT_FLOAT_BITS(calls[1].a.z, 0.0f);
		// Applied at the contact point, as an offset from the body origin.
		const Vector3 from = ground.queries[0].from;
		const Vector3 contact = Vector3(from.x, from.y - row.depth, from.z);
		EXPECT_EQ(calls[1].b, contact);
		EXPECT_EQ(calls[2].kind, Call::APPLY_CENTRAL_FORCE);
		EXPECT_EQ(calls[2].a, Vector3());
		EXPECT_EQ(calls[3].kind, Call::APPLY_TORQUE);
		EXPECT_EQ(calls[3].a, Vector3());
	}
}

TEST(AircraftGear, ExactPreloadAtRest) {
	Rig rig;
	one_main_leg(rig);
	Object *runway = rig.runway;
	RayStub ground([&](const PhysicsRayQueryParameters3D &q) { return hit_below(q, 1.2f, runway); });
	rig.place(Vector3());
	rig.tick();
	const float sag = 9.8f * 500.0f / 50000.0f;
	const float x = (0.3f + 0.9f) - 1.2f + sag;
	ASSERT_EQ(leg_forces(rig).size(), 1u);
	EXPECT_FLOAT_BITS(leg_forces(rig)[0].a.y, 50000.0f * x);
	EXPECT_FLOAT_BITS(rig.body->get_leg_compression(0), 0.0f);
}

TEST(AircraftGear, DamperOpposesTheContactSpeed) {
	Rig rig;
	one_main_leg(rig);
	Object *runway = rig.runway;
	RayStub ground([&](const PhysicsRayQueryParameters3D &q) { return hit_below(q, 1.2f, runway); });
	// Sinking at 0.5 m/s: F = 4900 + 2 × sqrt(50000 × 500) × 1.1 × 0.5 = 4900 + 5500.
	rig.place(Vector3(0, -0.5f, 0));
	rig.tick();
	ASSERT_EQ(leg_forces(rig).size(), 1u);
	EXPECT_NEAR(leg_forces(rig)[0].a.y, 10400.0f, 0.02);
	// Rising at 1 m/s the damper would pull: F is floored at 0.
	rig.place(Vector3(0, 1.0f, 0));
	rig.tick();
	EXPECT_FLOAT_BITS(leg_forces(rig)[0].a.y, 0.0f);
}

TEST(AircraftGear, RaysStartAboveEachLegAndRunAlongTheBodysDownAxis) {
	Rig rig;
	rig.body->add_leg(Vector3(1, -0.5f, -1), 0.4f, false, 50000);
	rig.body->add_leg(Vector3(0, -0.5f, 3), 0.25f, true, 40000);
	RayStub ground([](const PhysicsRayQueryParameters3D &) { return Dictionary(); });
	const Basis rolled(Vector3(0, 0, 1), 0.3f);
	rig.body->_host_set_state(Transform3D(rolled, Vector3(2, 5, -7)), Vector3(), Vector3(), false);
	rig.tick();
	ASSERT_EQ(ground.queries.size(), 2u);
	const Transform3D t(rolled, Vector3(2, 5, -7));
	const Vector3 up = rolled.get_column(1);
	const float radius[] = { 0.4f, 0.25f };
	for (size_t i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		const RayStub::Query &q = ground.queries[i];
		const Vector3 start = t.xform(Access::legs(rig.body)[i].pos + Vector3(0, 0.9f, 0));
		EXPECT_EQ(q.from, start);
		EXPECT_EQ(q.to, start - up * (0.9f + radius[i] + 0.45f));
		EXPECT_EQ(q.mask, 1u);
		ASSERT_EQ(q.exclude.size(), 1);
		EXPECT_EQ((RID)q.exclude[0], rig.body->get_rid());
		EXPECT_TRUE(q.bodies); // no other query setting is changed
		EXPECT_FALSE(q.areas);
	}
	// Both rays missed: nothing applied for the legs, no contact.
	EXPECT_TRUE(leg_forces(rig).empty());
	EXPECT_FALSE(rig.body->get_leg_contact(0));
	EXPECT_FALSE(rig.body->get_on_ground());
}

TEST(AircraftGear, NoLegsCastNoRayButStillSteerAndMarkPaved) {
	Rig rig;
	RayStub ground([](const PhysicsRayQueryParameters3D &) { return Dictionary(); });
	rig.body->set_rudder(1);
	rig.place(Vector3());
	rig.tick();
	EXPECT_TRUE(ground.queries.empty());
	EXPECT_FLOAT_BITS(rig.body->get_nose_steer(), -0.9f);
	EXPECT_TRUE(rig.body->get_paved());
	EXPECT_FALSE(rig.body->get_on_ground());
}

TEST(AircraftGear, TouchdownRecordsOnlyAHardFirstContactAfterASecondInTheAir) {
	struct Row {
		const char *what;
		int air_ticks; // ticks without ground before the contact tick
		bool touching_before; // the leg touched in the tick before
		float vup;
		float expected;
	};
	const Row rows[] = {
		{ "hard after 1.5 s", 90, false, -4.0f, -4.0f },
		{ "soft after 1.5 s", 90, false, -2.9f, 0.0f },
		{ "exactly -3 is not hard", 90, false, -3.0f, 0.0f },
		{ "hard after only 0.8 s", 48, false, -4.0f, 0.0f },
		{ "exactly 1 s in the air is not enough", 0, false, -4.0f, 0.0f },
		{ "already touching since a soft contact", 90, true, -4.0f, 0.0f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Rig rig;
		one_main_leg(rig);
		bool ground_on = false;
		Object *runway = rig.runway;
		RayStub ground([&](const PhysicsRayQueryParameters3D &q) { return ground_on ? hit_below(q, 1.2f, runway) : Dictionary(); });
		rig.place(Vector3(0, row.vup, 0));
		for (int i = 0; i < row.air_ticks; i++) {
			rig.tick();
		}
		if (row.air_ticks == 0) {
			rig.tick(0.5); // two ticks of 0.5 s: air_time exactly 1
			rig.tick(0.5);
		}
		if (row.touching_before) {
			ground_on = true;
			rig.place(Vector3(0, -2.9f, 0));
			rig.tick();
			rig.place(Vector3(0, row.vup, 0));
		}
		ground_on = true;
		rig.tick();
		EXPECT_FLOAT_BITS(rig.body->get_last_touchdown_vs(), row.expected);
	}
}

TEST(AircraftGear, TouchdownSpeedIsKeptUntilTheNextHardTouchdown) {
	Rig rig;
	one_main_leg(rig);
	bool ground_on = false;
	Object *runway = rig.runway;
	RayStub ground([&](const PhysicsRayQueryParameters3D &q) { return ground_on ? hit_below(q, 1.2f, runway) : Dictionary(); });
	rig.place(Vector3(0, -4, 0));
	for (int i = 0; i < 90; i++) {
		rig.tick();
	}
	ground_on = true;
	rig.tick();
	EXPECT_FLOAT_BITS(rig.body->get_last_touchdown_vs(), -4.0f);
	rig.place(Vector3(0, -1, 0));
	ground_on = false;
	for (int i = 0; i < 90; i++) {
		rig.tick();
	}
	ground_on = true;
	rig.tick();
	EXPECT_FLOAT_BITS(rig.body->get_last_touchdown_vs(), -4.0f);
}

TEST(AircraftGear, NoseSteeringAuthorityFallsWithAirspeed) {
	struct Row {
		float rudder;
		float airspeed; // as the previous tick left it
		float expected;
	};
	const Row rows[] = {
		{ 1, 0, -0.9f },
		{ 1, 11, -0.45f },
		{ 1, 20.68f, -0.054f },
		{ 1, 40, -0.054f },
		{ -0.5f, 0, 0.45f },
		{ 0, 5, 0.0f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.airspeed);
		Rig rig;
		RayStub ground([](const PhysicsRayQueryParameters3D &) { return Dictionary(); });
		rig.body->set_rudder(row.rudder);
		rig.place(Vector3(0, 0, row.airspeed));
		rig.tick(); // leaves airspeed for the next leg step
		EXPECT_FLOAT_BITS(rig.body->get_airspeed(), row.airspeed);
		rig.tick();
		EXPECT_NEAR(rig.body->get_nose_steer(), row.expected, 2e-7);
	}
}

TEST(AircraftGear, PositiveRudderSteersTheNoseWheelToTheRight) {
	for (float rudder : { 1.0f, -1.0f }) {
		SCOPED_TRACE(rudder);
		Rig rig;
		tricycle(rig);
		Object *runway = rig.runway;
		RayStub ground([&](const PhysicsRayQueryParameters3D &q) { return hit_below(q, 1.2f, runway); });
		rig.body->set_rudder(rudder);
		rig.place(Vector3(0, 0, 1));
		rig.tick(); // airspeed 1 for the next step
		rig.tick();
		const float steer = rig.body->get_nose_steer();
		EXPECT_NEAR(steer, -rudder * 0.9f * (1.0f - 1.0f / 22.0f), 1e-6);
		// The nose leg rolls along its turned heading and its grip pushes the nose sideways.
		EXPECT_NEAR(rig.body->get_leg_roll_speed(2), std::cos(steer), 1e-6);
		EXPECT_NEAR(rig.body->get_leg_roll_speed(0), 1.0f, 1e-6);
		const std::vector<Call> legs = leg_forces(rig);
		ASSERT_EQ(legs.size(), 3u);
		if (rudder > 0) {
			EXPECT_LT(legs[2].a.x, 0.0f); // towards -X: the right
		} else {
			EXPECT_GT(legs[2].a.x, 0.0f);
		}
	}
}

TEST(AircraftGear, PavedAndSoftGroundCoefficients) {
	Rig rig;
	Ref<RefCounted> not_a_node;
	not_a_node.instantiate();
	struct Row {
		const char *what;
		Object *collider;
		bool paved;
	};
	const Row rows[] = {
		{ "node in group paved", rig.runway, true },
		{ "node outside the group", rig.grass, false },
		{ "no collider", nullptr, false },
		{ "collider that is not a node", not_a_node.ptr(), false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Rig r;
		one_main_leg(r);
		Object *collider = row.collider == rig.runway ? r.runway : (row.collider == rig.grass ? r.grass : row.collider);
		RayStub ground([&](const PhysicsRayQueryParameters3D &q) { return hit_below(q, 1.2f, collider); });
		// Sliding sideways at 2 m/s and rolling at 5 m/s: grip and rolling resistance both
		// reach their limits, mu × F and crr × F.
		r.place(Vector3(2, 0, 5));
		r.tick();
		EXPECT_EQ(r.body->get_paved(), row.paved);
		const std::vector<Call> legs = leg_forces(r);
		ASSERT_EQ(legs.size(), 1u);
		const float f = legs[0].a.y;
		EXPECT_NEAR(legs[0].a.x / f, row.paved ? -0.85f : -0.55f, 1e-6);
		EXPECT_NEAR(legs[0].a.z / f, row.paved ? -0.012f : -0.07f, 1e-6);
	}
}

TEST(AircraftGear, OneLegOnGrassClearsPavedAndEachLegUsesItsOwnGround) {
	Rig rig;
	rig.body->add_leg(Vector3(1, 0, -1), 0.3f, false, 50000);
	rig.body->add_leg(Vector3(-1, 0, -1), 0.3f, false, 50000);
	bool ground_on = true;
	Object *runway = rig.runway;
	Object *grass = rig.grass;
	RayStub ground([&](const PhysicsRayQueryParameters3D &q) {
		if (!ground_on) {
			return Dictionary();
		}
		return hit_below(q, 1.2f, q.get_from().x > 0 ? runway : grass);
	});
	rig.place(Vector3(2, 0, 5));
	rig.tick();
	EXPECT_FALSE(rig.body->get_paved());
	const std::vector<Call> legs = leg_forces(rig);
	ASSERT_EQ(legs.size(), 2u);
	EXPECT_NEAR(legs[0].a.x / legs[0].a.y, -0.85f, 1e-6);
	EXPECT_NEAR(legs[0].a.z / legs[0].a.y, -0.012f, 1e-6);
	EXPECT_NEAR(legs[1].a.x / legs[1].a.y, -0.55f, 1e-6);
	EXPECT_NEAR(legs[1].a.z / legs[1].a.y, -0.07f, 1e-6);
	// With no leg touching, paved reads true again.
	ground_on = false;
	rig.tick();
	EXPECT_TRUE(rig.body->get_paved());
}

TEST(AircraftGear, SideGripAndRollingResistanceBelowTheirLimits) {
	Rig rig;
	one_main_leg(rig);
	Object *runway = rig.runway;
	RayStub ground([&](const PhysicsRayQueryParameters3D &q) { return hit_below(q, 1.2f, runway); });
	// Slow creep: W / dt × speed stays under the friction limits.
	const float lateral = 0.01f;
	const float roll = 0.001f;
	rig.body->set_taxi(0.0f);
	rig.place(Vector3(lateral, 0, roll));
	rig.tick();
	const std::vector<Call> legs = leg_forces(rig);
	ASSERT_EQ(legs.size(), 1u);
	const float w_dt = 500.0f / (float)kDt;
	EXPECT_NEAR(legs[0].a.x, -lateral * w_dt * 0.5f, 1e-3); // half the lateral speed per step
	EXPECT_NEAR(legs[0].a.z, -roll * w_dt, 1e-3); // all of the roll speed, under crr × F
}

TEST(AircraftGear, BrakesActOnMainLegsOnlyAndStopTheTaxiDrive) {
	struct Row {
		const char *what;
		bool brake;
		float taxi;
		size_t drives;
	};
	const Row rows[] = {
		{ "brake with taxi", true, 0.5f, 0 },
		{ "brake without taxi", true, 0.0f, 0 },
		{ "no brake, taxi", false, 0.5f, 2 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Rig rig;
		tricycle(rig);
		Object *runway = rig.runway;
		RayStub ground([&](const PhysicsRayQueryParameters3D &q) { return hit_below(q, 1.2f, runway); });
		rig.body->set_brake(row.brake);
		rig.body->set_taxi(row.taxi);
		rig.place(Vector3(0, 0, 3));
		rig.tick();
		EXPECT_EQ(rig.leg_drives().size(), row.drives);
		const std::vector<Call> legs = leg_forces(rig);
		ASSERT_EQ(legs.size(), 3u);
		for (size_t i = 0; i < 3; i++) {
			SCOPED_TRACE(i);
			const float f = legs[i].a.y;
			// Rolling resistance at its limit; the brake at its limit of half of F.
			const float expected = (row.brake && i < 2) ? -0.012f - 0.5f : -0.012f;
			EXPECT_NEAR(legs[i].a.z / f, expected, 1e-6);
		}
	}
}

TEST(AircraftGear, TaxiDriveAndHold) {
	struct Row {
		const char *what;
		float taxi;
		float throttle;
		bool brake;
		float roll;
		bool drive;
		float expected; // along the heading (+Z)
	};
	// One main leg: W = 500, F = 4900 at rest height.
	const Row rows[] = {
		{ "hold at 2 m/s, limited to 0.4 F", 0.0f, 0.0f, false, 2.0f, true, -0.4f * 4900.0f },
		{ "hold at 0.5 m/s", 0.0f, 0.0f, false, 0.5f, true, 3.0f * -0.5f * 500.0f },
		{ "no hold at 8 m/s", 0.0f, 0.0f, false, 8.0f, false, 0 },
		{ "no hold at 9 m/s inside the dead band", 0.05f, 0.0f, false, 9.0f, false, 0 },
		{ "taxi 0.05 holds towards 0.3 m/s", 0.05f, 0.0f, false, 0.0f, true, 3.0f * 0.3f * 500.0f },
		{ "taxi 0.06 drives towards 0.36 m/s", 0.06f, 0.0f, false, 0.0f, true, 0.8f * 0.36f * 500.0f },
		{ "taxi -0.5 reverses towards -1.5 m/s", -0.5f, 0.0f, false, 0.0f, true, 0.8f * -1.5f * 500.0f },
		{ "taxi 1 limited to 0.25 F", 1.0f, 0.0f, false, 0.0f, true, 0.25f * 4900.0f },
		{ "drive at 8 m/s still applies", 0.5f, 0.0f, false, 8.0f, true, -0.25f * 4900.0f },
		{ "throttle exactly 0.02: no drive", 0.5f, 0.02f, false, 0.0f, false, 0 },
		{ "throttle just below 0.02 drives", 0.5f, 0.0199f, false, 0.0f, true, 0.8f * 3.0f * 500.0f },
		{ "brake: no drive", 0.5f, 0.0f, true, 0.0f, false, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Rig rig;
		one_main_leg(rig);
		Object *runway = rig.runway;
		RayStub ground([&](const PhysicsRayQueryParameters3D &q) { return hit_below(q, 1.2f, runway); });
		rig.body->set_taxi(row.taxi);
		rig.body->set_throttle(row.throttle);
		rig.body->set_brake(row.brake);
		rig.place(Vector3(0, 0, row.roll));
		rig.tick();
		const std::vector<Call> drives = rig.leg_drives();
		ASSERT_EQ(drives.size(), row.drive ? 1u : 0u);
		if (row.drive) {
			EXPECT_NEAR(drives[0].a.z, row.expected, 0.02);
			EXPECT_EQ(drives[0].a.x, 0.0f);
			EXPECT_EQ(drives[0].a.y, 0.0f);
		}
	}
}

TEST(AircraftGear, SteeringLegsNeverDrive) {
	Rig rig;
	rig.body->add_leg(Vector3(0, 0, 3), 0.3f, true, 50000);
	rig.body->add_leg(Vector3(0, 0, -1), 0.3f, false, 50000);
	Object *runway = rig.runway;
	RayStub ground([&](const PhysicsRayQueryParameters3D &q) { return hit_below(q, 1.2f, runway); });
	rig.body->set_taxi(0.5f);
	rig.place(Vector3());
	rig.tick();
	// The drive goes right before the main leg's own force, never before the nose leg's.
	const std::vector<Call> &calls = rig.calls();
	ASSERT_GE(calls.size(), 3u);
	EXPECT_EQ(calls[0].kind, Call::APPLY_FORCE);
	EXPECT_EQ(calls[1].kind, Call::APPLY_CENTRAL_FORCE);
	EXPECT_EQ(calls[2].kind, Call::APPLY_FORCE);
}

TEST(AircraftGear, ALegLeavingTheGroundKeepsItsRollSpeed) {
	Rig rig;
	one_main_leg(rig);
	bool ground_on = true;
	Object *runway = rig.runway;
	RayStub ground([&](const PhysicsRayQueryParameters3D &q) { return ground_on ? hit_below(q, 1.0f, runway) : Dictionary(); });
	rig.place(Vector3(0, 0, 3));
	rig.tick();
	EXPECT_TRUE(rig.body->get_leg_contact(0));
	EXPECT_FLOAT_BITS(rig.body->get_leg_roll_speed(0), 3.0f);
	EXPECT_GT(rig.body->get_leg_compression(0), 0.19f);
	ground_on = false;
	rig.place(Vector3(0, 0, 7));
	rig.tick();
	EXPECT_FALSE(rig.body->get_leg_contact(0));
	EXPECT_FLOAT_BITS(rig.body->get_leg_compression(0), 0.0f);
	EXPECT_FLOAT_BITS(rig.body->get_leg_roll_speed(0), 3.0f);
	EXPECT_TRUE(leg_forces(rig).empty());
}

TEST(AircraftGear, AHeadingAlongTheGroundNormalDropsTheTyreForces) {
	Rig rig;
	one_main_leg(rig);
	Object *runway = rig.runway;
	// The ground normal points along the body's nose: no wheel axes exist.
	RayStub ground([&](const PhysicsRayQueryParameters3D &q) { return hit_below(q, 1.2f, runway, Vector3(0, 0, 1)); });
	rig.body->set_taxi(0.5f);
	rig.place(Vector3(1, 0, 3));
	rig.tick();
	const std::vector<Call> legs = leg_forces(rig);
	ASSERT_EQ(legs.size(), 1u);
	EXPECT_FLOAT_BITS(legs[0].a.x, 0.0f);
	EXPECT_FLOAT_BITS(legs[0].a.z, 0.0f);
	EXPECT_GT(legs[0].a.y, 0.0f);
	EXPECT_FLOAT_BITS(rig.body->get_leg_roll_speed(0), 0.0f);
	ASSERT_EQ(rig.leg_drives().size(), 1u);
	EXPECT_EQ(rig.leg_drives()[0].a, Vector3());
}

TEST(AircraftGear, GroundDampingNeedsTwoLegsAndWeakensWithSpeed) {
	struct Row {
		const char *what;
		int legs_on_ground;
		float speed;
		float k; // 0: no damping torque
	};
	const Row rows[] = {
		{ "one leg", 1, 0.0f, 0.0f },
		{ "two legs at rest", 2, 0.0f, 6.0f },
		{ "three legs at 15 m/s", 3, 15.0f, 3.0f },
		{ "three legs at 24 m/s", 3, 24.0f, 1.2f },
		{ "three legs at 50 m/s", 3, 50.0f, 1.2f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Rig rig;
		tricycle(rig);
		rig.body->set_box_inertia(Vector3(2, 1, 4), 1); // mass 1000: (1416.67, 1666.67, 416.67)
		Object *runway = rig.runway;
		int answered = 0;
		RayStub ground([&](const PhysicsRayQueryParameters3D &q) {
			return answered++ % 3 < row.legs_on_ground ? hit_below(q, 1.2f, runway) : Dictionary();
		});
		const Vector3 w(0.1f, 0.2f, 0.3f);
		rig.place(Vector3(0, 0, row.speed), w);
		rig.tick();
		const std::vector<Call> torques = rig.of_kind(Call::APPLY_TORQUE);
		if (row.k == 0) {
			ASSERT_EQ(torques.size(), 1u); // the control torque only
			continue;
		}
		ASSERT_EQ(torques.size(), 2u);
		const Vector3 inertia = rig.body->get_inertia();
		EXPECT_NEAR(torques[0].a.x, -row.k * inertia.x * 0.1f, 1e-3);
		EXPECT_EQ(torques[0].a.y, 0.0f);
		EXPECT_NEAR(torques[0].a.z, -row.k * inertia.z * 0.3f, 1e-3);
	}
}

// Outside a scene tree there is no space to cast into: the step reports it and the tick goes on
// as if in the air.
TEST(AircraftGear, TickOutsideATreeReportsAndDoesNotCrash) {
	AircraftBody *b = memnew(AircraftBody);
	b->add_leg(Vector3(0, 0, -1), 0.3f, false, 50000);
	host::ErrorCapture capture;
	b->_physics_process(kDt);
	EXPECT_TRUE(capture.contains("no physics space"));
	EXPECT_FALSE(b->get_on_ground());
	EXPECT_FALSE(b->get_leg_contact(0));
	memdelete(b);
}

TEST(AircraftGear, ZeroTimeStepIsRefusedByTheLegStep) {
	Rig rig;
	one_main_leg(rig);
	Object *runway = rig.runway;
	RayStub ground([&](const PhysicsRayQueryParameters3D &q) { return hit_below(q, 1.2f, runway); });
	rig.place(Vector3(0, 0, 1));
	host::ErrorCapture capture;
	rig.tick(0.0);
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_TRUE(ground.queries.empty());
	EXPECT_TRUE(leg_forces(rig).empty());
	for (const Call &c : rig.calls()) {
		EXPECT_TRUE(c.a.is_finite()) << host::recorded_call_name(c.kind);
	}
}
