// The flight model, one tick at a time: spool, flaps, lift with both stalls, aerodynamic forces,
// thrust with idle creep and reverser, arcade forces and the control torques.
#include "aircraft_rig.hpp"

#include <godot_cpp/classes/engine.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace godot;
using namespace aircraft_test;

namespace {

// Single-precision copy of the tick length; expected values are built from it in float arithmetic
// so that the bit-exact checks round the same way as the body's float state, e.g. the first spool
// step 0.0f + dt × 0.25f.
const float kDtF = (float)kDt;

// Ground for every leg ray at rest height (1.2 m below the ray start), or nothing.
struct World {
	Rig rig;
	// Read by the ray stub on every query, so flipping it between ticks changes what the next
	// tick's leg rays see.
	bool ground = false;
	// Owns the ray answerer; ControlTorques drops it and installs its own.
	std::unique_ptr<RayStub> stub;

	// Adds three legs, two at x = ±1 behind the origin and one at z = 3 with the flag set, all
	// with 50000 as the last argument, and turns arcade off so the tests see the full flight model
	// unless they switch it on.
	explicit World(bool p_ground, float p_mass = 1000.0f) :
			rig(p_mass), ground(p_ground) {
		Object *runway = rig.runway;
		// The lambda keeps this, so a World must stay where it was built; while ground is true
		// each ray gets a hit 1.2 m below its start, otherwise an empty Dictionary.
		stub = std::make_unique<RayStub>([this, runway](const PhysicsRayQueryParameters3D &q) {
			return ground ? hit_below(q, 1.2f, runway) : Dictionary();
		});
		rig.body->add_leg(Vector3(1, 0, -1), 0.3f, false, 50000);
		rig.body->add_leg(Vector3(-1, 0, -1), 0.3f, false, 50000);
		rig.body->add_leg(Vector3(0, 0, 3), 0.3f, true, 50000);
		rig.body->set_arcade(false);
	}
	AircraftBody *body() { return rig.body; }
	// Runs p_count ticks back to back; state such as rpm and flaps carries over between them.
	void ticks(int p_count) {
		for (int i = 0; i < p_count; i++) {
			rig.tick();
		}
	}
};

// A velocity with forward speed near p_fwd whose angle of attack atan2f(-v.y, fwd) is exactly
// p_alpha (searched over nearby speeds, since not every float angle is reachable from one speed).
Vector3 velocity_for_alpha(float p_alpha, float p_fwd) {
	// Tries forward speeds p_fwd, p_fwd − 0.25 and so on, 200 in all; for each it starts from the
	// tangent guess and walks vy one float step at a time, at most 64 steps, because rounding in
	// tan and atan2 can leave that guess a few ulps off the target.
	for (int k = 0; k < 200; k++) {
		const float fwd = p_fwd - 0.25f * (float)k;
		float vy = -fwd * std::tan(p_alpha);
		for (int i = 0; i < 64; i++) {
			const float got = std::atan2(-vy, fwd);
			if (got == p_alpha) {
				return Vector3(0, vy, fwd);
			}
			// If atan2 came out below p_alpha, -vy must grow, so vy moves toward negative
			// infinity; otherwise it moves up.
			vy = std::nextafter(vy, got < p_alpha ? -INFINITY : INFINITY);
		}
	}
	// Reached only when no tried speed gives the angle exactly; the test records a failure and
	// gets a zero velocity.
	ADD_FAILURE() << "no velocity gives alpha " << p_alpha;
	return Vector3();
}

} // namespace

