/*
 * A collision shape holding a box size, one unit on each axis by default.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/shape3d.hpp>
#include <godot_cpp/variant/vector3.hpp>

namespace godot {

class BoxShape3D : public Shape3D {
	GDHOST_CLASS(BoxShape3D, Shape3D)

	Vector3 _size = Vector3(1, 1, 1);

public:
	BoxShape3D();
	void set_size(const Vector3 &p_size);
	Vector3 get_size() const { return _size; }
};

} // namespace godot
#pragma GCC visibility pop
