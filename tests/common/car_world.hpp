#pragma once
// A configured car with four real wheels in the host physics world, on a large ground box.
#include "host_env.hpp"
#include "vehicle_test_access.hpp"
#include "vehicles/car_body.h"

#include <godot_cpp/classes/box_shape3d.hpp>
#include <godot_cpp/classes/collision_shape3d.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/classes/vehicle_wheel3d.hpp>
#include <godot_cpp/classes/window.hpp>

#include <functional>

namespace carworld {

using namespace godot;
using Access = VehicleTestAccess;

constexpr double kDelta = 1.0 / 60.0;

// Adds a box collision shape of p_size to p_body, centred at p_offset.
inline void add_box(CollisionObject3D *p_body, const Vector3 &p_size, const Vector3 &p_offset = Vector3()) {
	Ref<BoxShape3D> box;
	box.instantiate();
	box->set_size(p_size);
	CollisionShape3D *shape = memnew(CollisionShape3D);
	shape->set_shape(box);
	shape->set_position(p_offset);
	p_body->add_child(shape);
}

// Front wheels first (they steer), then the rear ones (they drive).
const Vector3 kWheelPositions[4] = { Vector3(0.8f, -0.2f, 1.3f), Vector3(-0.8f, -0.2f, 1.3f), Vector3(0.8f, -0.2f, -1.3f), Vector3(-0.8f, -0.2f, -1.3f) };

// A wheel of 0.35 m with a suspension stiff enough for a 1200 kg car.
inline VehicleWheel3D *make_wheel(const Vector3 &p_position) {
	VehicleWheel3D *w = memnew(VehicleWheel3D);
	w->set_position(p_position);
	w->set_radius(0.35f);
	w->set_suspension_rest_length(0.3f);
	w->set_suspension_travel(0.3f);
	w->set_suspension_stiffness(40.0f);
	w->set_damping_compression(2.0f);
	w->set_damping_relaxation(2.5f);
	w->set_suspension_max_force(12000.0f);
	return w;
}

inline StaticBody3D *make_ground(Node *p_parent, bool p_paved, float p_slope = 0.0f, const Vector3 &p_centre = Vector3()) {
	StaticBody3D *ground = memnew(StaticBody3D);
	if (p_paved) {
		ground->add_to_group("paved");
	}
	// A 10 km box whose top face passes through p_centre, tilted about X by p_slope.
	const Basis tilt(Vector3(1, 0, 0), p_slope);
	ground->set_transform(Transform3D(tilt, p_centre - tilt.xform(Vector3(0, 1, 0))));
	add_box(ground, Vector3(10000, 2, 10000));
	p_parent->add_child(ground);
	return ground;
}

struct CarWorld {
	testenv::Scene scene;
	CarBody *car = nullptr;
	VehicleWheel3D *wheel[4] = {};
	StaticBody3D *ground = nullptr;

	// A car standing (at rest) on ground through p_origin, with the given orientation.
	explicit CarWorld(bool p_paved = true, float p_slope = 0.0f) {
		ground = make_ground(scene.root(), p_paved, p_slope);
		car = make_car(scene.root(), Transform3D(Basis(Vector3(1, 0, 0), p_slope), Basis(Vector3(1, 0, 0), p_slope).xform(Vector3(0, 0.9f, 0))));
		for (int i = 0; i < 4; i++) {
			wheel[i] = Object::cast_to<VehicleWheel3D>(car->get_child(i + 1));
		}
	}

	static CarBody *make_car(Node *p_parent, const Transform3D &p_transform) {
		CarBody *c = memnew(CarBody);
		c->set_transform(p_transform);
		// The car brings its own drag; without this the world's default damping adds to it.
		c->set_linear_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
		add_box(c, Vector3(1.8f, 0.8f, 4.2f), Vector3(0, 0.3f, 0));
		for (int i = 0; i < 4; i++) {
			VehicleWheel3D *w = make_wheel(kWheelPositions[i]);
			w->set_use_as_steering(i < 2);
			w->set_use_as_traction(i >= 2);
			c->add_child(w);
		}
		p_parent->add_child(c);
		c->configure(1200, 6000, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f);
		return c;
	}

	// Runs the world for p_seconds, calling p_each before every physics frame with the time so far.
	void run(float p_seconds, const std::function<void(float)> &p_each = {}) {
		const int frames = (int)(p_seconds * 60.0f + 0.5f);
		for (int i = 0; i < frames; i++) {
			if (p_each) {
				p_each((float)i / 60.0f);
			}
			scene.physics_frames(1, kDelta);
		}
	}

	float speed() const { return car->get_linear_velocity().length(); }
	Vector3 forward() const { return car->get_global_transform().basis.get_column(2); }
};

} // namespace carworld
