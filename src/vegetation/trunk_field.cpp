#include "trunk_field.h"

#include <godot_cpp/core/class_db.hpp>

using namespace godot;

void TrunkField::_bind_methods() {
}

void TrunkField::_notification(int p_what) {
}
