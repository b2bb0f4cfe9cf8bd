#pragma once

#include <godot_cpp/classes/ref_counted.hpp>

namespace godot {

class VegScatter : public RefCounted {
	GDCLASS(VegScatter, RefCounted)

protected:
	static void _bind_methods();

};

} // namespace godot
