#pragma once

#include <godot_cpp/classes/image.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>

#include <cstdint>
#include <vector>

#include "vegetation/occupancy_grid.hpp"

namespace godot {

// Deterministic, seeded placement of plants inside rectangular bounds, with
// exclusion rectangles and circles, a biome ring, noise clumps and minimum
// spacing kept in an occupancy grid that persists across calls. Also draws a
// coloured ground map of an area with the plants recorded so far.
class VegScatter : public RefCounted {
	GDCLASS(VegScatter, RefCounted)

public:
	struct ExclusionRect {
		float cx = 0.0f;
		float cz = 0.0f;
		float hx = 0.0f;
		float hz = 0.0f;
		float cos_a = 1.0f;
		float sin_a = 0.0f;
	};

	struct ExclusionCircle {
		float cx = 0.0f;
		float cz = 0.0f;
		float r2 = 0.0f;
	};

	// Largest ground map side, in pixels.
	static constexpr int32_t MAX_MAP_SIDE = 16384;

private:
	float xmin = -2000.0f;
	float xmax = 2000.0f;
	float zmin = -2000.0f;
	float zmax = 2000.0f;
	float biome_cx = 1000000000.0f;
	float biome_cz = 1000000000.0f;
	float r_in = 0.0f;
	float r_out = 1.0f;
	std::vector<ExclusionRect> exclusion_rects;
	std::vector<ExclusionCircle> exclusion_circles;
	veg::OccupancyGrid occupancy_grid;
	// Placement's map of the occupancy grid's tiles over the bounds: 1 where
	// no exclusion shape reaches into the tile, 2 where one may. Drawn again
	// when the bounds move or a shape is added.
	std::vector<uint8_t> shape_tiles;
	int32_t shape_ti0 = 0;
	int32_t shape_tj0 = 0;
	uint32_t shape_rows = 0;
	uint32_t shape_cols = 0;
	bool shape_tiles_stale = true;

	void _prepare_shape_tiles();
	void _mark_shape_tiles(double p_cx, double p_cz, double p_reach);

	// The biome weight from its noise sample n and the distance d to the
	// ring's centre; shared by biome_weight and the ground map.
	float _biome_weight_from(float p_n, float p_d) const;

protected:
	static void _bind_methods();

public:
	void set_area(float p_half);
	void set_bounds(float p_xmin, float p_xmax, float p_zmin, float p_zmax);
	void set_biome(float p_cx, float p_cz, float p_r_in, float p_r_out);
	float biome_weight(float p_x, float p_z) const;
	void add_exclusion_rect(float p_cx, float p_cz, float p_hx, float p_hz, float p_angle);
	void add_exclusion_circle(float p_cx, float p_cz, float p_r);
	bool is_free(float p_x, float p_z) const;
	bool is_excluded(float p_x, float p_z) const;
	PackedFloat32Array place(int32_t p_seed, int32_t p_count, float p_spacing, float p_clump_scale, float p_clump, float p_scale_min, float p_scale_max, int32_t p_biome = -1);
	PackedFloat32Array place_around(int32_t p_seed, float p_cx, float p_cz, float p_r, int32_t p_count, float p_spacing, float p_scale_min, float p_scale_max);
	float noise(float p_x, float p_z, float p_scale, int32_t p_seed) const;
	Ref<Image> render_map(float p_x0, float p_z0, float p_x1, float p_z1, int32_t p_w, int32_t p_h, const PackedFloat32Array &p_shapes) const;

	// is_excluded, answered from the placement memo where a tile is known to
	// be clear of every shape (not bound).
	bool is_excluded_in_place(float p_x, float p_z);

	// Spacing query and insert of the occupancy grid (not bound).
	bool is_space_free(float p_x, float p_z, float p_r) const;
	void occupy(float p_x, float p_z, float p_r);

	// The biome weight from its noise sample and the distance to the ring's
	// centre (not bound).
	float biome_weight_from(float p_n, float p_d) const { return _biome_weight_from(p_n, p_d); }

	const veg::OccupancyGrid &get_occupancy_grid() const { return occupancy_grid; }
	const std::vector<ExclusionRect> &get_exclusion_rects() const { return exclusion_rects; }
	const std::vector<ExclusionCircle> &get_exclusion_circles() const { return exclusion_circles; }
};

} // namespace godot
