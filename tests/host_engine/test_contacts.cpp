// Contacts with static geometry as the engine's solver makes them: only while the shapes
// overlap, penetration up to 0.01 m left alone, friction limited by a circular cone, the
// friction and bounce of the two bodies combined.
#include "world_helpers.hpp"

#include <godot_cpp/classes/physics_material.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace godot;

namespace {

Ref<PhysicsMaterial> material(float p_friction, float p_bounce = 0.0f, bool p_absorbent = false) {
	Ref<PhysicsMaterial> m;
	m.instantiate();
	m->set_friction(p_friction);
	m->set_bounce(p_bounce);
	m->set_absorbent(p_absorbent);
	return m;
}

} // namespace

TEST(HostContacts, ARestingBoxSitsUpToTheAllowedPenetrationDeep) {
	struct Case {
		float start_y;
		float low, high; // where it rests
	};
	const Case cases[] = {
		{ 0.495f, 0.4949f, 0.4951f }, // placed 5 mm deep: left there
		{ 0.47f, 0.4899f, 0.4901f }, // placed 30 mm deep: pushed out to 0.01 m deep
		// Dropped: the impulses kept from the impact lift it on after the bias stops, nearly to
		// the surface (so does Godot 3.2 in the cross-check).
		{ 2.0f, 0.4899f, 0.5f },
	};
	for (const Case &c : cases) {
		testenv::Scene scene;
		hw::static_box(scene, Vector3(0, -0.5f, 0), Vector3(20, 1, 20));
		RigidBody3D *box = hw::rigid_box(scene, Vector3(0, c.start_y, 0), Vector3(1, 1, 1), 10.0f);
		scene.physics_frames(180);
		EXPECT_GT(box->get_global_position().y, c.low) << "from " << c.start_y;
		EXPECT_LT(box->get_global_position().y, c.high) << "from " << c.start_y;
		EXPECT_TRUE(box->is_sleeping()) << "from " << c.start_y;
	}
}

TEST(HostContacts, AFallingBoxMeetsTheFloorOnlyOnceItOverlapsIt) {
	// 1 mm above the floor, falling at 3 m/s: no contact holds it back before it overlaps, so
	// this step carries it 5 cm into the floor, and the next ones push it out again.
	testenv::Scene scene;
	hw::ground(scene);
	RigidBody3D *box = hw::rigid_box(scene, Vector3(0, 0.501f, 0), Vector3(1, 1, 1), 10.0f);
	box->set_linear_velocity(Vector3(0, -3, 0));
	scene.physics_frames(1);
	EXPECT_NEAR(box->get_global_position().y, 0.501f - (3.0f + 9.8f / 60.0f * (1.0f - 0.1f / 60.0f)) / 60.0f, 1e-3f);
	scene.physics_frames(60);
	EXPECT_NEAR(box->get_global_position().y, 0.49f, 0.001f);
}

TEST(HostContacts, FrictionStopsASlidingBoxAlikeInEveryDirection) {
	// A circular friction cone: a box sliding diagonally stops after the same distance as one
	// sliding along an axis (a limit per tangent axis would brake it up to 41 % harder).
	float distance[3];
	const Vector3 directions[3] = { Vector3(1, 0, 0), Vector3(1, 0, 1).normalized(), Vector3(-0.6f, 0, 0.8f) };
	for (int i = 0; i < 3; i++) {
		testenv::Scene scene;
		hw::static_box(scene, Vector3(0, -0.5f, 0), Vector3(100, 1, 100));
		RigidBody3D *box = hw::rigid_box(scene, Vector3(0, 0.49f, 0), Vector3(1, 1, 1), 10.0f);
		box->set_physics_material_override(material(0.5f));
		box->set_can_sleep(false);
		scene.physics_frames(5);
		const Vector3 start = box->get_global_position();
		box->set_linear_velocity(directions[i] * 4.0f);
		scene.physics_frames(120);
		EXPECT_LT(box->get_linear_velocity().length(), 0.01f);
		const Vector3 moved = box->get_global_position() - start;
		distance[i] = Vector3(moved.x, 0, moved.z).length();
		EXPECT_GT(moved.normalized().dot(directions[i]), 0.999f) << i; // straight on
	}
	// 4.9 m/s^2 of friction and the world's damping of 0.1 stop it after 1.55 m; each step moves
	// the box by its speed after the step, 4 m/s / 120 less in all.
	EXPECT_NEAR(distance[0], 1.55f - 4.0f / 120.0f, 0.01f);
	EXPECT_NEAR(distance[1], distance[0], distance[0] * 0.01f);
	EXPECT_NEAR(distance[2], distance[0], distance[0] * 0.01f);
}

TEST(HostContacts, FrictionIsTheSmallerAndBounceTheClampedSumOfTheTwoBodies) {
	struct Case {
		float ball_bounce;
		bool ball_absorbent;
		float floor_bounce;
		float restitution; // rebound speed over impact speed
	};
	const Case cases[] = {
		{ 0.0f, false, 0.0f, 0.0f },
		{ 0.3f, false, 0.3f, 0.6f },
		{ 0.8f, false, 0.6f, 1.0f },
		{ 0.5f, true, 0.5f, 0.0f }, // an absorbent material counts negative
		{ 0.9f, true, 0.2f, 0.0f }, // clamped at zero
	};
	for (const Case &c : cases) {
		testenv::Scene scene;
		StaticBody3D *g = hw::ground(scene);
		g->set_physics_material_override(material(1.0f, c.floor_bounce));
		RigidBody3D *ball = memnew(RigidBody3D);
		ball->set_position(Vector3(0, 2, 0));
		hw::add_shape(ball, hw::sphere(0.5f));
		ball->set_physics_material_override(material(1.0f, c.ball_bounce, c.ball_absorbent));
		scene.root()->add_child(ball);
		float impact = 0.0f, rebound = 0.0f;
		for (int i = 0; i < 60; i++) {
			const float before = ball->get_linear_velocity().y;
			scene.physics_frames(1);
			if (impact == 0.0f && ball->get_linear_velocity().y > before + 1.0f) {
				impact = -before;
				rebound = ball->get_linear_velocity().y;
			}
		}
		ASSERT_GT(impact, 4.0f) << c.ball_bounce << " " << c.floor_bounce;
		EXPECT_NEAR(rebound / impact, c.restitution, 0.05f) << c.ball_bounce << " " << c.floor_bounce;
	}
}
