#include "canopy_shadow.h"

#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/string.hpp>

#include <cmath>
#include <utility>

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

// Mean of the cells of the 3x3 block around (p_i, p_j) that lie inside the grid. The sum adds
// rows j-1, j, j+1, each from the left, and is divided by the number of cells it took.
float block_mean(const float *p_src, int32_t p_w, int32_t p_h, int32_t p_i, int32_t p_j) {
	const int32_t ia = p_i > 0 ? p_i - 1 : p_i;
	const int32_t ib = p_i < p_w - 1 ? p_i + 1 : p_i;
	const int32_t ja = p_j > 0 ? p_j - 1 : p_j;
	const int32_t jb = p_j < p_h - 1 ? p_j + 1 : p_j;
	float sum = 0.0f;
	for (int32_t j = ja; j <= jb; j++) {
		const float *row = p_src + (int64_t)j * p_w;
		for (int32_t i = ia; i <= ib; i++) {
			sum += row[i];
		}
	}
	return sum / (float)((jb - ja + 1) * (ib - ia + 1));
}

// One blur pass from p_src into p_dst. Border cells go through block_mean; the interior of every
// inner row takes all nine cells in the same order without bounds tests, so it vectorises.
void blur_pass(const float *p_src, float *p_dst, int32_t p_w, int32_t p_h) {
	for (int32_t j = 0; j < p_h; j++) {
		float *out = p_dst + (int64_t)j * p_w;
		if (j == 0 || j == p_h - 1 || p_w < 3) {
			for (int32_t i = 0; i < p_w; i++) {
				out[i] = block_mean(p_src, p_w, p_h, i, j);
			}
			continue;
		}
		const float *up = p_src + (int64_t)(j - 1) * p_w;
		const float *mid = up + p_w;
		const float *down = mid + p_w;
		out[0] = block_mean(p_src, p_w, p_h, 0, j);
		for (int32_t i = 1; i < p_w - 1; i++) {
			float sum = 0.0f;
			sum += up[i - 1];
			sum += up[i];
			sum += up[i + 1];
			sum += mid[i - 1];
			sum += mid[i];
			sum += mid[i + 1];
			sum += down[i - 1];
			sum += down[i];
			sum += down[i + 1];
			out[i] = sum / 9.0f;
		}
		out[p_w - 1] = block_mean(p_src, p_w, p_h, p_w - 1, j);
	}
}

} // namespace

void CanopyShadow::_bind_methods() {
	ClassDB::bind_method(D_METHOD("setup", "x0", "z0", "x1", "z1", "w", "h", "sun_dir"), &CanopyShadow::setup);
	ClassDB::bind_method(D_METHOD("add", "pts", "radius", "height", "density"), &CanopyShadow::add);
	ClassDB::bind_method(D_METHOD("image", "blur"), &CanopyShadow::image);
}

void CanopyShadow::setup(float p_x0, float p_z0, float p_x1, float p_z1, int32_t p_w, int32_t p_h, const Vector3 &p_sun_dir) {
	// A refused setup leaves an empty grid rather than the old densities, so later calls cannot
	// silently draw into a rectangle the caller meant to replace.
	w = 0;
	h = 0;
	grid.clear();
	grid.shrink_to_fit();

	ERR_FAIL_COND_MSG(p_w < 0 || p_h < 0, "CanopyShadow.setup: the grid size must not be negative.");
	ERR_FAIL_COND_MSG(p_w > MAX_SIDE || p_h > MAX_SIDE, String("CanopyShadow.setup: the grid is larger than ") + itos(MAX_SIDE) + " x " + itos(MAX_SIDE) + " cells.");
	const float span_x = p_x1 - p_x0;
	const float span_z = p_z1 - p_z0;
	ERR_FAIL_COND_MSG(!(span_x > 0.0f) || !std::isfinite(span_x) || !(span_z > 0.0f) || !std::isfinite(span_z), "CanopyShadow.setup: the rectangle must have x1 > x0 and z1 > z0, with finite corners.");
	const float cx = span_x / (float)p_w;
	const float cz = span_z / (float)p_h;
	// A side of zero cells leaves that cell size infinite; it is never used to address a cell.
	ERR_FAIL_COND_MSG((p_w > 0 && !(cx > 0.0f)) || (p_h > 0 && !(cz > 0.0f)), "CanopyShadow.setup: the cells are too small to be represented.");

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
	const size_t cells = grid.size();
	std::vector<float> a(grid);
	if (p_blur > 0 && cells > 0) {
		std::vector<float> b(cells, 0.0f);
		for (int32_t pass = 0; pass < p_blur; pass++) {
			blur_pass(a.data(), b.data(), w, h);
			std::swap(a, b);
		}
	}

	PackedByteArray bytes;
	bytes.resize((int64_t)cells);
	uint8_t *out = bytes.ptrw();
	for (size_t n = 0; n < cells; n++) {
		const float v = a[n];
		uint8_t byte;
		if (v < 0.0f) {
			byte = 0;
		} else if (v > 1.0f) {
			byte = 255;
		} else if (v >= 0.0f) {
			byte = (uint8_t)(int32_t)(v * 255.0f);
		} else {
			byte = 0; // not a number
		}
		out[n] = byte;
	}
	return Image::create_from_data(w, h, false, Image::FORMAT_L8, bytes);
}
