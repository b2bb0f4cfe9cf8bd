/*
 * Declares a sphere collision shape whose radius starts at 0.5. Changes go through set_radius,
 * since the radius field is private.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/shape3d.hpp>

namespace godot {

class SphereShape3D : public Shape3D {
	GDHOST_CLASS(SphereShape3D, Shape3D)

	float _radius = 0.5f;

public:
	SphereShape3D();
	void set_radius(float p_radius);
	float get_radius() const { return _radius; }
};

} // namespace godot
#pragma GCC visibility pop
