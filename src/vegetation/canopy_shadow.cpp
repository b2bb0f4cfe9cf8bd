#include "canopy_shadow.h"

#include <godot_cpp/core/class_db.hpp>

using namespace godot;

void CanopyShadow::_bind_methods() {
}

