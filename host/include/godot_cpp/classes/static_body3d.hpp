/*
 * Declares a static body that holds an optional PhysicsMaterial override and constant linear and
 * angular velocities. All three are stored by plain setters and returned by plain getters.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/physics_body3d.hpp>
#include <godot_cpp/classes/physics_material.hpp>

namespace godot {

class StaticBody3D : public PhysicsBody3D {
	GDHOST_CLASS(StaticBody3D, PhysicsBody3D)

	Ref<PhysicsMaterial> _material;
	// Both constant velocities start at zero, and this class only stores them.
	Vector3 _constant_linear_velocity;
	Vector3 _constant_angular_velocity;

public:
	StaticBody3D();
	// Passing a null Ref clears the override, because Ref assignment releases the previously held
	// material.
	void set_physics_material_override(const Ref<PhysicsMaterial> &p_material) { _material = p_material; }
	Ref<PhysicsMaterial> get_physics_material_override() const { return _material; }
	void set_constant_linear_velocity(const Vector3 &p_velocity) { _constant_linear_velocity = p_velocity; }
	Vector3 get_constant_linear_velocity() const { return _constant_linear_velocity; }
	void set_constant_angular_velocity(const Vector3 &p_velocity) { _constant_angular_velocity = p_velocity; }
	Vector3 get_constant_angular_velocity() const { return _constant_angular_velocity; }
};

} // namespace godot
#pragma GCC visibility pop
