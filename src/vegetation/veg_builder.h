#pragma once

#include <godot_cpp/classes/ref_counted.hpp>

namespace godot {

class VegBuilder : public RefCounted {
	GDCLASS(VegBuilder, RefCounted)

protected:
	static void _bind_methods();

};

} // namespace godot