// Builds a grounded, moving and spinning state over three ticks, then changes speed, ground and
// rudder and ticks once in editor or frozen mode; that tick must record no call, cast no ray and
// leave the checked state as it was.
TEST(AircraftFlight, EditorAndFrozenTicksChangeNothing) {
	struct Row {
		const char *what;
		bool editor;
		bool frozen;
	};
	const Row rows[] = { { "editor", true, false }, { "frozen", false, true }, { "both", true, true } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		World world(true);
		AircraftBody *b = world.body();
		b->set_engine_on(true);
		b->set_throttle(1);
		b->set_brake(true);
		b->set_rudder(1);
		b->set_box_inertia(Vector3(2, 1, 4), 1);
		world.rig.place(Vector3(0, -4, 80), Vector3(0.1f, 0.2f, 0.3f));
		world.ticks(3);
		const float rpm = b->get_rpm(), flaps = b->get_flaps(), airspeed = b->get_airspeed(), steer = b->get_nose_steer();
		const float air_time = Access::air_time(b);
		const bool on_ground = b->get_on_ground(), stalled = b->get_stalled(), reverser = b->get_reverser();
		// Ray count before the skipped tick, so the check below can see that it cast none.
		const size_t queries = world.stub->queries.size();
		// At 12.5 m/s with no ground and the rudder reversed, a real tick would change contact,
		// airspeed and steering, so any update would show.
		world.rig.place(Vector3(0, 0, 12.5f));
		world.ground = false;
		b->set_rudder(-1);
		Engine::get_singleton()->_host_set_editor_hint(row.editor);
		b->set_freeze_enabled(row.frozen);
		world.rig.tick();
		// Restored at once, before the checks, because the engine singleton is shared with every
		// later test.
		Engine::get_singleton()->_host_set_editor_hint(false);
		EXPECT_TRUE(world.rig.calls().empty());
		EXPECT_EQ(world.stub->queries.size(), queries);
		EXPECT_FLOAT_BITS(b->get_rpm(), rpm);
		EXPECT_FLOAT_BITS(b->get_flaps(), flaps);
		EXPECT_FLOAT_BITS(b->get_airspeed(), airspeed);
		EXPECT_FLOAT_BITS(b->get_nose_steer(), steer);
		EXPECT_FLOAT_BITS(Access::air_time(b), air_time);
		EXPECT_EQ(b->get_on_ground(), on_ground);
		EXPECT_EQ(b->get_stalled(), stalled);
		EXPECT_EQ(b->get_reverser(), reverser);
		// Contact from the earlier grounded ticks survives even though the stub now reports no
		// ground.
		EXPECT_TRUE(b->get_leg_contact(0));
	}
}

// Runs the phases in order on one body, so each starts where the last ended. The rows show rpm
// rising at 0.25 per second and falling at 0.3 per second toward a target of 0.25 + 0.75 ×
// throttle with the engine on, or 0 with it off, and stopping exactly on it: throttle 2 gives
// 1.75.
TEST(AircraftFlight, SpoolRisesAndFallsToExactTargets) {
	World world(false);
	AircraftBody *b = world.body();
	world.rig.place(Vector3());
	struct Phase {
		const char *what;
		bool engine_on;
		float throttle;
		int ticks;
		float expected;
	};
	const float dt = kDtF;
	const Phase phases[] = {
		{ "engine off stays at 0", false, 1.0f, 5, 0.0f },
		{ "first tick at full throttle", true, 1.0f, 1, 0.0f + dt * 0.25f },
		{ "full after about four seconds", true, 1.0f, 240, 1.0f },
		{ "stays at exactly 1", true, 1.0f, 60, 1.0f },
		{ "switched off: first tick", false, 1.0f, 1, 1.0f - dt * 0.3f },
		{ "switched off: down to exactly 0", false, 1.0f, 200, 0.0f },
		{ "idle 0.25 after one second", true, 0.0f, 61, 0.25f },
		{ "throttle is not clamped", true, 2.0f, 400, 1.75f },
		{ "back to idle", true, 0.0f, 320, 0.25f },
	};
	for (const Phase &p : phases) {
		SCOPED_TRACE(p.what);
		b->set_engine_on(p.engine_on);
		b->set_throttle(p.throttle);
		world.ticks(p.ticks);
		// The 240-tick phase sums to 1 only within rounding, so two more ticks are given for rpm
		// to land exactly on the target.
		if (p.ticks == 240) {
			EXPECT_NEAR(b->get_rpm(), 1.0f, 1e-5); // 240 steps of dt / 4 land within rounding of 1
			world.ticks(2);
		}
		EXPECT_FLOAT_BITS(b->get_rpm(), p.expected);
	}
}

