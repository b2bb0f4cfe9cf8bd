#include "heli_body.h"

#include <godot_cpp/core/class_db.hpp>

using namespace godot;

void HeliBody::_bind_methods() {
}

void HeliBody::_physics_process(double p_delta) {
}

void HeliBody::_ready() {
	set_physics_process(true);
}
