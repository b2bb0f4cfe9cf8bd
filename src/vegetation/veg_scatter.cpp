#include "vegetation/veg_scatter.h"

#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/defs.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>

#include <cmath>
#include <cstring>
#include <limits>

#include "vegetation/ground_colour.hpp"
#include "vegetation/lattice_table.hpp"
#include "vegetation/map_avx2.hpp"
#include "vegetation/map_noise.hpp"
#include "vegetation/scatter_random.hpp"

namespace godot {

namespace {

// Attempts per wanted plant before a placement call gives up.
constexpr int32_t ATTEMPTS_PER_PLANT = 30;

// Truncation toward zero of a pixel-range bound, saturated far beyond any
// image side so huge or infinite bounds clamp instead of overflowing. NaN
// gives a value below every range, so a NaN end empties the range.
int64_t trunc_saturated(float p_v) {
	if (!(p_v > -1.0e12f)) {
		return int64_t(-1000000000000);
	}
	if (p_v > 1.0e12f) {
		return int64_t(1000000000000);
	}
	return int64_t(p_v);
}

// Placement array under construction: grows by doubling inside the packed
// array itself, so the result needs no final copy.
class PlacementWriter {
	PackedFloat32Array &array;
	float *data = nullptr;
	int64_t size = 0;
	int64_t capacity = 0;

public:
	PlacementWriter(PackedFloat32Array &r_array, size_t p_expected) :
			array(r_array), capacity(int64_t(p_expected) * 4) {
		if (capacity > 0) {
			array.resize(capacity);
			data = array.ptrw();
		}
	}

	void add(float p_x, float p_z, float p_angle, float p_scale) {
		if (size + 4 > capacity) {
			capacity = capacity < 256 ? 256 : capacity * 2;
			array.resize(capacity);
			data = array.ptrw();
		}
		data[size] = p_x;
		data[size + 1] = p_z;
		data[size + 2] = p_angle;
		data[size + 3] = p_scale;
		size += 4;
	}

	void finish() {
		if (capacity != size) {
			array.resize(size);
		}
	}
};

// Squared distance from the biome ring's centre beyond which the biome
// weight is exactly 0 for any noise value: there t >= 1 for certain, since
// the noise moves the boundary by at most 0.35 |w|. The margins cover the
// rounding of the weight's float arithmetic many times over. +inf (never)
// when the ring's radii are not finite.
float biome_zero_distance_squared(float p_r_in, float p_r_out) {
	const double r_in = p_r_in;
	const double r_out = p_r_out;
	const double w = double(p_r_out - p_r_in);
	if (!std::isfinite(r_in) || !std::isfinite(r_out) || !std::isfinite(w)) {
		return std::numeric_limits<float>::infinity();
	}
	const double margin = 1e-4 * (std::fabs(r_in) + std::fabs(r_out) + std::fabs(w)) + 1e-2;
	const double reach = r_in + (w < 1.0 ? 1.0 : w) + 0.35 * std::fabs(w) + margin;
	if (reach <= 0.0) {
		return 0.0f;
	}
	// Asking for 1e-4 more than the reach also covers the rounding of the
	// distance itself.
	const double d = reach / (1.0 - 1e-4);
	const float d2 = float(d * d);
	return std::nextafter(d2, std::numeric_limits<float>::infinity());
}

// The tail both placement loops share: the exclusion and spacing tests, then the accepted plant's
// grid spot and its angle and scale draws, in this order (angle and scale are drawn only for an
// accepted plant). Returns whether the candidate was accepted.
_FORCE_INLINE_ bool accept_candidate(VegScatter &r_scatter, float p_x, float p_z, float p_spacing, float p_scale_min, float p_scale_max, veg::ScatterRng &r_rng, PlacementWriter &r_out) {
	if (r_scatter.is_excluded(p_x, p_z) || !r_scatter.is_space_free(p_x, p_z, p_spacing)) {
		return false;
	}
	r_scatter.occupy(p_x, p_z, p_spacing);
	const float angle = r_rng.draw_angle();
	const float scale = r_rng.draw_range(p_scale_min, p_scale_max);
	r_out.add(p_x, p_z, angle, scale);
	return true;
}

// The clump test of a placement attempt: with l = 0.55 * clump and
// den = max(0.05, 1 - l), t = clamp((n - l) / den, 0, 1) for the clump noise
// n, and the candidate is rejected when its clump draw u > t^2.
//
// The noise is q * 0.3 + 0.7 * p, p and q two octaves of value noise. Knowing
// p, q in [0, 1) puts the sum between fl(0.7 * p) and fl(0.3 + fl(0.7 * p))
// (rounding is monotone) and the test is monotone in the sum, so most draws
// are decided before the second octave is worked out. Bounds on t itself come
// from multiplying by reciprocals of den rounded outwards by far more than the
// division's rounding; only a draw that lands between the two bounds' verdicts
// pays for the exact division.
class ClumpTest {
	float l = 0.0f;
	float den = 1.0f;
	float inv_up = 1.0f; // >= (1 / den) * (1 + 2^-22)
	float inv_down = 1.0f; // <= (1 / den) * (1 - 2^-22)

