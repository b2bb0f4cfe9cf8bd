#pragma once

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/rid.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <cstdint>
#include <vector>

namespace godot {

// One square cell of the trunk grid with the trunks filed into it. The three per-trunk lists
// always have the same length; trunk i is shape i of the chunk's body while that body exists.
struct TrunkChunk {
	float center_x = 0.0f;
	float center_z = 0.0f;
	float half_size = 0.0f;
	std::vector<Transform3D> xforms;
	std::vector<int32_t> shape_index;
	std::vector<bool> removed;
	RID body;
	// Number of shapes the live body was built with. Trunks appended after the body was made
	// have no shape in it until the chunk streams out and in again.
	int32_t body_shape_count = 0;
};

// Static box collision for tree trunks, filed into square chunks and streamed in and out of the
// physics server around a point of interest.
class TrunkField : public Node3D {
	GDCLASS(TrunkField, Node3D)

	// What update reads of each chunk, packed apart from the trunk lists so the scan over all
	// chunks reads 16 bytes per chunk; has_body mirrors chunks[i].body.is_valid().
	struct ChunkReach {
		float center_x;
		float center_z;
		float half_size;
		uint32_t has_body;
	};

	std::vector<TrunkChunk> chunks;
	std::vector<ChunkReach> reach;
	std::vector<RID> shapes;
	int32_t tree_count = 0;

	void release_bodies();
	// Builds (p_in_reach) or frees the body of chunk p_index.
	void stream_chunk(size_t p_index, bool p_in_reach, PhysicsServer3D *p_ps, const RID &p_space);
	void clear_physics();

protected:
	static void _bind_methods();
	void _notification(int p_what);

public:
	int32_t add(const PackedFloat32Array &p_pts, const Vector3 &p_size, const Transform3D &p_xform, float p_chunk);
	int32_t update(const Vector3 &p_center, float p_radius);
	int32_t get_body_count() const;
	int32_t remove_near(float p_x, float p_z, float p_r);
	int32_t get_tree_count() const;

	// Read-only views for native callers and tests; not bound.
	const std::vector<TrunkChunk> &get_chunks() const { return chunks; }
	const std::vector<RID> &get_shapes() const { return shapes; }

	TrunkField() {}
	~TrunkField();
};

} // namespace godot