// Flaps start fully out; at 80 m/s, above the 75 m/s flaps speed, they retract by 0.15 × dt per
// tick and reach exactly 0 within 401 ticks.
TEST(AircraftFlight, FlapsMoveAtFifteenPercentPerSecond) {
	World world(false);
	AircraftBody *b = world.body();
	const float step = 0.15f * kDtF;
	world.rig.place(Vector3(0, 0, 80));
	world.rig.tick();
	EXPECT_FLOAT_BITS(b->get_flaps(), 1.0f - step);
	world.ticks(399); // 1 / 0.15 s = 400 ticks, give or take rounding
	EXPECT_LT(b->get_flaps(), 2 * step);
	world.ticks(2);
	EXPECT_FLOAT_BITS(b->get_flaps(), 0.0f);
	// Exactly at flaps_speed they stay up; below it they come out again.
	world.rig.place(Vector3(0, 0, 75));
	world.rig.tick();
	EXPECT_FLOAT_BITS(b->get_flaps(), 0.0f);
	// Half a metre per second below that speed, the first tick extends them by one step.
	world.rig.place(Vector3(0, 0, 74.5f));
	world.rig.tick();
	EXPECT_FLOAT_BITS(b->get_flaps(), step);
	// 420 ticks is more than the 400 needed, so this also checks that extension stops at exactly
	// 1.
	world.ticks(420);
	EXPECT_FLOAT_BITS(b->get_flaps(), 1.0f);
}

// Unstalled, cl = 5 × alpha + 0.22 + 0.9 × flaps. Past 0.26 it is the limit value times max(0.45,
// 1 − 2.5 × overshoot): at 0.27 that is 0.975 × 2.42, and at 0.6 the floor 0.45 applies. Below
// −0.18 the limit has no flap term, giving −0.68.
TEST(AircraftFlight, LiftCoefficientAndBothStalls) {
	struct Row {
		const char *what;
		float alpha;
		bool stalled;
		double cl; // with flaps fully out (cl_flaps × 1 = 0.9)
	};
	const double at_limit = 5 * 0.26 + 0.22 + 0.9; // 2.42
	const double neg_limit = 0.22 - 5 * 0.18; // -0.68, no flap term
	const Row rows[] = {
		{ "linear range", 0.1f, false, 0.1 * 5 + 0.22 + 0.9 },
		{ "exactly stall_alpha is not a stall", 0.26f, false, 0.26f * 5.0f + 0.22 + 0.9 },
		{ "just past stall_alpha", 0.27f, true, (1 - (0.27f - 0.26f) * 2.5) * at_limit },
		{ "deep stall floors at 45 %", 0.6f, true, 0.45 * at_limit },
		{ "exactly -0.18 is not a stall", -0.18f, false, -0.18f * 5.0f + 0.22 + 0.9 },
		{ "just below -0.18 loses the flap term", -0.19f, true, (1 - (-0.18 - (double)-0.19f) * 2.5) * neg_limit },
		{ "deep negative stall floors at 45 %", -0.6f, true, 0.45 * neg_limit },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		World world(false);
		AircraftBody *b = world.body();
		b->set_box_inertia(Vector3(2, 1, 4), 1);
		// Speeds near 50 m/s stay below the flaps speed, so the flaps remain fully out for the
		// checked tick.
		const Vector3 v = velocity_for_alpha(row.alpha, 50.0f);
		world.rig.place(v);
		world.rig.tick();
		EXPECT_FLOAT_BITS(b->get_alpha(), row.alpha);
		EXPECT_EQ(b->get_stalled(), row.stalled);
		EXPECT_FLOAT_BITS(b->get_flaps(), 1.0f);
		const std::vector<Call> f = world.rig.flight_forces(); // lift, drag, side, thrust
		ASSERT_EQ(f.size(), 4u);
		const Vector3 vhat = v / v.length();
		// Perpendicular to both the velocity and the wing's X axis; lift is measured along it and
		// drag against the velocity, each divided by qs to give a coefficient.
		const Vector3 lift_dir = vhat.cross(Vector3(1, 0, 0)).normalized();
		const double qs = 0.6125 * (double)v.length_squared() * 75.0;
		const double cl = (double)f[0].a.dot(lift_dir) / qs;
		EXPECT_NEAR(cl, row.cl, 1e-5);
		const double cd = -(double)f[1].a.dot(vhat) / qs;
		// Drag coefficient: 0.05 × cl² plus 0.03, plus 0.05 with the flaps out, plus 0.12 when
		// stalled.
		EXPECT_NEAR(cd, 0.05 * row.cl * row.cl + 0.03 + 0.05 + (row.stalled ? 0.12 : 0.0), 1e-5);
		// Past stall_alpha the pitch torque pushes the nose down by 4a × (alpha - stall_alpha).
		const std::vector<Call> t = world.rig.of_kind(Call::APPLY_TORQUE);
		ASSERT_EQ(t.size(), 1u);
		// Authority grows with the square of speed, reaching 1 at 55 m/s, and is capped at 1.6.
		const double a = std::min(1.6, (double)v.length_squared() / (55.0 * 55.0));
		// With elevator and rates at zero, below the stall angle no pitch torque is expected.
		const double nose_down = row.alpha > 0.26f ? 4 * a * ((double)row.alpha - 0.26f) * b->get_inertia().x : 0.0;
		EXPECT_NEAR(t[0].a.x, nose_down, 1e-2);
	}
}

