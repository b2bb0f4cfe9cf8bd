// The helicopter flown in the host physics world over flat ground, many ticks at a time, the
// way a game flies it: through its script properties.
#include "host_env.hpp"

#include "vehicle_test_access.hpp"
#include "vehicles/heli_body.h"

#include <godot_cpp/classes/box_shape3d.hpp>
#include <godot_cpp/classes/collision_shape3d.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/core/math.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/transform3d.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace godot;

namespace {

const double kDt = 1.0 / 60.0;

int ticks(double p_seconds) {
	return (int)std::lround(p_seconds / kDt);
}

// Flat ground with its top face at y = 0 and a 1.2 t helicopter standing on it, skids at its origin.
class HeliWorld : public testing::Test {
protected:
	testenv::Scene scene;
	HeliBody *heli = nullptr;

	void SetUp() override {
		StaticBody3D *ground = memnew(StaticBody3D);
		CollisionShape3D *ground_shape = memnew(CollisionShape3D);
		Ref<BoxShape3D> ground_box;
		ground_box.instantiate();
		ground_box->set_size(Vector3(2000, 2, 2000));
		ground_shape->set_shape(ground_box);
		ground_shape->set_position(Vector3(0, -1, 0));
		ground->add_child(ground_shape);
		scene.root()->add_child(ground);

		heli = memnew(HeliBody);
		heli->set_mass(1200.0f);
		heli->set_box_inertia(Vector3(2.5f, 2.5f, 9.0f), 1.0f);
		CollisionShape3D *hull = memnew(CollisionShape3D);
		Ref<BoxShape3D> box;
		box.instantiate();
		box->set_size(Vector3(2.4f, 1.8f, 8.0f));
		hull->set_shape(box);
		hull->set_position(Vector3(0, 0.9f, 0));
		heli->add_child(hull);
		scene.root()->add_child(heli);
		// Let it settle on its skids.
		run(0.5);
	}

	void run(double p_seconds) { scene.physics_frames(ticks(p_seconds), kDt); }

	float height() const { return heli->get_global_position().y; }
	Vector3 velocity() const { return heli->get_linear_velocity(); }
	Vector3 heading() const {
		const Vector3 z = heli->get_global_transform().basis.get_column(2);
		return Vector3(z.x, 0, z.z).normalized();
	}
	float forward_speed() const { return velocity().dot(heading()); }
	float horizontal_speed() const { return Vector3(velocity().x, 0, velocity().z).length(); }
	float up_y() const { return heli->get_global_transform().basis.get_column(1).y; }

	// Piloted: spool up on the ground, climb with half collective and settle into a hover.
	void take_off_and_hover(double p_climb_seconds = 4.0) {
		heli->set("piloted", true);
		heli->set("engine_on", true);
		run(5.5);
		heli->set("collective", 0.5);
		run(p_climb_seconds);
		heli->set("collective", 0.0);
		run(3.0);
	}
};

} // namespace

TEST_F(HeliWorld, SpoolsUpOnTheGroundWithoutLifting) {
	heli->set("piloted", true);
	heli->set("engine_on", true);
	for (int i = 0; i < ticks(6.0); i++) {
		scene.physics_frames(1, kDt);
		ASSERT_TRUE(heli->get_grounded()) << "tick " << i;
		ASSERT_LT(std::abs(height()), 0.1f) << "tick " << i;
	}
	EXPECT_EQ(heli->get_rpm(), 1.0f);
	EXPECT_FLOAT_EQ(heli->get_lift(), 0.3f * 1200.0f * 9.8f);
	EXPECT_LT(horizontal_speed(), 0.05f);
}

TEST_F(HeliWorld, LiftsOffWithCollective) {
	heli->set("piloted", true);
	heli->set("engine_on", true);
	run(5.5);
	ASSERT_TRUE(heli->get_grounded());
	heli->set("collective", 0.5);
	run(1.5);
	EXPECT_FALSE(heli->get_grounded());
	EXPECT_GT(height(), 1.0f);
	EXPECT_GT(velocity().y, 2.0f);
	// The altitude is probed at the start of the tick, one step behind the position.
	EXPECT_NEAR(heli->get_altitude(), height(), 0.1f);
}

