/*
 * Declares Window as a Viewport that adds nothing. The scene tree's root is of this type.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/viewport.hpp>

namespace godot {

class Window : public Viewport {
	GDHOST_CLASS(Window, Viewport)
};

} // namespace godot
#pragma GCC visibility pop
