/*
 * A geometry node holding one MultiMesh reference, stored and returned as given.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/geometry_instance3d.hpp>
#include <godot_cpp/classes/multi_mesh.hpp>

namespace godot {

class MultiMeshInstance3D : public GeometryInstance3D {
	GDHOST_CLASS(MultiMeshInstance3D, GeometryInstance3D)

	Ref<MultiMesh> _multimesh;

public:
	void set_multimesh(const Ref<MultiMesh> &p_multimesh) { _multimesh = p_multimesh; }
	Ref<MultiMesh> get_multimesh() const { return _multimesh; }
};

} // namespace godot
#pragma GCC visibility pop
