#pragma once

#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/transform3d.hpp>

namespace godot {

// Turns placements into per-chunk MultiMesh transform buffers, so a game can give every chunk
// of the ground its own MultiMesh and stream vegetation chunk by chunk.
class VegBuilder : public RefCounted {
	GDCLASS(VegBuilder, RefCounted)

protected:
	static void _bind_methods();

public:
	static Dictionary buffers(const PackedFloat32Array &p_pts, float p_chunk, const Transform3D &p_part, float p_y);
};

} // namespace godot
