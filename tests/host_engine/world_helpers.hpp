/*
 * Factories that build physics scenes for the host-world tests. Each helper creates nodes with
 * memnew, configures them and adds them under the given parent or the scene root, so the scene
 * tree holds them afterwards. Shapes are reference-counted resources attached through add_shape,
 * which every body helper here uses. make_car assembles a VehicleBody3D with four VehicleWheel3D
 * children; drive then reads each wheel's steering and traction flags, so engine force reaches
 * only wheels 2 and 3 and steering only wheels 0 and 1.
 */
#pragma once
// Building blocks for scenes of the host's physics world.

#include "host_env.hpp"

#include <godot_cpp/classes/box_shape3d.hpp>
#include <godot_cpp/classes/collision_shape3d.hpp>
#include <godot_cpp/classes/physics_direct_space_state3d.hpp>
#include <godot_cpp/classes/physics_ray_query_parameters3d.hpp>
#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/classes/sphere_shape3d.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/classes/vehicle_body3d.hpp>
#include <godot_cpp/classes/vehicle_wheel3d.hpp>
#include <godot_cpp/classes/world3d.hpp>
#include <godot_cpp/classes/world_boundary_shape3d.hpp>

namespace hw {

using namespace godot;

// Shape and local transform are set before add_child, so the collision shape enters the parent
// already configured; the returned pointer is a child of p_parent, not a separate object for the
// caller to free.
inline CollisionShape3D *add_shape(Node *p_parent, const Ref<Shape3D> &p_shape, const Transform3D &p_local = Transform3D()) {
	CollisionShape3D *cs = memnew(CollisionShape3D);
	cs->set_shape(p_shape);
	cs->set_transform(p_local);
	p_parent->add_child(cs);
	return cs;
}

inline Ref<BoxShape3D> box(const Vector3 &p_size) {
	Ref<BoxShape3D> b;
	b.instantiate();
	b->set_size(p_size);
	return b;
}

inline Ref<SphereShape3D> sphere(float p_radius) {
	Ref<SphereShape3D> s;
	s.instantiate();
	s->set_radius(p_radius);
	return s;
}

// A flat ground: a static body with a world boundary at height p_y.
inline StaticBody3D *ground(testenv::Scene &p_scene, float p_y = 0.0f) {
	// The WorldBoundaryShape3D keeps its default plane, so only the body's position sets the
	// height: p_y = 0 puts the ground surface at y = 0.
	StaticBody3D *g = memnew(StaticBody3D);
	g->set_position(Vector3(0, p_y, 0));
	Ref<WorldBoundaryShape3D> plane;
	plane.instantiate();
	add_shape(g, plane);
	p_scene.root()->add_child(g);
	return g;
}

// p_layer sets only the collision layer; the mask keeps its default. p_size is passed straight to
// BoxShape3D, so it is the full extent of the box, not a half-extent.
inline StaticBody3D *static_box(testenv::Scene &p_scene, const Vector3 &p_position, const Vector3 &p_size, uint32_t p_layer = 1) {
	StaticBody3D *b = memnew(StaticBody3D);
	b->set_position(p_position);
	b->set_collision_layer(p_layer);
	add_shape(b, box(p_size));
	p_scene.root()->add_child(b);
	return b;
}

// Mass is set before the body enters the tree; p_position is the centre of the box, so a 0.5 m
// tall box at y = 0.25 rests on a ground at y = 0.
inline RigidBody3D *rigid_box(testenv::Scene &p_scene, const Vector3 &p_position, const Vector3 &p_size, float p_mass) {
	RigidBody3D *b = memnew(RigidBody3D);
	b->set_mass(p_mass);
	b->set_position(p_position);
	add_shape(b, box(p_size));
	p_scene.root()->add_child(b);
	return b;
}

// Queries the scene's World3D directly, outside any physics callback. The default mask 0xFFFFFFFF
// accepts every layer and the empty exclude list skips nothing; the result is intersect_ray's
// Dictionary, empty when nothing is hit.
inline Dictionary ray(testenv::Scene &p_scene, const Vector3 &p_from, const Vector3 &p_to, uint32_t p_mask = 0xFFFFFFFFu, const TypedArray<RID> &p_exclude = {}) {
	Ref<World3D> world = p_scene.root()->get_world_3d();
	return world->get_direct_space_state()->intersect_ray(PhysicsRayQueryParameters3D::create(p_from, p_to, p_mask, p_exclude));
}

// A car of 1000 kg: a 1.8 x 0.5 x 4 m chassis on four wheels, front ones steering, rear ones driving.
constexpr float CAR_MASS = 1000.0f;
constexpr float STIFFNESS = 40.0f;

// Plain pointers into the scene tree; the struct owns nothing and is copied freely, so it is valid
// only while the scene that holds the chassis exists.
struct Car {
	VehicleBody3D *body = nullptr;
	VehicleWheel3D *wheels[4] = {}; // front left, front right, rear left, rear right
};

inline Car make_car(Node *p_parent, const Vector3 &p_position) {
	Car car;
	car.body = memnew(VehicleBody3D);
	car.body->set_mass(CAR_MASS);
	car.body->set_position(p_position);
	// Keeps the chassis from sleeping, so a car that has come to rest still responds to engine,
	// brake and steering values set later by drive().
	car.body->set_can_sleep(false);
	hw::add_shape(car.body, hw::box(Vector3(1.8f, 0.5f, 4.0f)));
	// Hard points relative to the chassis origin: 0.8 m to either side, 0.3 m below, 1.4 m forward
	// or back. The array order fixes the meaning of each index in Car::wheels, and the i < 2 and i
	// >= 2 tests below depend on it.
	const Vector3 positions[4] = { Vector3(0.8f, -0.3f, 1.4f), Vector3(-0.8f, -0.3f, 1.4f), Vector3(0.8f, -0.3f, -1.4f), Vector3(-0.8f, -0.3f, -1.4f) };
	for (int i = 0; i < 4; i++) {
		VehicleWheel3D *w = memnew(VehicleWheel3D);
		w->set_position(positions[i]);
		w->set_radius(0.35f);
		w->set_suspension_rest_length(0.3f);
		w->set_suspension_stiffness(STIFFNESS);
		w->set_damping_compression(4.0f);
		w->set_damping_relaxation(5.0f);
		w->set_use_as_steering(i < 2);
		w->set_use_as_traction(i >= 2);
		car.body->add_child(w);
		car.wheels[i] = w;
	}
	// The chassis is added last, so it enters the tree with its shape and all four wheels already
	// attached.
	p_parent->add_child(car.body);
	return car;
}

// Values stay on the wheels until the next call. Brake goes to all four wheels; engine force is
// zeroed on non-traction wheels and steering on non-steering ones, e.g. drive(car, 1500, 0, 0.3)
// gives 1500 N to wheels 2 and 3 and steers 0 and 1 by 0.3.
inline void drive(Car &p_car, float p_engine, float p_brake, float p_steering) {
	for (VehicleWheel3D *w : p_car.wheels) {
		w->set_engine_force(w->is_used_as_traction() ? p_engine : 0.0f);
		w->set_brake(p_brake);
		w->set_steering(w->is_used_as_steering() ? p_steering : 0.0f);
	}
}

} // namespace hw
