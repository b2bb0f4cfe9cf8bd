#include "veg_builder.h"

#include <godot_cpp/core/class_db.hpp>

using namespace godot;

void VegBuilder::_bind_methods() {
}