// Counts the central forces after the legs: at or below 0.5 m/s only thrust remains, moving along
// the wing axis drops lift, and on the ground the side force is dropped.
TEST(AircraftFlight, AerodynamicForceGuards) {
	struct Row {
		const char *what;
		Vector3 v;
		bool ground;
		size_t forces; // central forces after the legs, thrust included
		bool lift;
	};
	const Row rows[] = {
		{ "no force at exactly 0.5 m/s", Vector3(0, 0, 0.5f), false, 1, false },
		{ "lift, drag and side force above 0.5 m/s", Vector3(0, 0, 0.6f), false, 4, true },
		{ "no lift along the wing axis", Vector3(10, 0, 0), false, 3, false },
		{ "no side force on the ground", Vector3(0, 0, 20), true, 3, true },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		World world(row.ground);
		world.rig.place(row.v);
		world.rig.tick();
		const std::vector<Call> f = world.rig.flight_forces();
		ASSERT_EQ(f.size(), row.forces);
		if (row.lift) {
			// With the velocity along +Z, lift points up and drag toward −Z.
			EXPECT_GT(f[0].a.y, 0.0f);
			EXPECT_LT(f[1].a.z, 0.0f); // drag against the motion
		}
	}
}

TEST(AircraftFlight, SlipAnglesAndSideForce) {
	World world(false);
	AircraftBody *b = world.body();
	const Vector3 v(5, 0, 50);
	world.rig.place(v);
	world.rig.tick();
	const std::vector<Call> f = world.rig.flight_forces();
	ASSERT_EQ(f.size(), 4u);
	// Sideslip angle from sideways and forward speed; the side force is −qs × 0.08 × beta along X.
	const double beta = std::atan2(5.0f, 50.0f);
	const double qs = 0.6125 * (double)v.length_squared() * 75.0;
	EXPECT_NEAR(f[2].a.x, -qs * 0.08 * beta, 1e-2); // pushes against the slip
	// vy is 0, so alpha is atan2(−0.0, 50), a negative zero; the bitwise check tells it from +0.
	EXPECT_FLOAT_BITS(b->get_alpha(), std::atan2(-0.0f, 50.0f));
	// At forward speeds of 1 m/s or less there is no angle of attack at all.
	world.rig.place(Vector3(0, -10, 1));
	world.rig.tick();
	EXPECT_FLOAT_BITS(b->get_alpha(), 0.0f);
	EXPECT_FALSE(b->get_stalled());
}

