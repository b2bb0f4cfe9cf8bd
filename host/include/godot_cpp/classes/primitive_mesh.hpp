/*
 * Declares PrimitiveMesh as a Mesh subclass that adds nothing, so primitive mesh types share one
 * parent.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/mesh.hpp>

namespace godot {

class PrimitiveMesh : public Mesh {
	GDHOST_CLASS(PrimitiveMesh, Mesh)
};

} // namespace godot
#pragma GCC visibility pop
