#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/rigid_body3d.hpp>

namespace godot {

class VehicleBody3D : public RigidBody3D {
	GDHOST_CLASS(VehicleBody3D, RigidBody3D)
};

} // namespace godot
#pragma GCC visibility pop