	static float clamp01(float p_t) {
		// Branch-free (min/max instructions); NaN stays NaN.
		p_t = p_t < 0.0f ? 0.0f : p_t;
		return p_t > 1.0f ? 1.0f : p_t;
	}

public:
	explicit ClumpTest(float p_clump) {
		l = 0.55f * p_clump;
		const float one_minus_l = 1.0f - l;
		den = one_minus_l < 0.05f ? 0.05f : one_minus_l;
		const double inv = 1.0 / double(den);
		inv_up = std::nextafter(float(inv * (1.0 + 1.0 / 2097152.0)), std::numeric_limits<float>::infinity());
		inv_down = std::nextafter(float(inv * (1.0 - 1.0 / 2097152.0)), 0.0f);
	}

	// -1: u > t^2 for every noise value from p_noise; 1: u <= t^2 for every
	// such value; 0: undecided. For a numerator a >= 0 the products bound
	// fl(a / den) from both sides; for a < 0 all three clamp to 0.
	int bound(float p_u, float p_noise) const {
		const float a = p_noise - l;
		const float up = clamp01(a * inv_up);
		if (p_u > up * up) {
			return -1;
		}
		const float down = clamp01(a * inv_down);
		if (p_u <= down * down) {
			return 1;
		}
		return 0;
	}

	bool rejects_exactly(float p_u, float p_noise) const {
		const float t = clamp01((p_noise - l) / den);
		return p_u > t * t; // false for NaN noise (clump_scale 0)
	}

	// Rejection by the clump noise q * 0.3 + p_coarse, where p_coarse is
	// 0.7 * p and p_fine() works out q.
	template <typename F>
	bool rejects(float p_u, float p_coarse, F &&p_fine) const {
		// The highest noise q can give; a draw above it rejects.
		if (bound(p_u, 0.3f + p_coarse) < 0) {
			return true;
		}
		// The lowest; a draw below it passes.
		if (bound(p_u, p_coarse) > 0) {
			return false;
		}
		const float noise = p_fine() * 0.3f + p_coarse;
		const int verdict = bound(p_u, noise);
		if (verdict != 0) {
			return verdict < 0;
		}
		return rejects_exactly(p_u, noise);
	}
};

// Spots the grid should make room for ahead of a placement call; only a hint.
size_t spot_hint(int32_t p_count) {
	return size_t(p_count < 65536 ? p_count : 65536);
}

} // namespace

void VegScatter::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_area", "half"), &VegScatter::set_area);
	ClassDB::bind_method(D_METHOD("set_bounds", "xmin", "xmax", "zmin", "zmax"), &VegScatter::set_bounds);
	ClassDB::bind_method(D_METHOD("set_biome", "cx", "cz", "r_in", "r_out"), &VegScatter::set_biome);
	ClassDB::bind_method(D_METHOD("biome_weight", "x", "z"), &VegScatter::biome_weight);
	ClassDB::bind_method(D_METHOD("add_exclusion_rect", "cx", "cz", "hx", "hz", "angle"), &VegScatter::add_exclusion_rect);
	ClassDB::bind_method(D_METHOD("add_exclusion_circle", "cx", "cz", "r"), &VegScatter::add_exclusion_circle);
	ClassDB::bind_method(D_METHOD("is_free", "x", "z"), &VegScatter::is_free);
	ClassDB::bind_method(D_METHOD("is_excluded", "x", "z"), &VegScatter::is_excluded);
	ClassDB::bind_method(D_METHOD("place", "seed", "count", "spacing", "clump_scale", "clump", "scale_min", "scale_max", "biome"), &VegScatter::place, DEFVAL(-1));
	ClassDB::bind_method(D_METHOD("place_around", "seed", "cx", "cz", "r", "count", "spacing", "scale_min", "scale_max"), &VegScatter::place_around);
	ClassDB::bind_method(D_METHOD("noise", "x", "z", "scale", "seed"), &VegScatter::noise);
	ClassDB::bind_method(D_METHOD("render_map", "x0", "z0", "x1", "z1", "w", "h", "shapes"), &VegScatter::render_map);
}

