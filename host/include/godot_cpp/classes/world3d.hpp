/*
 * Declares a 3D world resource that holds one physics space RID, read through get_space, and
 * returns a direct space state for queries on that space.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/resource.hpp>
#include <godot_cpp/variant/rid.hpp>

namespace godot {

class PhysicsDirectSpaceState3D;

class World3D : public Resource {
	GDHOST_CLASS(World3D, Resource)

	RID _space;

public:
	World3D();
	~World3D() override;
	RID get_space() const { return _space; }
	// Returns a raw pointer, not a Ref.
	PhysicsDirectSpaceState3D *get_direct_space_state();
};

} // namespace godot
#pragma GCC visibility pop
