#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/shape3d.hpp>
#include <godot_cpp/variant/plane.hpp>

namespace godot {

// An infinite plane; everything below it (against its normal) is solid.
class WorldBoundaryShape3D : public Shape3D {
	GDHOST_CLASS(WorldBoundaryShape3D, Shape3D)

	Plane _plane = Plane(Vector3(0, 1, 0), 0);

public:
	WorldBoundaryShape3D();
	void set_plane(const Plane &p_plane);
	Plane get_plane() const { return _plane; }
};

} // namespace godot
#pragma GCC visibility pop