void VegScatter::set_area(float p_half) {
	xmin = -p_half;
	xmax = p_half;
	zmin = -p_half;
	zmax = p_half;
}

void VegScatter::set_bounds(float p_xmin, float p_xmax, float p_zmin, float p_zmax) {
	// Stored as given: reversed bounds simply exclude every point.
	xmin = p_xmin;
	xmax = p_xmax;
	zmin = p_zmin;
	zmax = p_zmax;
}

void VegScatter::set_biome(float p_cx, float p_cz, float p_r_in, float p_r_out) {
	biome_cx = p_cx;
	biome_cz = p_cz;
	r_in = p_r_in;
	r_out = p_r_out;
}

float VegScatter::_biome_weight_from(float p_n, float p_d) const {
	const float w = r_out - r_in;
	// The noise moves the ring's boundary by up to 0.35 of its width.
	float t = ((p_n - 0.5f) * 0.7f * w + p_d) - r_in;
	t = t / (w < 1.0f ? 1.0f : w);
	// Clamp to [0, 1] without branches (min/max instructions); NaN stays NaN.
	t = t < 0.0f ? 0.0f : t;
	t = t > 1.0f ? 1.0f : t;
	return 1.0f - (t * t) * (3.0f - (t + t));
}

float VegScatter::biome_weight(float p_x, float p_z) const {
	const float n = veg::value_noise(p_x / 380.0f, p_z / 380.0f, 911u);
	const float dx = p_x - biome_cx;
	const float dz = p_z - biome_cz;
	const float d = std::sqrt(dx * dx + dz * dz);
	return _biome_weight_from(n, d);
}

void VegScatter::add_exclusion_rect(float p_cx, float p_cz, float p_hx, float p_hz, float p_angle) {
	ExclusionRect r;
	r.cx = p_cx;
	r.cz = p_cz;
	r.hx = p_hx;
	r.hz = p_hz;
	r.cos_a = std::cos(p_angle);
	r.sin_a = std::sin(p_angle);
	exclusion_rects.push_back(r);
}

void VegScatter::add_exclusion_circle(float p_cx, float p_cz, float p_r) {
	ExclusionCircle c;
	c.cx = p_cx;
	c.cz = p_cz;
	c.r2 = p_r * p_r;
	exclusion_circles.push_back(c);
}

bool VegScatter::is_excluded(float p_x, float p_z) const {
	// A point on a bound is inside; every comparison with NaN is false.
	if (p_x < xmin || p_x > xmax || p_z < zmin || p_z > zmax) {
		return true;
	}
	for (const ExclusionRect &r : exclusion_rects) {
		const float dx = p_x - r.cx;
		const float dz = p_z - r.cz;
		const float u = r.cos_a * dx - r.sin_a * dz;
		const float v = r.sin_a * dx + r.cos_a * dz;
		if (r.hx > std::fabs(u) && r.hz > std::fabs(v)) {
			return true;
		}
	}
	for (const ExclusionCircle &c : exclusion_circles) {
		const float dx = p_x - c.cx;
		const float dz = p_z - c.cz;
		if (c.r2 > dx * dx + dz * dz) {
			return true;
		}
	}
	return false;
}

bool VegScatter::is_space_free(float p_x, float p_z, float p_r) const {
	return occupancy_grid.is_space_free(p_x, p_z, p_r);
}

