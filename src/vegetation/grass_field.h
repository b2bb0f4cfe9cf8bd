#pragma once

#include <godot_cpp/classes/multi_mesh_instance3d.hpp>

namespace godot {

class GrassField : public MultiMeshInstance3D {
	GDCLASS(GrassField, MultiMeshInstance3D)

protected:
	static void _bind_methods();

public:
	void _process(double p_delta) override;
	void _ready() override;
};

} // namespace godot
