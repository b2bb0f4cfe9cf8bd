/*
 * Declares Resource as a RefCounted subclass that adds nothing, so resources are held and freed
 * through Ref.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>

namespace godot {

class Resource : public RefCounted {
	GDHOST_CLASS(Resource, RefCounted)
};

} // namespace godot
#pragma GCC visibility pop
