// The host world is deterministic: the same scene stepped twice ends in the same state, bit for bit.
#include "world_helpers.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace godot;

namespace {

void push_bits(std::vector<uint32_t> &r_out, const Vector3 &p_v) {
	r_out.push_back(testenv::bits(p_v.x));
	r_out.push_back(testenv::bits(p_v.y));
	r_out.push_back(testenv::bits(p_v.z));
}

void push_body(std::vector<uint32_t> &r_out, const RigidBody3D *p_body) {
	const Transform3D t = p_body->get_global_transform();
	for (int i = 0; i < 3; i++) {
		push_bits(r_out, t.basis.rows[i]);
	}
	push_bits(r_out, t.origin);
	push_bits(r_out, p_body->get_linear_velocity());
	push_bits(r_out, p_body->get_angular_velocity());
	r_out.push_back(p_body->is_sleeping() ? 1u : 0u);
}

// A tumbling box, a ball, a car that drives and steers, on a plane and a server body's box.
std::vector<uint32_t> run_scene() {
	std::vector<uint32_t> state;
	testenv::Scene scene;
	PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
	hw::ground(scene);
	RID shape = ps->box_shape_create();
	ps->shape_set_data(shape, Vector3(1, 0.5f, 1));
	RID server_body = ps->body_create();
	ps->body_set_mode(server_body, PhysicsServer3D::BODY_MODE_STATIC);
	ps->body_add_shape(server_body, shape, Transform3D(Basis(Vector3(0, 1, 0), 0.3f), Vector3(5, 0.5f, 0)));
	ps->body_set_space(server_body, scene.root()->get_world_3d()->get_space());

	RigidBody3D *box = hw::rigid_box(scene, Vector3(5.2f, 4, 0.1f), Vector3(1, 0.6f, 1.4f), 7.0f);
	box->set_angular_velocity(Vector3(1.3f, -0.4f, 2.1f));
	box->set_linear_velocity(Vector3(-0.5f, 0, 0.25f));
	RigidBody3D *ball = memnew(RigidBody3D);
	ball->set_position(Vector3(-4, 2, 1));
	ball->set_linear_velocity(Vector3(2, 0, 0));
	hw::add_shape(ball, hw::sphere(0.4f));
	scene.root()->add_child(ball);
	hw::Car car = hw::make_car(scene.root(), Vector3(0, 1, -8));

	for (int frame = 0; frame < 150; frame++) {
		if (frame == 40) {
			hw::drive(car, 1200.0f, 0.0f, 0.25f);
		}
		if (frame == 110) {
			hw::drive(car, 0.0f, 30.0f, 0.0f);
		}
		box->apply_force(Vector3(0.5f, 0, 0), Vector3(0, 0.3f, 0));
		scene.physics_frames(1);
	}
	push_body(state, box);
	push_body(state, ball);
	push_body(state, car.body);
	for (VehicleWheel3D *w : car.wheels) {
		push_bits(state, w->get_contact_point());
		state.push_back(w->is_in_contact() ? 1u : 0u);
	}
	ps->free_rid(server_body);
	ps->free_rid(shape);
	return state;
}

} // namespace

TEST(HostDeterminism, TheSameSceneSteppedTwiceEndsInTheSameStateBitForBit) {
	const std::vector<uint32_t> first = run_scene();
	const std::vector<uint32_t> second = run_scene();
	ASSERT_EQ(first.size(), second.size());
	for (size_t i = 0; i < first.size(); i++) {
		EXPECT_EQ(first[i], second[i]) << "value " << i;
	}
	// The run did something: the car drove off from where it started.
	EXPECT_NE(first[2 * 19 + 11], testenv::bits(-8.0f)); // car origin z, after two bodies of 19 values
}
