#pragma once

#include <godot_cpp/classes/ref_counted.hpp>

namespace godot {

class CanopyShadow : public RefCounted {
	GDCLASS(CanopyShadow, RefCounted)

protected:
	static void _bind_methods();

};

} // namespace godot
