#pragma once

#include <godot_cpp/classes/rigid_body3d.hpp>

namespace godot {

class AircraftBody : public RigidBody3D {
	GDCLASS(AircraftBody, RigidBody3D)

protected:
	static void _bind_methods();

public:
	void _physics_process(double p_delta) override;
	void _ready() override;
};

} // namespace godot
