#include "canopy_shadow.h"

#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/string.hpp>

#include <cmath>
#include <cstring>
#include <vector>

#include "vegetation/wide.hpp"

using namespace godot;

namespace {

// Lower bound of a cell range: trunc(p_q) raised to 0. Values at or past p_count only need to
// exceed the upper bound, so they become p_count without converting; NaN becomes 0.
int32_t range_low(float p_q, int32_t p_count) {
	if (!(p_q > 0.0f)) {
		return 0;
	}
	if (p_q >= (float)p_count) {
		return p_count;
	}
	return (int32_t)p_q;
}

// Upper bound of a cell range: trunc(p_q) lowered to p_count - 1. Values at or below -1 (and NaN)
// only need to fall below the lower bound, so they become -1 without converting.
int32_t range_high(float p_q, int32_t p_count) {
	if (p_q >= (float)(p_count - 1)) {
		return p_count - 1;
	}
	if (!(p_q > -1.0f)) {
		return -1;
	}
	return (int32_t)p_q;
}

// Mean of the cells of the 3x3 block around column p_i that lie inside the grid, from the rows
// above, at and below it (p_up or p_down is null on the grid's edge). The sum adds the rows in
// that order, each from the left, and is divided by the number of cells it took.
float block_mean(const float *p_up, const float *p_mid, const float *p_down, int32_t p_w, int32_t p_i) {
	const int32_t ia = p_i > 0 ? p_i - 1 : p_i;
	const int32_t ib = p_i < p_w - 1 ? p_i + 1 : p_i;
	const float *rows[3] = { p_up, p_mid, p_down };
	float sum = 0.0f;
	int32_t count = 0;
	for (const float *row : rows) {
		if (row == nullptr) {
			continue;
		}
		for (int32_t i = ia; i <= ib; i++) {
			sum += row[i];
			count++;
		}
	}
	return sum / (float)count;
}

// One blurred row into p_out. Inside the grid every cell takes all nine neighbours in the same
// order, without bounds tests, so that loop vectorises.
void blur_row(const float *p_up, const float *p_mid, const float *p_down, float *p_out, int32_t p_w) {
	if (p_up == nullptr || p_down == nullptr || p_w < 3) {
		for (int32_t i = 0; i < p_w; i++) {
			p_out[i] = block_mean(p_up, p_mid, p_down, p_w, i);
		}
		return;
	}
	p_out[0] = block_mean(p_up, p_mid, p_down, p_w, 0);
	for (int32_t i = 1; i < p_w - 1; i++) {
		float sum = 0.0f;
		sum += p_up[i - 1];
		sum += p_up[i];
		sum += p_up[i + 1];
		sum += p_mid[i - 1];
		sum += p_mid[i];
		sum += p_mid[i + 1];
		sum += p_down[i - 1];
		sum += p_down[i];
		sum += p_down[i + 1];
		p_out[i] = sum / 9.0f;
	}
	p_out[p_w - 1] = block_mean(p_up, p_mid, p_down, p_w, p_w - 1);
}

// One blur pass over p_cells in place. Each row's input is kept until the next row has used it,
// so every pass reads only the previous pass's values, with two rows of extra memory instead of
// a second grid.
void blur_pass(float *p_cells, int32_t p_w, int32_t p_h, float *p_saved_row, float *p_out_row) {
	for (int32_t j = 0; j < p_h; j++) {
		float *row = p_cells + (int64_t)j * p_w;
		const float *up = j > 0 ? p_saved_row : nullptr;
		const float *down = j < p_h - 1 ? row + p_w : nullptr;
		blur_row(up, row, down, p_out_row, p_w);
		std::memcpy(p_saved_row, row, (size_t)p_w * sizeof(float));
		std::memcpy(row, p_out_row, (size_t)p_w * sizeof(float));
	}
}

} // namespace

void CanopyShadow::_bind_methods() {
	ClassDB::bind_method(D_METHOD("setup", "x0", "z0", "x1", "z1", "w", "h", "sun_dir"), &CanopyShadow::setup);
	ClassDB::bind_method(D_METHOD("add", "pts", "radius", "height", "density"), &CanopyShadow::add);
	ClassDB::bind_method(D_METHOD("image", "blur"), &CanopyShadow::image);
}

