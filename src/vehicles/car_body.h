#pragma once

#include <godot_cpp/classes/vehicle_body3d.hpp>

namespace godot {

class CarBody : public VehicleBody3D {
	GDCLASS(CarBody, VehicleBody3D)

protected:
	static void _bind_methods();

public:
	void _physics_process(double p_delta) override;
	void _ready() override;
};

} // namespace godot