void VegScatter::occupy(float p_x, float p_z, float p_r) {
	ERR_FAIL_COND_MSG(!occupancy_grid.occupy(p_x, p_z, p_r), "VegScatter: the occupancy grid is full.");
}

bool VegScatter::is_free(float p_x, float p_z) const {
	if (is_excluded(p_x, p_z)) {
		return false;
	}
	return is_space_free(p_x, p_z, 0.5f);
}

float VegScatter::noise(float p_x, float p_z, float p_scale, int32_t p_seed) const {
	return veg::scatter_noise(p_x, p_z, p_scale, p_seed);
}

PackedFloat32Array VegScatter::place(int32_t p_seed, int32_t p_count, float p_spacing, float p_clump_scale, float p_clump, float p_scale_min, float p_scale_max, int32_t p_biome) {
	PackedFloat32Array result;
	if (p_count <= 0) {
		return result;
	}
	ERR_FAIL_COND_V_MSG(p_count > INT32_MAX / ATTEMPTS_PER_PLANT, result, "VegScatter.place: count is too large (its attempt limit leaves the 32-bit range).");
	const float xspan = xmax - xmin;
	const float zspan = zmax - zmin;
	ERR_FAIL_COND_V_MSG(!std::isfinite(xspan) || !std::isfinite(zspan), result, "VegScatter.place: the scatter bounds are not finite.");
	ERR_FAIL_COND_V_MSG(!std::isfinite(p_spacing), result, "VegScatter.place: spacing is not finite.");
	ERR_FAIL_COND_V_MSG(!std::isfinite(p_scale_min) || !std::isfinite(p_scale_max), result, "VegScatter.place: the scale range is not finite.");

	veg::ScatterRng rng(p_seed, veg::ScatterRng::PLACE_MUL, veg::ScatterRng::PLACE_ADD);
	const ClumpTest clump_test(p_clump);
	const bool use_biome = p_biome >= 0;
	const bool use_clump = p_clump > 0.0f;

	PlacementWriter out(result, spot_hint(p_count));
	occupancy_grid.reserve_spots(spot_hint(p_count));
	const int32_t attempts = p_count * ATTEMPTS_PER_PLANT;

	// The coarse clump octave samples a lattice of (area / clump_scale)
	// cells: hash its points once when they are few against the attempts.
	veg::LatticeTable coarse_lattice{ uint32_t(p_seed) };
	if (use_clump) {
		const double sx0 = double(xmin) / double(p_clump_scale);
		const double sx1 = double(xmax) / double(p_clump_scale);
		const double sz0 = double(zmin) / double(p_clump_scale);
		const double sz1 = double(zmax) / double(p_clump_scale);
		coarse_lattice.cover(std::fmin(sx0, sx1), std::fmax(sx0, sx1), std::fmin(sz0, sz1), std::fmax(sz0, sz1), size_t(attempts / 8));
	}

	int32_t placed = 0;
	for (int32_t attempt = 0; attempt < attempts && placed < p_count; attempt++) {
		const float x = rng.draw() * xspan + xmin;
		const float z = rng.draw() * zspan + zmin;
		// The clump draw is taken in every attempt, also with the clump test
		// off, so the stream does not depend on the clump strength.
		const float u_clump = rng.draw();
		if (use_biome) {
			// Drawn after the clump draw, tested before the clump test.
			const float u_biome = rng.draw();
			float w = biome_weight(x, z);
			if (p_biome != 1) {
				w = 1.0f - w;
			}
			if (u_biome > w) {
				continue;
			}
		}
		if (use_clump) {
			// noise(x, z, clump_scale, seed), octave by octave.
			const float xs = x / p_clump_scale;
			const float zs = z / p_clump_scale;
			const float coarse = 0.7f * coarse_lattice.sample(veg::noise_axis(xs), veg::noise_axis(zs));
			const bool rejected = clump_test.rejects(u_clump, coarse, [&]() {
				return veg::value_noise(xs * 3.1f, zs * 3.1f, uint32_t(p_seed) + 17u);
			});
			if (rejected) {
				continue;
			}
		}
		if (accept_candidate(*this, x, z, p_spacing, p_scale_min, p_scale_max, rng, out)) {
			placed++;
		}
	}
	out.finish();
	return result;
}

