#include "aircraft_body.h"

#include <godot_cpp/core/class_db.hpp>

using namespace godot;

void AircraftBody::_bind_methods() {
}

void AircraftBody::_physics_process(double p_delta) {
}

void AircraftBody::_ready() {
	set_physics_process(true);
}
