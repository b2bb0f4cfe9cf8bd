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
#include <godot_cpp/classes/world3d.hpp>
#include <godot_cpp/classes/world_boundary_shape3d.hpp>

namespace hw {

using namespace godot;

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
	StaticBody3D *g = memnew(StaticBody3D);
	g->set_position(Vector3(0, p_y, 0));
	Ref<WorldBoundaryShape3D> plane;
	plane.instantiate();
	add_shape(g, plane);
	p_scene.root()->add_child(g);
	return g;
}

inline StaticBody3D *static_box(testenv::Scene &p_scene, const Vector3 &p_position, const Vector3 &p_size, uint32_t p_layer = 1) {
	StaticBody3D *b = memnew(StaticBody3D);
	b->set_position(p_position);
	b->set_collision_layer(p_layer);
	add_shape(b, box(p_size));
	p_scene.root()->add_child(b);
	return b;
}

inline RigidBody3D *rigid_box(testenv::Scene &p_scene, const Vector3 &p_position, const Vector3 &p_size, float p_mass) {
	RigidBody3D *b = memnew(RigidBody3D);
	b->set_mass(p_mass);
	b->set_position(p_position);
	add_shape(b, box(p_size));
	p_scene.root()->add_child(b);
	return b;
}

inline Dictionary ray(testenv::Scene &p_scene, const Vector3 &p_from, const Vector3 &p_to, uint32_t p_mask = 0xFFFFFFFFu, const TypedArray<RID> &p_exclude = {}) {
	Ref<World3D> world = p_scene.root()->get_world_3d();
	return world->get_direct_space_state()->intersect_ray(PhysicsRayQueryParameters3D::create(p_from, p_to, p_mask, p_exclude));
}

} // namespace hw