TEST_F(HeliWorld, ClimbsAtTheCommandedRate) {
	struct Row {
		float collective;
		float rate;
	};
	const Row rows[] = { { 0.25f, 2.0f }, { 0.5f, 4.0f }, { 1.0f, 8.0f } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.collective);
		take_off_and_hover(1.0);
		heli->set("collective", r.collective);
		run(3.0);
		const float h0 = height();
		run(2.0);
		// The world's damping and the vertical drag leave the hold a little short of the command.
		EXPECT_NEAR((height() - h0) / 2.0f, r.rate, 0.1f * r.rate);
		EXPECT_NEAR(velocity().y, r.rate, 0.1f * r.rate);
		EXPECT_LT(velocity().y, r.rate);
		// Back down for the next row.
		heli->set("collective", -1.0);
		run(40.0);
		ASSERT_TRUE(heli->get_grounded());
		heli->set("collective", 0.0);
		run(1.0);
	}
}

TEST_F(HeliWorld, HoldsHeightWithCollectiveZero) {
	take_off_and_hover();
	const float h0 = height();
	EXPECT_GT(h0, 10.0f);
	float lo = h0, hi = h0;
	for (int i = 0; i < ticks(5.0); i++) {
		scene.physics_frames(1, kDt);
		lo = std::min(lo, height());
		hi = std::max(hi, height());
	}
	EXPECT_LT(hi - lo, 0.05f);
	EXPECT_LT(std::abs(velocity().y), 0.02f);
	EXPECT_LT(horizontal_speed(), 0.05f);
	EXPECT_NEAR(up_y(), 1.0f, 1e-4f);
}

TEST_F(HeliWorld, DescendsWithDownCollectiveAndLandsSoftly) {
	take_off_and_hover();
	heli->set("collective", -1.0);
	float touchdown = 0.0f;
	for (int i = 0; i < ticks(20.0) && !heli->get_grounded(); i++) {
		touchdown = velocity().y;
		scene.physics_frames(1, kDt);
	}
	EXPECT_TRUE(heli->get_grounded());
	// The sink rate shrinks near the ground: about 1 m/s at touchdown instead of 6.
	EXPECT_GT(touchdown, -1.5f);
}

TEST_F(HeliWorld, FliesForwardWithPitchIn) {
	take_off_and_hover();
	const float h0 = height();
	const Vector3 start_heading = heading();
	heli->set("pitch_in", 1.0);
	run(8.0);
	EXPECT_GT(forward_speed(), 12.0f);
	// The nose is down and the collective keeps the height.
	EXPECT_LT(heli->get_global_transform().basis.get_column(2).y, -0.2f);
	EXPECT_NEAR(height(), h0, 1.0f);
	EXPECT_GT(heading().dot(start_heading), 0.999f);
	// Let go of the cyclic: the speed hold noses up and slows it down.
	heli->set("pitch_in", 0.0);
	run(15.0);
	EXPECT_LT(horizontal_speed(), 2.0f);
}

TEST_F(HeliWorld, TurnsWithYawIn) {
	struct Row {
		float yaw_in;
		float side; // +1: the nose swings right (towards -X), -1: left
	};
	const Row rows[] = { { 1.0f, 1.0f }, { -1.0f, -1.0f } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.yaw_in);
		take_off_and_hover(1.0);
		const Vector3 h0 = heading();
		const Vector3 right = Vector3(0, 1, 0).cross(h0) * -1.0f; // -X of a level body
		heli->set("yaw_in", r.yaw_in);
		run(1.5);
		// Close to the commanded 1 rad/s (the world's angular damping takes a little off).
		EXPECT_NEAR(std::abs(heli->get_angular_velocity().y), 1.0f, 0.1f);
		EXPECT_LT(std::abs(heli->get_angular_velocity().y), 1.0f);
		EXPECT_GT(heading().dot(right) * r.side, 0.3f);
		heli->set("yaw_in", 0.0);
		run(3.0);
		EXPECT_LT(std::abs(heli->get_angular_velocity().y), 0.02f);
		heli->set("collective", -1.0);
		run(30.0);
		heli->set("collective", 0.0);
	}
}

TEST_F(HeliWorld, ReleasedInTheAirItLevelsBrakesAndHoldsHeight) {
	take_off_and_hover();
	// Fly off forwards and sideways, banked and pitched, then let go.
	heli->set("pitch_in", 0.8);
	heli->set("side_in", 0.6);
	run(3.0);
	ASSERT_GT(horizontal_speed(), 5.0f);
	ASSERT_LT(up_y(), 0.97f);
	heli->set("piloted", false);
	const float h_release = height();
	run(15.0);
	EXPECT_FALSE(heli->get_grounded());
	EXPECT_NEAR(up_y(), 1.0f, 1e-3f);
	EXPECT_LT(horizontal_speed(), 0.3f);
	EXPECT_LT(std::abs(velocity().y), 0.05f);
	EXPECT_NEAR(height(), h_release, 2.0f);
	EXPECT_LT(heli->get_angular_velocity().length(), 0.01f);
	// The inputs it was left with are ignored, not cleared.
	EXPECT_EQ((double)heli->get("pitch_in"), (double)0.8f);
}

