// Rigid-body motion in the host world: integration, damping, inertia, centre of mass, contact
// with static ground (rest, sliding with friction), sleeping, freezing and determinism.
#include "world_helpers.hpp"

#include <godot_cpp/classes/physics_material.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace godot;

namespace {

// Length of one physics step. The expected values below divide by 60 to match it, so they all
// assume the host world steps at this rate.
constexpr double DT = 1.0 / 60.0;

// Each call builds a new material with only friction set, so the box and the ground never share
// one instance.
Ref<PhysicsMaterial> material(float p_friction) {
	Ref<PhysicsMaterial> m;
	m.instantiate();
	m->set_friction(p_friction);
	return m;
}

// Turns a body off from everything but what a test applies.
void isolate(RigidBody3D *p_body) {
	// Without gravity, the velocity after a step comes only from what the test applies and from
	// damping.
	p_body->set_gravity_scale(0.0f);
	// REPLACE drops the world's default damping and uses only the body's own damp value. With that
	// value left at zero, velocities pass through a step unchanged.
	p_body->set_linear_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
	p_body->set_angular_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
	// A sleeping body ignores applied forces, so a body that fell asleep mid-test would hide the
	// effect being measured.
	p_body->set_can_sleep(false);
}

} // namespace

// Without isolate, gravity and the world's default damping of 0.1 per second both act. The first
// step gives v = -9.8/60 ≈ -0.1633 and y ≈ 100 - 0.1633/60 ≈ 99.99728.
TEST(HostDynamics, FreeFallIsSemiImplicitEulerWithTheWorldDamping) {
	testenv::Scene scene;
	RigidBody3D *body = hw::rigid_box(scene, Vector3(0, 100, 0), Vector3(1, 1, 1), 3.0f);
	float v = 0.0f;
	float y = 100.0f;
	const float dt = (float)DT;
	for (int i = 0; i < 30; i++) {
		scene.physics_frames(1);
		// The old velocity is damped first and gravity is then added. This is the order the host
		// world is expected to follow.
		v = v * (1.0f - dt * 0.1f) - 9.8f * dt;
		// Position moves by the new velocity (semi-implicit). Using the old one would lag by
		// 9.8·dt² each step, about 0.08 m after 30 steps, far past the 1e-3 tolerance.
		y += v * dt;
	}
	EXPECT_NEAR(body->get_linear_velocity().y, v, 1e-4);
	EXPECT_NEAR(body->get_global_position().y, y, 1e-3);
	EXPECT_EQ(body->get_linear_velocity().x, 0.0f);
}

// One step scales both velocities by 1 - damp/60. COMBINE adds the body's damp to the world's 0.1,
// and REPLACE uses the body's damp alone. For example, COMBINE with 0.5 gives 1 - 0.6/60 = 0.99,
// so 10 m/s becomes 9.9.
TEST(HostDynamics, DampModesCombineWithTheWorldDefaultOrReplaceIt) {
	struct Case {
		RigidBody3D::DampMode mode;
		float damp;
		float factor; // per step of 1/60 s
	};
	// The last case would give 1 - 600/60 = -9. The expected factor is 0, so the damped velocity
	// is held at zero rather than flipped.
	const Case cases[] = {
		{ RigidBody3D::DAMP_MODE_COMBINE, 0.0f, 1.0f - 0.1f / 60.0f },
		{ RigidBody3D::DAMP_MODE_COMBINE, 0.5f, 1.0f - 0.6f / 60.0f },
		{ RigidBody3D::DAMP_MODE_REPLACE, 0.5f, 1.0f - 0.5f / 60.0f },
		{ RigidBody3D::DAMP_MODE_REPLACE, 0.0f, 1.0f },
		{ RigidBody3D::DAMP_MODE_REPLACE, 600.0f, 0.0f }, // never reverses the motion
	};
	for (const Case &c : cases) {
		testenv::Scene scene;
		RigidBody3D *body = hw::rigid_box(scene, Vector3(0, 10, 0), Vector3(1, 1, 1), 1.0f);
		isolate(body);
		body->set_linear_damp_mode(c.mode);
		body->set_angular_damp_mode(c.mode);
		body->set_linear_damp(c.damp);
		body->set_angular_damp(c.damp);
		body->set_linear_velocity(Vector3(10, 0, 0));
		body->set_angular_velocity(Vector3(0, 2, 0));
		scene.physics_frames(1);
		// Linear and angular damping get the same mode and value, so one factor serves both
		// checks.
		EXPECT_NEAR(body->get_linear_velocity().x, 10.0f * c.factor, 1e-5) << "damp " << c.damp;
		EXPECT_NEAR(body->get_angular_velocity().y, 2.0f * c.factor, 1e-5) << "damp " << c.damp;
	}
}

