#include "grass_field.h"

#include <godot_cpp/core/class_db.hpp>

using namespace godot;

void GrassField::_bind_methods() {
}

void GrassField::_process(double p_delta) {
}

void GrassField::_ready() {
	set_process(true);
}