void CanopyShadow::setup(float p_x0, float p_z0, float p_x1, float p_z1, int32_t p_w, int32_t p_h, const Vector3 &p_sun_dir) {
	// Every check comes before the first change: a refused setup keeps the grid it had.
	ERR_FAIL_COND_MSG(p_w < 0 || p_h < 0, "CanopyShadow.setup: the grid size must not be negative.");
	ERR_FAIL_COND_MSG(p_w > MAX_SIDE || p_h > MAX_SIDE, String("CanopyShadow.setup: the grid is larger than ") + itos(MAX_SIDE) + " x " + itos(MAX_SIDE) + " cells.");
	const float span_x = p_x1 - p_x0;
	const float span_z = p_z1 - p_z0;
	ERR_FAIL_COND_MSG(!(span_x > 0.0f) || !std::isfinite(span_x) || !(span_z > 0.0f) || !std::isfinite(span_z), "CanopyShadow.setup: the rectangle must have x1 > x0 and z1 > z0, with finite corners.");
	const float cx = span_x / (float)p_w;
	const float cz = span_z / (float)p_h;
	// A side of zero cells leaves that cell size infinite; it is never used to address a cell.
	ERR_FAIL_COND_MSG((p_w > 0 && !(cx > 0.0f)) || (p_h > 0 && !(cz > 0.0f)), "CanopyShadow.setup: the cells are too small to be represented.");

	// The old densities go first, storage included, so a smaller grid does not keep a larger one's.
	grid.clear();
	grid.shrink_to_fit();
	x0 = p_x0;
	z0 = p_z0;
	w = p_w;
	h = p_h;
	cell_x = cx;
	cell_z = cz;

	// Sunlight must come down: a flat or upward sun is treated as falling with y = -0.05.
	float sy = p_sun_dir.y;
	if (sy > -0.05f) {
		sy = -0.05f;
	}
	off_x = -p_sun_dir.x / sy;
	off_z = -p_sun_dir.z / sy;

	grid.assign((size_t)((int64_t)w * (int64_t)h), 0.0f);
}

void CanopyShadow::add(const PackedFloat32Array &p_pts, float p_radius, float p_height, float p_density) {
	ERR_FAIL_COND_MSG(!std::isfinite(p_radius) || !std::isfinite(p_height) || !std::isfinite(p_density), "CanopyShadow.add: radius, height and density must be finite.");
	if (w <= 0 || h <= 0) {
		return;
	}

	const int64_t groups = p_pts.size() / 4;
	const float *pts = p_pts.ptr();
	const float lift_x = off_x * p_height;
	const float lift_z = off_z * p_height;
	int64_t skipped = 0;
	for (int64_t k = 0; k < groups; k++) {
		const float x = pts[4 * k];
		const float z = pts[4 * k + 1];
		const float scale = pts[4 * k + 3];

		const float r = scale * p_radius;
		const float cx = lift_x * scale + x;
		const float cz = lift_z * scale + z;
		if (!std::isfinite(r) || !std::isfinite(cx) || !std::isfinite(cz)) {
			skipped++;
			continue;
		}
		// The range helpers cut infinite or NaN quotients before any conversion to an integer.
		const int32_t j0 = range_low((cz - r - z0) / cell_z, h);
		const int32_t j1 = range_high((cz + r - z0) / cell_z, h);
		if (j0 > j1) {
			continue;
		}
		const int32_t i0 = range_low((cx - r - x0) / cell_x, w);
		const int32_t i1 = range_high((cx + r - x0) / cell_x, w);
		if (i0 > i1) {
			continue;
		}

		const float rr = r * r;
		for (int32_t j = j0; j <= j1; j++) {
			const float dz = (z0 + ((float)j + 0.5f) * cell_z) - cz;
			const float dz2 = dz * dz;
			float *row = grid.data() + (int64_t)j * w;
			for (int32_t i = i0; i <= i1; i++) {
				const float dx = (x0 + ((float)i + 0.5f) * cell_x) - cx;
				const float t = (dx * dx + dz2) / rr;
				// Outside the disc, or a zero-radius disc exactly on the centre (0 / 0).
				if (!(t < 1.0f)) {
					continue;
				}
				const float a = (1.0f - t * t) * p_density;
				row[i] = 1.0f - (1.0f - a) * (1.0f - row[i]);
			}
		}
	}

	if (skipped > 0) {
		ERR_PRINT(String("CanopyShadow.add: skipped ") + itos(skipped) + " placement(s) whose shadow position or disc radius is not a finite number.");
	}
}

Ref<Image> CanopyShadow::image(int32_t p_blur) const {
	if (p_blur > MAX_BLUR) {
		ERR_PRINT(String("CanopyShadow.image: blur ") + itos(p_blur) + " is more than " + itos(MAX_BLUR) + " passes; running " + itos(MAX_BLUR) + ".");
		p_blur = MAX_BLUR;
	}
	const size_t cells = grid.size();
	PackedByteArray bytes;
	bytes.resize((int64_t)cells);
	uint8_t *out = bytes.ptrw();

	// A working copy for the blur: the grid itself is never touched.
	std::vector<float> work;
	const float *src = grid.data();
	if (p_blur > 0 && cells > 0) {
		work = grid;
		std::vector<float> saved_row((size_t)w);
		std::vector<float> out_row((size_t)w);
		for (int32_t pass = 0; pass < p_blur; pass++) {
			blur_pass(work.data(), w, h, saved_row.data(), out_row.data());
		}
		src = work.data();
	}
	for (size_t n = 0; n < cells; n++) {
		out[n] = veg::unit_byte(src[n]); // no shadow (and NaN) 0, full shadow 255
	}
	return Image::create_from_data(w, h, false, Image::FORMAT_L8, bytes);
}