PackedFloat32Array VegScatter::place_around(int32_t p_seed, float p_cx, float p_cz, float p_r, int32_t p_count, float p_spacing, float p_scale_min, float p_scale_max) {
	PackedFloat32Array result;
	if (p_count <= 0) {
		return result;
	}
	ERR_FAIL_COND_V_MSG(p_count > INT32_MAX / ATTEMPTS_PER_PLANT, result, "VegScatter.place_around: count is too large (its attempt limit leaves the 32-bit range).");
	ERR_FAIL_COND_V_MSG(!std::isfinite(p_cx) || !std::isfinite(p_cz) || !std::isfinite(p_r), result, "VegScatter.place_around: the centre and radius must be finite.");
	ERR_FAIL_COND_V_MSG(!std::isfinite(p_spacing), result, "VegScatter.place_around: spacing is not finite.");
	ERR_FAIL_COND_V_MSG(!std::isfinite(p_scale_min) || !std::isfinite(p_scale_max), result, "VegScatter.place_around: the scale range is not finite.");

	veg::ScatterRng rng(p_seed, veg::ScatterRng::AROUND_MUL, veg::ScatterRng::AROUND_ADD);
	PlacementWriter out(result, spot_hint(p_count));
	occupancy_grid.reserve_spots(spot_hint(p_count));
	const int32_t attempts = p_count * ATTEMPTS_PER_PLANT;
	int32_t placed = 0;
	for (int32_t attempt = 0; attempt < attempts && placed < p_count; attempt++) {
		const float a = rng.draw_angle();
		// sqrt spreads the radius uniformly over the disc's area; the factor
		// in [0.4, 1) then pulls candidates towards the centre.
		const float q = std::sqrt(rng.draw());
		const float d = (rng.draw() * 0.6f + 0.4f) * (q * p_r);
		const float x = std::cos(a) * d + p_cx;
		const float z = d * std::sin(a) + p_cz;
		if (accept_candidate(*this, x, z, p_spacing, p_scale_min, p_scale_max, rng, out)) {
			placed++;
		}
	}
	out.finish();
	return result;
}