// Linear check: 24 N over 12 kg is 2 m/s² for one step, so 2/60. Shape inertia is 12·(2² + 2²)/12
// = 8 about each axis, so torque (8,4,2) gives (1,0.5,0.25)/60. An inertia of (2,4,8) gives
// (4,1,0.25)/60 instead.
TEST(HostDynamics, ForcesAndTorquesActForOneStepWithMassAndInertia) {
	struct Case {
		const char *name;
		Vector3 inertia; // zero: from the 2 m box shape of mass 12, 8 about every axis
		Vector3 expected_angular;
	};
	const Case cases[] = {
		{ "inertia from the box shape", Vector3(), Vector3(1, 0.5f, 0.25f) / 60.0f },
		{ "inertia property in body axes", Vector3(2, 4, 8), Vector3(4, 1, 0.25f) / 60.0f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		testenv::Scene scene;
		RigidBody3D *body = hw::rigid_box(scene, Vector3(0, 10, 0), Vector3(2, 2, 2), 12.0f);
		isolate(body);
		// A zero vector leaves the inertia to be derived from the collision shape, as the first
		// case expects.
		body->set_inertia(c.inertia);
		body->apply_central_force(Vector3(24, 0, 0));
		body->apply_torque(Vector3(8, 4, 2));
		scene.physics_frames(1);
		EXPECT_NEAR(body->get_linear_velocity().x, 2.0f / 60.0f, 1e-6);
		EXPECT_NEAR(body->get_angular_velocity().x, c.expected_angular.x, 1e-6);
		EXPECT_NEAR(body->get_angular_velocity().y, c.expected_angular.y, 1e-6);
		EXPECT_NEAR(body->get_angular_velocity().z, c.expected_angular.z, 1e-6);
		const Vector3 v = body->get_linear_velocity();
		// Forces last a single step. If they carried over, this step would add another 2/60.
		scene.physics_frames(1); // nothing applied in this step: the velocity stays
		EXPECT_EQ(body->get_linear_velocity(), v);
	}
}

// Angular z comes from (position - centre) × force, divided by inertia 1 and applied for one step.
// With centre (-1,0,0) and position (1,0,0), the arm (2,0,0) × (0,10,0) has z = 20, so 20/60. With
// centre (1,0,0) and position 0, the arm is (-1,0,0), giving -10/60.
TEST(HostDynamics, ApplyForceTurnsTheBodyAboutItsCentreOfMass) {
	struct Case {
		RigidBody3D::CenterOfMassMode mode;
		Vector3 center;
		Vector3 position;
		float expected_wz; // torque z over inertia 1, one step
	};
	const Case cases[] = {
		{ RigidBody3D::CENTER_OF_MASS_MODE_AUTO, Vector3(), Vector3(1, 0, 0), 10.0f / 60.0f },
		{ RigidBody3D::CENTER_OF_MASS_MODE_CUSTOM, Vector3(1, 0, 0), Vector3(1, 0, 0), 0.0f },
		{ RigidBody3D::CENTER_OF_MASS_MODE_CUSTOM, Vector3(-1, 0, 0), Vector3(1, 0, 0), 20.0f / 60.0f },
		{ RigidBody3D::CENTER_OF_MASS_MODE_CUSTOM, Vector3(1, 0, 0), Vector3(0, 0, 0), -10.0f / 60.0f },
	};
	for (const Case &c : cases) {
		testenv::Scene scene;
		RigidBody3D *body = hw::rigid_box(scene, Vector3(0, 10, 0), Vector3(1, 1, 1), 1.0f);
		isolate(body);
		body->set_inertia(Vector3(1, 1, 1));
		body->set_center_of_mass_mode(c.mode);
		body->set_center_of_mass(c.center);
		body->apply_force(Vector3(0, 10, 0), c.position);
		scene.physics_frames(1);
		EXPECT_NEAR(body->get_angular_velocity().z, c.expected_wz, 1e-6) << "centre " << c.center.x << " position " << c.position.x;
		// Moving the centre of mass changes only the turning. Linear velocity stays 10 N / 1 kg /
		// 60 in every case.
		EXPECT_NEAR(body->get_linear_velocity().y, 10.0f / 60.0f, 1e-6);
	}
}

// All three grounds put their top face at y = 0, so a unit box rests with its centre at 0.5.
TEST(HostDynamics, ABoxDroppedOnTheGroundComesToRestOnIt) {
	// The same drop onto the three kinds of static ground the library meets.
	for (int kind = 0; kind < 3; kind++) {
		SCOPED_TRACE(kind == 0 ? "world boundary" : (kind == 1 ? "static box node" : "server body box"));
		testenv::Scene scene;
		PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
		RID shape, server_body;
		if (kind == 0) {
			hw::ground(scene);
		} else if (kind == 1) {
			hw::static_box(scene, Vector3(0, -1, 0), Vector3(20, 2, 20));
		} else {
			shape = ps->box_shape_create();
			// The server shape takes half extents (10,1,10). The node box is given its full size
			// (20,2,20), and both describe the same slab.
			ps->shape_set_data(shape, Vector3(10, 1, 10));
			server_body = ps->body_create();
			ps->body_set_mode(server_body, PhysicsServer3D::BODY_MODE_STATIC);
			// The ground scans no layers. The contact must therefore still be found through the
			// falling box's own mask.
			ps->body_set_collision_mask(server_body, 0);
			ps->body_add_shape(server_body, shape, Transform3D(Basis(), Vector3(0, -1, 0)));
			ps->body_set_space(server_body, scene.root()->get_world_3d()->get_space());
		}
		RigidBody3D *box = hw::rigid_box(scene, Vector3(0.3f, 3, -0.2f), Vector3(1, 1, 1), 20.0f);
		box->set_angular_velocity(Vector3(0.5f, 0, 0.8f)); // lands on an edge first
		// The start value lies above any height the box reaches. Keeping the minimum over every
		// frame catches a dip into the ground that later recovers.
		float lowest = 10.0f;
		for (int i = 0; i < 240; i++) {
			scene.physics_frames(1);
			lowest = std::min(lowest, box->get_global_position().y);
		}
		EXPECT_NEAR(box->get_global_position().y, 0.5f, 0.01f);
		EXPECT_GT(lowest, 0.45f); // no tunnelling on the way down
		EXPECT_LT(box->get_linear_velocity().length(), 0.05f);
		EXPECT_LT(box->get_angular_velocity().length(), 0.05f);
		// Resting flat: the up axis of the box is one of its own axes.
		const Basis b = box->get_global_transform().basis;
		// When the box lies flat, one of its local axes points straight up or down, so the y part
		// of some basis column is ±1.
		const float up_alignment = std::max(std::fabs(b.get_column(0).y), std::max(std::fabs(b.get_column(1).y), std::fabs(b.get_column(2).y)));
		EXPECT_GT(up_alignment, 0.999f);
		EXPECT_TRUE(box->is_sleeping()); // left alone, it fell asleep
		// RID is invalid by default, so only the server-body case frees anything. Server bodies
		// have no node to release them.
		if (server_body.is_valid()) {
			ps->free_rid(server_body);
			ps->free_rid(shape);
		}
	}
}

// Gravity acts here. A 0.5 m sphere dropped from y = 2 must settle with its centre one radius
// above the plane.
TEST(HostDynamics, ASphereRollsOffNothingAndRestsOnTheGround) {
	testenv::Scene scene;
	hw::ground(scene);
	RigidBody3D *ball = memnew(RigidBody3D);
	ball->set_mass(2.0f);
	ball->set_position(Vector3(0, 2, 0));
	hw::add_shape(ball, hw::sphere(0.5f));
	scene.root()->add_child(ball);
	scene.physics_frames(120);
	EXPECT_NEAR(ball->get_global_position().y, 0.5f, 0.01f);
	EXPECT_LT(ball->get_linear_velocity().length(), 0.05f);
}

// With mu = 0.5, the stop distance is 25/(2·0.5·9.8) ≈ 2.55 m. The stop time is 5/4.9 ≈ 1.02 s, so
// 61 frames plus 30 spare.
TEST(HostDynamics, ASlidingBoxIsStoppedByCoulombFriction) {
	// friction = min(box material, ground material); stop distance v^2 / (2 mu g).
	struct Case {
		float box_friction;
		float ground_friction;
		float mu;
	};
	const Case cases[] = {
		{ 0.5f, 1.0f, 0.5f },
		{ 1.0f, 0.25f, 0.25f },
		{ 0.4f, 0.8f, 0.4f },
	};
	for (const Case &c : cases) {
		testenv::Scene scene;
		StaticBody3D *g = hw::ground(scene);
		g->set_physics_material_override(material(c.ground_friction));
		RigidBody3D *box = hw::rigid_box(scene, Vector3(0, 0.5f, 0), Vector3(1, 1, 1), 10.0f);
		box->set_physics_material_override(material(c.box_friction));
		// Removing the world damping leaves friction as the only brake, which the stop-distance
		// formula assumes.
		box->set_linear_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
		box->set_can_sleep(false);
		scene.physics_frames(10); // settle on the ground
		box->set_linear_velocity(Vector3(5, 0, 0));
		// Measured after settling, so any drift during the settle frames is not counted in the
		// slide.
		const float start = box->get_global_position().x;
		const float expected = 25.0f / (2.0f * c.mu * 9.8f);
		// Frames needed to stop at deceleration mu·g, plus 30 so the box is fully at rest when
		// checked.
		const int frames = (int)(5.0f / (c.mu * 9.8f) * 60.0f) + 30;
		scene.physics_frames(frames);
		EXPECT_LT(box->get_linear_velocity().length(), 0.02f) << "mu " << c.mu;
		EXPECT_NEAR(box->get_global_position().x - start, expected, expected * 0.05f) << "mu " << c.mu;
		EXPECT_NEAR(box->get_global_position().y, 0.5f, 0.01f);
	}
}

// While asleep, each force and torque is dropped. The transform and velocity must stay exactly
// equal, not just close.
TEST(HostDynamics, ASleepingBodyStaysPutUnderAForceUntilWoken) {
	testenv::Scene scene;
	RigidBody3D *body = hw::rigid_box(scene, Vector3(0, 10, 0), Vector3(1, 1, 1), 1.0f);
	body->set_sleeping(true);
	const Transform3D start = body->get_global_transform();
	for (int i = 0; i < 30; i++) {
		body->apply_central_force(Vector3(100, 0, 0));
		body->apply_torque(Vector3(0, 10, 0));
		scene.physics_frames(1);
	}
	EXPECT_EQ(body->get_global_transform(), start);
	EXPECT_TRUE(body->is_sleeping());
	EXPECT_EQ(body->get_linear_velocity(), Vector3());

	body->set_sleeping(false);
	body->apply_central_force(Vector3(100, 0, 0));
	scene.physics_frames(1);
	EXPECT_GT(body->get_global_position().x, start.origin.x);
	// Gravity is not isolated, so once awake a single step both pushes the body along +x and lets
	// it fall.
	EXPECT_LT(body->get_global_position().y, start.origin.y);
}

// Neither the preset velocity nor an off-centre force may move a frozen body. Unfreezing lets
// gravity and the stored velocity move it within one step.
TEST(HostDynamics, AFrozenBodyDoesNotMove) {
	testenv::Scene scene;
	RigidBody3D *body = hw::rigid_box(scene, Vector3(0, 10, 0), Vector3(1, 1, 1), 1.0f);
	body->set_freeze_enabled(true);
	body->set_linear_velocity(Vector3(3, 0, 0));
	const Transform3D start = body->get_global_transform();
	for (int i = 0; i < 30; i++) {
		body->apply_force(Vector3(0, 100, 0), Vector3(1, 0, 0));
		scene.physics_frames(1);
	}
	EXPECT_EQ(body->get_global_transform(), start);
	body->set_freeze_enabled(false);
	scene.physics_frames(1);
	EXPECT_NE(body->get_global_transform(), start);
}

// A body sleeps only when sleeping is allowed and nothing pushes it. A 1 N push each step keeps it
// awake even though the ground cancels the push.
TEST(HostDynamics, ABodyPushedEveryStepOrNotAllowedToSleepStaysAwake) {
	struct Case {
		bool can_sleep;
		bool pushed;
		bool asleep;
	};
	const Case cases[] = { { true, false, true }, { false, false, false }, { true, true, false } };
	for (const Case &c : cases) {
		testenv::Scene scene;
		hw::ground(scene);
		RigidBody3D *box = hw::rigid_box(scene, Vector3(0, 0.5f, 0), Vector3(1, 1, 1), 5.0f);
		box->set_can_sleep(c.can_sleep);
		for (int i = 0; i < 90; i++) {
			if (c.pushed) {
				box->apply_central_force(Vector3(0, -1, 0));
			}
			scene.physics_frames(1);
		}
		EXPECT_EQ(box->is_sleeping(), c.asleep) << "can_sleep " << c.can_sleep << " pushed " << c.pushed;
	}
}

// A force applied between frames is held as a recorded call and used in the next step, and the
// records are emptied when that step starts. 60 N on 1 kg for 1/60 s gives 1 m/s.
TEST(HostDynamics, ForcesAppliedBetweenFramesActInTheNextStepAndRecordsAreDroppedAtItsStart) {
	testenv::Scene scene;
	RigidBody3D *body = hw::rigid_box(scene, Vector3(0, 10, 0), Vector3(1, 1, 1), 1.0f);
	isolate(body);
	body->_host_clear_recorded_calls();
	body->apply_central_force(Vector3(60, 0, 0));
	EXPECT_EQ(body->_host_recorded_calls().size(), 1u);
	scene.physics_frames(1);
	EXPECT_TRUE(body->_host_recorded_calls().empty());
	EXPECT_NEAR(body->get_linear_velocity().x, 1.0f, 1e-6);
	body->apply_central_force(Vector3(60, 0, 0));
	// Clearing the records also discards the pending force, so the velocity stays at 1 instead of
	// reaching 2.
	body->_host_clear_recorded_calls(); // a test's clean slate drops the force too
	scene.physics_frames(1);
	EXPECT_NEAR(body->get_linear_velocity().x, 1.0f, 1e-6);
}
