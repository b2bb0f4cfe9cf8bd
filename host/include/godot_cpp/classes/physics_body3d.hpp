/*
 * Declares PhysicsBody3D as a CollisionObject3D subclass that adds nothing of its own, giving the
 * body classes a shared parent.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/collision_object3d.hpp>

namespace godot {

class PhysicsBody3D : public CollisionObject3D {
	GDHOST_CLASS(PhysicsBody3D, CollisionObject3D)
};

} // namespace godot
#pragma GCC visibility pop