TEST(AircraftFlight, ThrustIdleCreepAndReverser) {
	struct Row {
		const char *what;
		bool ground;
		bool engine_on;
		bool brake;
		float prime_throttle; // held for 300 ticks first
		float throttle; // in the tick under test
		float speed;
		bool reverser;
		double thrust;
	};
	const double tmax = 82000;
	const double dt = kDtF;
	// In the throttle 0.02 row rpm rises by dt × 0.25 from idle, so thrust is (rpm − 0.25) / 0.75
	// × tmax instead of creep.
	const Row rows[] = {
		{ "reverser above 12 m/s", true, true, true, 0, 0, 12.5f, true, -0.3 * tmax * 0.3 },
		{ "reverser at full rpm", true, true, true, 1, 0, 12.5f, true, -0.3 * tmax * (1 - dt * 0.3) },
		{ "no reverser at exactly 12 m/s: creep is 0", true, true, true, 0, 0, 12.0f, false, 0 },
		{ "braked at rest: creep", true, true, true, 0, 0, 0, false, 0.035 * tmax },
		{ "idle creep at rest", true, true, false, 0, 0, 0, false, 0.035 * tmax },
		{ "idle creep at 6 m/s", true, true, false, 0, 0, 6, false, 0.5 * 0.035 * tmax },
		{ "idle creep in the air too", false, true, false, 0, 0, 6, false, 0.5 * 0.035 * tmax },
		{ "no reverser in the air", false, true, true, 0, 0, 20, false, 0 },
		{ "full thrust at rest", false, true, false, 1, 1, 0, false, tmax },
		{ "half at prop_v / 2", false, true, false, 1, 1, 85, false, tmax / 2 },
		{ "none beyond prop_v", false, true, false, 1, 1, 200, false, 0 },
		{ "throttle 0.02 uses the normal thrust", true, true, false, 0, 0.02f, 0, false, (dt * 0.25 / 0.75) * tmax },
		{ "engine off", true, false, true, 1, 0, 12.5f, false, 0 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		World world(row.ground);
		AircraftBody *b = world.body();
		world.rig.place(Vector3(0, 0, row.speed));
		b->set_engine_on(true);
		b->set_throttle(row.prime_throttle);
		// Long enough for rpm to settle at the primed target, idle 0.25 or full 1, before the
		// tested tick.
		world.ticks(300);
		b->set_engine_on(row.engine_on);
		b->set_throttle(row.throttle);
		b->set_brake(row.brake);
		world.rig.tick();
		EXPECT_EQ(b->get_on_ground(), row.ground);
		EXPECT_EQ(b->get_reverser(), row.reverser);
		const std::vector<Call> f = world.rig.flight_forces();
		ASSERT_FALSE(f.empty());
		// The last central force outside arcade flight is thrust; it acts only along the nose.
		const Vector3 thrust = f.back().a;
		EXPECT_NEAR(thrust.z, row.thrust, 1e-5 * tmax);
		EXPECT_EQ(thrust.x, 0.0f);
		EXPECT_EQ(thrust.y, 0.0f);
	}
}

TEST(AircraftFlight, IdleCreepGrowsWithRpmUntilIdle) {
	World world(true);
	AircraftBody *b = world.body();
	world.rig.place(Vector3());
	b->set_engine_on(true);
	// On the first tick rpm is dt / 4, below idle, and creep scales by rpm / 0.25: here 4 × rpm ×
	// 0.035 × tmax.
	world.rig.tick(); // rpm = dt / 4
	const float rpm = kDtF * 0.25f;
	EXPECT_FLOAT_BITS(b->get_rpm(), rpm);
	EXPECT_NEAR(world.rig.flight_forces().back().a.z, 4 * rpm * 0.035 * 82000, 1e-3);
}

// Arcade forces come in the order thrust (zero, engine off), drag −2.6 × fwd² along the nose,
// damping, and lift. The lift ramp s rises linearly from 0 at 33 m/s to 1 at 48 m/s, 40.5 giving
// 0.5, and the 20 m/s row is stalled.
TEST(AircraftFlight, ArcadeForcesAlongTheNoseAxis) {
	struct Row {
		float fwd;
		float s; // lift ramp
		bool stalled;
	};
	const Row rows[] = {
		{ 20, 0, true },
		{ 33, 0, false },
		{ 40.5f, 0.5f, false },
		{ 48, 1, false },
		{ 60, 1, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.fwd);
		World world(false);
		AircraftBody *b = world.body();
		b->set_arcade(true);
		// Sideways at 2 m/s and sinking at 3 m/s, so alpha would not be 0 without arcade mode.
		world.rig.place(Vector3(2, -3, row.fwd));
		world.rig.tick();
		EXPECT_FLOAT_BITS(b->get_alpha(), 0.0f);
		EXPECT_EQ(b->get_stalled(), row.stalled);
		const std::vector<Call> f = world.rig.flight_forces(); // thrust, drag, damping, lift
		ASSERT_EQ(f.size(), 4u);
		EXPECT_EQ(f[0].a, Vector3());
		EXPECT_NEAR(f[1].a.z, -2.6 * row.fwd * row.fwd, 1e-2);
		EXPECT_EQ(f[1].a.x, 0.0f);
		// Damping is mass × 2.2 × max(0.45, s) per m/s, opposing the 2 m/s sideways and −3 m/s
		// vertical speed; lift is mass × 9.8 × s straight up.
		const double damping = 1000 * 2.2 * std::max(0.45f, row.s);
		EXPECT_NEAR(f[2].a.x, -2 * damping, 1e-2);
		EXPECT_NEAR(f[2].a.y, 3 * damping, 1e-2);
		EXPECT_EQ(f[2].a.z, 0.0f);
		EXPECT_NEAR(f[3].a.y, 9800 * row.s, 1e-2);
		EXPECT_EQ(f[3].a.x, 0.0f);
		EXPECT_EQ(f[3].a.z, 0.0f);
	}
}

TEST(AircraftFlight, ArcadeLiftCancelsGravityAcrossAClimbingNose) {
	World world(false);
	AircraftBody *b = world.body();
	b->set_arcade(true);
	// Rotating by −0.3 about X tilts the nose axis upward, which the assert below confirms.
	const Basis climb(Vector3(1, 0, 0), -0.3f); // nose up
	const Vector3 z = climb.get_column(2);
	ASSERT_GT(z.y, 0.0f);
	world.rig.place(z * 60.0f, Vector3(), climb);
	world.rig.tick();
	const std::vector<Call> f = world.rig.flight_forces();
	ASSERT_EQ(f.size(), 4u);
	const Vector3 lift = f[3].a;
	EXPECT_NEAR(lift.dot(z), 0.0f, 1e-2); // nothing along the nose
	// Arcade lift is mass × (g − z × (g · z)), gravity's weight without its part along the nose,
	// so nothing acts along z.
	const Vector3 expected = (Vector3(0, 9.8f, 0) - z * (9.8f * z.y)) * 1000.0f;
	EXPECT_NEAR(lift.y, expected.y, 1e-2);
	EXPECT_NEAR(lift.z, expected.z, 1e-2);
}

TEST(AircraftFlight, ArcadeIsOnlyForTheAir) {
	World world(true);
	AircraftBody *b = world.body();
	b->set_arcade(true);
	world.rig.place(Vector3(0, 0, 40));
	world.rig.tick();
	EXPECT_TRUE(b->get_on_ground());
	const std::vector<Call> f = world.rig.flight_forces(); // lift, drag, thrust
	ASSERT_EQ(f.size(), 3u);
	EXPECT_GT(f[0].a.y, 0.0f);
	// On the ground arcade gives way to the full model: lift, drag and thrust with no side force,
	// and no turn torque.
	EXPECT_EQ(world.rig.of_kind(Call::APPLY_TORQUE).size(), 2u); // damping and control, no turn
}

// In the air, with a the speed authority, elevator gives −1.05 a I_x, aileron 0.66 a I_z and
// rudder −0.21 a I_y, and rates of 0.1 rad/s are damped by 0.36, 0.26 and 0.15 times the inertia.
// Arcade raises a to at least 0.7, where 20 m/s alone gives about 0.13. One leg down already
// selects the ground coefficients.
TEST(AircraftFlight, ControlTorques) {
	struct Row {
		const char *what;
		int legs_on_ground;
		bool arcade;
		Vector3 v;
		Vector3 w;
		float elevator, aileron, rudder;
		Vector3 expected; // the control torque
	};
	// Inertia (1700, 2000, 500); at 55 m/s the authority a is exactly 1.
	const Vector3 fwd55(0, 0, 55);
	const Row rows[] = {
		{ "air: elevator", 0, false, fwd55, Vector3(), 1, 0, 0, Vector3(-1.05f * 1700, 0, 0) },
		{ "air: aileron", 0, false, fwd55, Vector3(), 0, 1, 0, Vector3(0, 0, 0.66f * 500) },
		{ "air: rudder", 0, false, fwd55, Vector3(), 0, 0, 1, Vector3(0, -0.21f * 2000, 0) },
		{ "air: pitch and roll rates damped", 0, false, fwd55, Vector3(0.1f, 0, 0.1f), 0, 0, 0, Vector3(-0.36f * 1700, 0, -0.26f * 500) },
		{ "air: yaw rate damped", 0, false, fwd55, Vector3(0, 0.1f, 0), 0, 0, 0, Vector3(0, -0.15f * 2000, 0) },
		{ "air: authority capped at 1.6", 0, false, Vector3(0, 0, 100), Vector3(), 1, 0, 0, Vector3(-1.6f * 1.05f * 1700, 0, 0) },
		{ "air: no authority at rest", 0, false, Vector3(), Vector3(), 1, 1, 1, Vector3() },
		{ "arcade: at least 0.7", 0, true, Vector3(0, 0, 20), Vector3(), 0, 1, 0, Vector3(0, 0, 0.7f * 0.66f * 500) },
		{ "ground: elevator", 3, false, fwd55, Vector3(), 1, 0, 0, Vector3(-0.44f * 1700, 0, 0) },
		{ "ground: no roll control", 3, false, fwd55, Vector3(), 0, 1, 0, Vector3() },
		{ "ground: rudder", 3, false, fwd55, Vector3(), 0, 0, 1, Vector3(0, -0.6f * 2000, 0) },
		{ "one leg: ground formulas", 1, true, fwd55, Vector3(), 1, 0, 0, Vector3(-0.44f * 1700, 0, 0) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		// The ground flag only matters until the stub is replaced below.
		World world(row.legs_on_ground > 0, 1200);
		AircraftBody *b = world.body();
		b->set_box_inertia(Vector3(2, 1, 4), 1);
		b->set_arcade(row.arcade);
		int answered = 0;
		// The old stub is destroyed before the new one is built, so only one is alive at a time.
		world.stub.reset();
		Object *runway = world.rig.runway;
		const int on = row.legs_on_ground;
		// Counts queries and answers a hit for the first `on` of every three, so that many legs
		// touch each tick.
		world.stub = std::make_unique<RayStub>([&answered, on, runway](const PhysicsRayQueryParameters3D &q) {
			return answered++ % 3 < on ? hit_below(q, 1.2f, runway) : Dictionary();
		});
		b->set_elevator(row.elevator);
		b->set_aileron(row.aileron);
		b->set_rudder(row.rudder);
		world.rig.place(row.v, row.w);
		world.rig.tick();
		const std::vector<Call> t = world.rig.of_kind(Call::APPLY_TORQUE);
		// A damping torque comes first when two or more legs touch, and arcade flight with no leg
		// down adds a turn torque after the control one, so the control torque sits at index
		// damping.
		const size_t damping = row.legs_on_ground >= 2 ? 1 : 0;
		const size_t turn = (row.arcade && row.legs_on_ground == 0) ? 1 : 0;
		ASSERT_EQ(t.size(), damping + 1 + turn);
		const Vector3 got = t[damping].a;
		EXPECT_NEAR(got.x, row.expected.x, 1e-2);
		EXPECT_NEAR(got.y, row.expected.y, 1e-2);
		EXPECT_NEAR(got.z, row.expected.z, 1e-2);
	}
}

TEST(AircraftFlight, SideslipTurnsTheNoseIntoTheWindOutsideArcade) {
	World world(false, 1200);
	AircraftBody *b = world.body();
	b->set_box_inertia(Vector3(2, 1, 4), 1);
	const Vector3 v(5, 0, 55); // wind from the left
	world.rig.place(v);
	world.rig.tick();
	const std::vector<Call> t = world.rig.of_kind(Call::APPLY_TORQUE);
	ASSERT_EQ(t.size(), 1u);
	// v² is 3050, so a is 3050 / 3025, under the 1.6 cap.
	const double a = (double)v.length_squared() / (55.0 * 55.0);
	const double beta = std::atan2(5.0f, 55.0f);
	EXPECT_NEAR(t[0].a.y, 3 * a * beta * 2000, 1e-2); // positive about +Y: nose to the left
}

TEST(AircraftFlight, CoordinatedTurnInArcade) {
	struct Row {
		float bank; // roll to the right about the nose axis
		float fwd;
		float w_y;
	};
	const Row rows[] = {
		{ 0.5f, 60, 0 },
		{ -0.5f, 60, 0 },
		{ 0.5f, 20, 0 }, // below 30 m/s the turn rate is that of 30 m/s
		{ 1.4f, 60, 0 }, // bank limited to 1.2
		{ 0.3f, 50, -0.05f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.bank);
		World world(false, 1200);
		AircraftBody *b = world.body();
		b->set_box_inertia(Vector3(2, 1, 4), 1);
		b->set_arcade(true);
		const Basis banked(Vector3(0, 0, 1), row.bank);
		world.rig.place(banked.get_column(2) * row.fwd, Vector3(0, row.w_y, 0), banked);
		world.rig.tick();
		const std::vector<Call> t = world.rig.of_kind(Call::APPLY_TORQUE);
		// Control torque first, turn torque second.
		ASSERT_EQ(t.size(), 2u);
		// Bank is read from the height of the body's X axis and clamped to ±1.2, so the 1.4 row
		// counts as 1.2.
		const double bank = std::min(1.2, std::max(-1.2, (double)std::asin(banked.get_column(0).y)));
		// Target yaw rate −9.8 × tan(bank) / max(30, fwd), with torque 2.5 × I_y × (r − w_y): for
		// bank 0.5 at 60 m/s, r ≈ −0.0892 and the torque ≈ −446.
		const double r = -9.8 * std::tan(bank) / std::max(30.0f, row.fwd);
		EXPECT_NEAR(t[1].a.y, 2.5 * 2000 * (r - row.w_y), 0.05);
		EXPECT_EQ(t[1].a.x, 0.0f);
		EXPECT_EQ(t[1].a.z, 0.0f);
		if (row.bank > 0 && row.w_y == 0) {
			EXPECT_LT(t[1].a.y, 0.0f); // banked right: yaw to the right
		}
	}
}

TEST(AircraftFlight, GroundStateAndAirTime) {
	World world(true);
	AircraftBody *b = world.body();
	world.rig.place(Vector3());
	world.ticks(2);
	EXPECT_TRUE(b->get_on_ground());
	EXPECT_FLOAT_BITS(Access::air_time(b), 0.0f);
	// The stub reads this flag on each query, so the next ticks' rays miss.
	world.ground = false;
	world.ticks(3);
	EXPECT_FALSE(b->get_on_ground());
	// Air time grows by dt each airborne tick, so three float additions reproduce its bits; the
	// first grounded tick resets it to 0.
	EXPECT_FLOAT_BITS(Access::air_time(b), kDtF + kDtF + kDtF);
	world.ground = true;
	world.rig.tick();
	EXPECT_TRUE(b->get_on_ground());
	EXPECT_FLOAT_BITS(Access::air_time(b), 0.0f);
}
