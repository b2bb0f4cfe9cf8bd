#include "car_body.h"

#include <godot_cpp/core/class_db.hpp>

using namespace godot;

void CarBody::_bind_methods() {
}

void CarBody::_physics_process(double p_delta) {
}

void CarBody::_ready() {
	set_physics_process(true);
}