Ref<Image> VegScatter::render_map(float p_x0, float p_z0, float p_x1, float p_z1, int32_t p_w, int32_t p_h, const PackedFloat32Array &p_shapes) const {
	ERR_FAIL_COND_V_MSG(p_w <= 0 || p_h <= 0, Ref<Image>(), "VegScatter.render_map: the image size must be positive.");
	ERR_FAIL_COND_V_MSG(p_w > MAX_MAP_SIDE || p_h > MAX_MAP_SIDE, Ref<Image>(), "VegScatter.render_map: the image is larger than 16384 x 16384.");
	ERR_FAIL_COND_V_MSG(!std::isfinite(p_x0) || !std::isfinite(p_z0) || !std::isfinite(p_x1) || !std::isfinite(p_z1), Ref<Image>(), "VegScatter.render_map: the world rectangle is not finite.");
	const float cw = (p_x1 - p_x0) / float(p_w);
	const float ch = (p_z1 - p_z0) / float(p_h);
	ERR_FAIL_COND_V_MSG(!std::isfinite(cw) || !std::isfinite(ch), Ref<Image>(), "VegScatter.render_map: the world rectangle is too large.");

	const size_t w = size_t(p_w);
	const size_t h = size_t(p_h);

	// Pixel centres and everything of the ground pass that depends on one
	// axis only, computed once per column and per row with the same
	// operations as per pixel.
	std::vector<float> xc(w), zc(h), dx2(w), dz2(h);
	std::vector<veg::NoiseAxis> x260(w), x60(w), x380(w), z260(h), z60(h), z380(h);
	for (size_t j = 0; j < w; j++) {
		const float x = (float(j) + 0.5f) * cw + p_x0;
		xc[j] = x;
		x260[j] = veg::noise_axis(x / 260.0f);
		x60[j] = veg::noise_axis(x / 60.0f);
		x380[j] = veg::noise_axis(x / 380.0f);
		const float d = x - biome_cx;
		dx2[j] = d * d;
	}
	for (size_t i = 0; i < h; i++) {
		const float z = (float(i) + 0.5f) * ch + p_z0;
		zc[i] = z;
		z260[i] = veg::noise_axis(z / 260.0f);
		z60[i] = veg::noise_axis(z / 60.0f);
		z380[i] = veg::noise_axis(z / 380.0f);
		const float d = z - biome_cz;
		dz2[i] = d * d;
	}

	PackedByteArray bytes;
	bytes.resize(int64_t(w * h * 3));
	uint8_t *px = bytes.ptrw();

	// Pass 1: ground colour from two octaves of noise, pulled towards the
	// biome colour by the biome weight. Far enough from the ring the weight
	// is exactly 0 whatever the noise, so it is not worked out there.
	const float far_d2 = biome_zero_distance_squared(r_in, r_out);
	// A row needs the ring's noise only when one of its pixels is nearer than
	// that: fl(dx2 + dz2) grows with dx2, so the row's smallest dx2 decides
	// (a NaN dx2, which is never >= far_d2, always asks for it).
	float min_dx2 = std::numeric_limits<float>::infinity();
	bool nan_dx2 = false;
	for (size_t j = 0; j < w; j++) {
		nan_dx2 = nan_dx2 || std::isnan(dx2[j]);
		min_dx2 = dx2[j] < min_dx2 ? dx2[j] : min_dx2;
	}
	// Per row: the noise and biome weight of every pixel first, then the
	// colours in a loop without branches, one channel plane each, and last
	// the planes interleaved into the RGB row. The AVX2 kernel does all three
	// for eight pixels at a time and leaves the rest of the row to these
	// loops.
	veg::NoiseGridRows coarse(x260.data(), w, 3u);
	veg::NoiseGridRows fine(x60.data(), w, 5u);
	veg::NoiseGridRows ring(x380.data(), w, 911u);
#if BRINDORF2_HAVE_AVX2_PATHS
	const bool avx2 = veg::use_avx2();
#endif
	std::vector<float> row_p(w), row_d(w);
	std::vector<uint8_t> plane_r(w), plane_g(w), plane_b(w);
	for (size_t i = 0; i < h; i++) {
		uint8_t *row = px + i * w * 3;
		coarse.prepare(z260[i]);
		fine.prepare(z60[i]);
		const bool near_ring = nan_dx2 || !(min_dx2 + dz2[i] >= far_d2);
		if (near_ring) {
			ring.prepare(z380[i]);
		}
		size_t j0 = 0;
#if BRINDORF2_HAVE_AVX2_PATHS
		if (avx2) {
			const veg::map::GroundRow in = { coarse.a(), coarse.b_minus_a(), z260[i].weight, fine.a(), fine.b_minus_a(), z60[i].weight,
				near_ring ? ring.a() : nullptr, ring.b_minus_a(), z380[i].weight, dx2.data(), dz2[i], far_d2, r_in, r_out };
			j0 = veg::map::ground_row(in, w, row);
		}
#endif
		float *rp = row_p.data();
		float *rd = row_d.data();
		for (size_t j = j0; j < w; j++) {
			const float p = coarse.sample(j, z260[i].weight);
			const float q = fine.sample(j, z60[i].weight);
			rp[j] = 0.6f * p + 0.4f * q;
			const float d2 = dx2[j] + dz2[i];
			float D = 0.0f;
			if (!(d2 >= far_d2)) {
				D = _biome_weight_from(ring.sample(j, z380[i].weight), std::sqrt(d2));
			}
			rd[j] = D;
		}
		uint8_t *pr = plane_r.data();
		uint8_t *pg = plane_g.data();
		uint8_t *pb = plane_b.data();
		for (size_t j = j0; j < w; j++) {
			veg::ground_colour_channels(rp[j], rd[j], pr[j], pg[j], pb[j]);
		}
		for (size_t j = j0; j < w; j++) {
			row[j * 3] = pr[j];
			row[j * 3 + 1] = pg[j];
			row[j * 3 + 2] = pb[j];
		}
	}

	const int64_t last_row = int64_t(p_h) - 1;
	const int64_t last_col = int64_t(p_w) - 1;

	// Pass 2: darker discs where plants stand; at least 0.6 pixel wide so
	// small plants still show. Overlapping discs darken a pixel once each.
	occupancy_grid.for_each_spot([&](const veg::OccupiedSpot &s) {
		const float small = 0.6f * cw;
		const float big = 0.45f * s.r;
		const float rr = small > big ? small : big;
		const float shade = veg::plant_shade(s.r);
		int64_t i0 = trunc_saturated((s.z - rr - p_z0) / ch);
		int64_t i1 = trunc_saturated((s.z + rr - p_z0) / ch);
		i0 = i0 < 0 ? 0 : i0;
		i1 = i1 > last_row ? last_row : i1;
		if (i0 > i1) {
			return;
		}
		int64_t j0 = trunc_saturated((s.x - rr - p_x0) / cw);
		int64_t j1 = trunc_saturated((s.x + rr - p_x0) / cw);
		j0 = j0 < 0 ? 0 : j0;
		j1 = j1 > last_col ? last_col : j1;
		if (j0 > j1) {
			return;
		}
		const float rr2 = rr * rr;
		for (int64_t i = i0; i <= i1; i++) {
			const float dz = zc[size_t(i)] - s.z;
			const float dz2s = dz * dz;
			uint8_t *row = px + size_t(i) * w * 3;
			for (int64_t j = j0; j <= j1; j++) {
				const float dx = xc[size_t(j)] - s.x;
				if (dx * dx + dz2s <= rr2) {
					veg::darken_pixel(row + size_t(j) * 3, shade);
				}
			}
		}
	});

	// Pass 3: the caller's flat-coloured rotated rectangles, 6 floats each
	// (x, z, hx, hz, angle, kind); a trailing partial group is ignored.
	const int64_t shape_count = p_shapes.size() / 6;
	// Only ask an array with elements for its data pointer.
	const float *sh = shape_count > 0 ? p_shapes.ptr() : nullptr;
	for (int64_t k = 0; k < shape_count; k++) {
		const float *s = sh + k * 6;
		const float x = s[0];
		const float z = s[1];
		const float hx = s[2];
		const float hz = s[3];
		const float angle = s[4];
		const float kind = s[5];
		// The kind truncates toward zero: [1, 2) is 1 and [2, 3) is 2.
		uint8_t colour[3] = { 150, 145, 138 };
		if (kind >= 1.0f && kind < 2.0f) {
			colour[0] = 128;
			colour[1] = 96;
			colour[2] = 66;
		} else if (kind >= 2.0f && kind < 3.0f) {
			colour[0] = 70;
			colour[1] = 66;
			colour[2] = 62;
		}
		const float rb = std::sqrt(hx * hx + hz * hz);
		int64_t i0 = trunc_saturated((z - rb - p_z0) / ch);
		int64_t i1 = trunc_saturated((z + rb - p_z0) / ch);
		i0 = i0 < 0 ? 0 : i0;
		i1 = i1 > last_row ? last_row : i1;
		if (i1 < i0) {
			continue;
		}
		int64_t j0 = trunc_saturated((x - rb - p_x0) / cw);
		int64_t j1 = trunc_saturated((x + rb - p_x0) / cw);
		j0 = j0 < 0 ? 0 : j0;
		j1 = j1 > last_col ? last_col : j1;
		if (j1 < j0) {
			continue;
		}
		const float ca = std::cos(angle);
		const float sa = std::sin(angle);
		// Half a pixel more on each side: a shape a pixel wide is never lost.
		const float lim_u = 0.5f * cw + hx;
		const float lim_v = 0.5f * ch + hz;
		for (int64_t i = i0; i <= i1; i++) {
			const float dz = zc[size_t(i)] - z;
			uint8_t *row = px + size_t(i) * w * 3;
			for (int64_t j = j0; j <= j1; j++) {
				const float dx = xc[size_t(j)] - x;
				if (std::fabs(dx * ca - dz * sa) <= lim_u && std::fabs(dx * sa + dz * ca) <= lim_v) {
					uint8_t *o = row + size_t(j) * 3;
					o[0] = colour[0];
					o[1] = colour[1];
					o[2] = colour[2];
				}
			}
		}
	}

	return Image::create_from_data(p_w, p_h, false, Image::FORMAT_RGB8, bytes);
}

} // namespace godot
