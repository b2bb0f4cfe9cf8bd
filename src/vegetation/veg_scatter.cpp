#include "veg_scatter.h"

#include <godot_cpp/core/class_db.hpp>

using namespace godot;

void VegScatter::_bind_methods() {
}

