#pragma once

#include <godot_cpp/classes/image.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <cstdint>
#include <vector>

namespace godot {

// Accumulates the soft ground shadow of tree canopies on a grid over a rectangle of the ground
// and hands it back as an 8-bit greyscale image, optionally blurred.
class CanopyShadow : public RefCounted {
	GDCLASS(CanopyShadow, RefCounted)

	float x0 = 0.0f;
	float z0 = 0.0f;
	float cell_x = 1.0f;
	float cell_z = 1.0f;
	int32_t w = 0;
	int32_t h = 0;
	float off_x = 0.0f;
	float off_z = 0.0f;
	std::vector<float> grid;

protected:
	static void _bind_methods();

public:
	// Largest grid side accepted by setup: bounds the grid and the working copy an image needs.
	static const int32_t MAX_SIDE = 16384;
	// Most blur passes one image call runs: each pass walks the whole grid, so an unbounded
	// count could stall the game for minutes. Far more smoothing than any shadow needs.
	static const int32_t MAX_BLUR = 256;

	void setup(float p_x0, float p_z0, float p_x1, float p_z1, int32_t p_w, int32_t p_h, const Vector3 &p_sun_dir);
	void add(const PackedFloat32Array &p_pts, float p_radius, float p_height, float p_density);
	Ref<Image> image(int32_t p_blur) const;

	// Read-only views for native callers and tests; not bound.
	const std::vector<float> &get_grid() const { return grid; }
	float get_cell_x() const { return cell_x; }
	float get_cell_z() const { return cell_z; }
	float get_offset_x() const { return off_x; }
	float get_offset_z() const { return off_z; }
	int32_t get_width() const { return w; }
	int32_t get_height() const { return h; }
};

} // namespace godot
