/*
 * A primitive mesh that only stores its size, a unit cube by default, with no checks on set.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/primitive_mesh.hpp>
#include <godot_cpp/variant/vector3.hpp>

namespace godot {

class BoxMesh : public PrimitiveMesh {
	GDHOST_CLASS(BoxMesh, PrimitiveMesh)

	Vector3 _size = Vector3(1, 1, 1);

public:
	void set_size(const Vector3 &p_size) { _size = p_size; }
	Vector3 get_size() const { return _size; }
};

} // namespace godot
#pragma GCC visibility pop