TEST_F(HeliWorld, TaxisForwardsAndBackwards) {
	heli->set("piloted", true);
	heli->set("engine_on", true);
	run(5.5);
	struct Row {
		float pitch_in;
		float speed;
	};
	const Row rows[] = { { 1.0f, 6.0f }, { 0.0f, 0.0f }, { -1.0f, -3.0f }, { 0.0f, 0.0f } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.pitch_in);
		heli->set("pitch_in", r.pitch_in);
		run(6.0);
		EXPECT_TRUE(heli->get_grounded());
		// Skid friction and the world's damping hold it somewhat below the target speed.
		if (r.speed == 0.0f) {
			EXPECT_LT(std::abs(forward_speed()), 0.05f);
		} else {
			EXPECT_GT(forward_speed() / r.speed, 0.75f);
			EXPECT_LT(forward_speed() / r.speed, 1.0f);
		}
		EXPECT_LT(std::abs(velocity().dot(Vector3(0, 1, 0).cross(heading()))), 0.05f);
	}
}

TEST_F(HeliWorld, SteersOnTheGroundAndTheOtherWayRollingBackwards) {
	heli->set("piloted", true);
	struct Row {
		float pitch_in;
		float turn; // sign of the yaw rate about +Y (positive: to the left)
	};
	const Row rows[] = { { 1.0f, -1.0f }, { -1.0f, 1.0f } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.pitch_in);
		heli->set("pitch_in", r.pitch_in);
		heli->set("side_in", 0.0);
		run(4.0);
		heli->set("side_in", 1.0);
		run(1.0);
		EXPECT_GT(heli->get_angular_velocity().y * r.turn, 0.2f);
		heli->set("pitch_in", 0.0);
		heli->set("side_in", 0.0);
		run(4.0);
	}
}

TEST_F(HeliWorld, WithTheEngineOffItSettles) {
	take_off_and_hover(1.0);
	heli->set("piloted", false);
	heli->set("engine_on", false);
	run(20.0);
	EXPECT_TRUE(heli->get_grounded());
	EXPECT_EQ(heli->get_rpm(), 0.0f);
	EXPECT_EQ(heli->get_lift(), 0.0f);
	EXPECT_LT(velocity().length(), 0.05f);
	EXPECT_LT(heli->get_angular_velocity().length(), 0.05f);
	EXPECT_NEAR(up_y(), 1.0f, 1e-3f);
}

TEST_F(HeliWorld, UnpilotedOnTheGroundIgnoresItsInputs) {
	heli->set("engine_on", true);
	heli->set("collective", 1.0);
	heli->set("pitch_in", 1.0);
	heli->set("yaw_in", 1.0);
	run(8.0);
	EXPECT_TRUE(heli->get_grounded());
	EXPECT_LT(velocity().length(), 0.05f);
	EXPECT_LT(heli->get_angular_velocity().length(), 0.05f);
	EXPECT_FLOAT_EQ(heli->get_lift(), 0.3f * 1200.0f * 9.8f);
}

TEST_F(HeliWorld, ProbeMeasuresAboveBodiesOnLayerOneAndIgnoresItself) {
	struct Row {
		uint32_t layer;
		float expected;
	};
	// A platform whose top is 3 m above the ground, under a helicopter held 10 m up.
	const Row rows[] = { { 1u, 7.0f }, { 2u, 10.0f }, { 3u, 7.0f } };
	for (const Row &r : rows) {
		SCOPED_TRACE(r.layer);
		StaticBody3D *platform = memnew(StaticBody3D);
		platform->set_collision_layer(r.layer);
		CollisionShape3D *shape = memnew(CollisionShape3D);
		Ref<BoxShape3D> box;
		box.instantiate();
		box->set_size(Vector3(10, 3, 10));
		shape->set_shape(box);
		platform->add_child(shape);
		platform->set_position(Vector3(0, 1.5f, 0));
		scene.root()->add_child(platform);
		heli->set_freeze_enabled(true);
		heli->set_global_position(Vector3(0, 10, 0));
		// The ray starts inside the helicopter's own hull and still passes through it.
		EXPECT_NEAR(VehicleTestAccess::_probe_altitude(heli), r.expected, 1e-4f);
		scene.root()->remove_child(platform);
		memdelete(platform);
	}
}
