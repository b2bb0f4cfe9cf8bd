#pragma once

#include <godot_cpp/classes/mesh.hpp>
#include <godot_cpp/classes/multi_mesh_instance3d.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <cstdint>

#include "vegetation/veg_scatter.h"

namespace godot {

// A carpet of grass instances around the active camera. One candidate blade
// per square cell of a grid, derived from a hash of the cell and the seed, so
// a blade at a given place looks the same whichever centre the carpet was
// built around. The carpet follows the camera by itself: it is rebuilt when a
// tuning value changes or when the camera's ground point has moved more than
// rebuild_distance from the centre of the last build.
class GrassField : public MultiMeshInstance3D {
	GDCLASS(GrassField, MultiMeshInstance3D)

public:
	// Floats per instance: a 3D transform row (12) and custom data (4).
	static constexpr int32_t INSTANCE_FLOATS = 16;
	// Largest carpet setup accepts; past it the buffer would run to hundreds
	// of megabytes.
	static constexpr int32_t MAX_CAPACITY = 4194304;
	// Largest number of cells from the centre to the edge of the grid that
	// rebuild walks. Well past any grid a capped capacity can fill, and it
	// keeps a rebuild from walking billions of cells.
	static constexpr int32_t MAX_GRID_REACH = 4096;

private:
	float radius = 55.0f;
	float cell = 1.4f;
	float rebuild_distance = 3.0f;
	float density = 0.75f;
	float patch_scale = 22.0f;
	float scale_min = 0.6f;
	float scale_max = 1.25f;
	int32_t seed = 7;
	int32_t biome = -1;
	Ref<VegScatter> scatter;
	Vector3 last_center;
	bool built = false;
	PackedFloat32Array instance_buffer;

	// Places nothing: a rebuild that refused its input shows an empty carpet
	// and counts as done, so it is not retried (and reported) every frame.
	void _rebuild_empty(const Ref<MultiMesh> &p_multimesh, const Vector3 &p_center);
	// Walks the grid and writes the kept blades into instance_buffer;
	// returns how many were placed (at most p_capacity).
	int32_t _fill(const Vector3 &p_center, int32_t p_ix0, int32_t p_iz0, int32_t p_reach, int32_t p_capacity);

protected:
	static void _bind_methods();

public:
	void setup(const Ref<Mesh> &p_mesh, const Ref<VegScatter> &p_scatter);
	void rebuild(const Vector3 &p_center);

	void set_radius(float p_v);
	float get_radius() const;
	void set_cell(float p_v);
	float get_cell() const;
	void set_density(float p_v);
	float get_density() const;
	void set_patch_scale(float p_v);
	float get_patch_scale() const;
	void set_seed(int32_t p_v);
	int32_t get_seed() const;
	void set_scale_range(float p_min, float p_max);
	void set_biome(int32_t p_v);
	int32_t get_biome() const;

	// Read-only views of the build state for native callers (not bound).
	bool is_built() const { return built; }
	Vector3 get_last_center() const { return last_center; }
	const PackedFloat32Array &get_instance_buffer() const { return instance_buffer; }

	void _process(double p_delta) override;
	void _ready() override;
};

} // namespace godot
