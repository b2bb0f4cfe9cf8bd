#pragma once

#include <godot_cpp/classes/node3d.hpp>

namespace godot {

class TrunkField : public Node3D {
	GDCLASS(TrunkField, Node3D)

protected:
	static void _bind_methods();
	void _notification(int p_what);
};

} // namespace godot
