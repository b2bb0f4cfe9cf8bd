/*
 * Declares VisualInstance3D as a Node3D subclass that adds nothing, giving visible 3D nodes a
 * shared parent.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/node3d.hpp>

namespace godot {

class VisualInstance3D : public Node3D {
	GDHOST_CLASS(VisualInstance3D, Node3D)
};

} // namespace godot
#pragma GCC visibility pop
