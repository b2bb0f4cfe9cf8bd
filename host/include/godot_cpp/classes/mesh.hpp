/*
 * An empty resource base that mesh classes derive from.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/resource.hpp>

namespace godot {

class Mesh : public Resource {
	GDHOST_CLASS(Mesh, Resource)
};

} // namespace godot
#pragma GCC visibility pop
