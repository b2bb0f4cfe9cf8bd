/*
 * A visual instance subclass that adds nothing of its own; geometry nodes derive from it.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/visual_instance3d.hpp>

namespace godot {

class GeometryInstance3D : public VisualInstance3D {
	GDHOST_CLASS(GeometryInstance3D, VisualInstance3D)
};

} // namespace godot
#pragma GCC visibility pop
