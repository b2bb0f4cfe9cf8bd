#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/rigid_body3d.hpp>

namespace godot {

class VehicleBody3D : public RigidBody3D {
	GDHOST_CLASS(VehicleBody3D, RigidBody3D)

public:
	// The physics step of the wheels that are direct children: suspension rays, suspension,
	// drive, brake and side grip, applied to this body only. It runs as the body's state
	// callback, before the nodes' _physics_process.
	void _host_step_wheels(float p_step);
};

} // namespace godot
#pragma GCC visibility pop
