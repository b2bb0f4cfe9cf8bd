/*
 * An empty object class that Engine returns as the main loop.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/object.hpp>

namespace godot {

class MainLoop : public Object {
	GDHOST_CLASS(MainLoop, Object)
};

} // namespace godot
#pragma GCC visibility pop
