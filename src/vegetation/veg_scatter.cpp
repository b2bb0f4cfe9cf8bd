#include "vegetation/veg_scatter.h"

#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/defs.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "vegetation/ground_colour.hpp"
#include "vegetation/lattice_table.hpp"
#include "vegetation/map_row.hpp"
#include "vegetation/map_noise.hpp"
#include "vegetation/scatter_random.hpp"
#include "vegetation/simd_dispatch.hpp"


namespace godot {

namespace {

// Attempts per wanted plant before a placement call gives up.
constexpr int32_t ATTEMPTS_PER_PLANT = 30;

// The clump test's level: the noise must pass 0.55 * clump, and the cover
// grows from there over max(0.05, 1 - level).
constexpr float CLUMP_LEVEL = 0.55f;
constexpr float CLUMP_MIN_SPREAD = 0.05f;

// How far the ring's noise moves its boundary, in widths.
constexpr double BIOME_EDGE_REACH = 0.5 * double(veg::BIOME_EDGE_NOISE);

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
// the noise moves the boundary by at most BIOME_EDGE_REACH |w|. The margins cover the
// rounding of the weight's float arithmetic many times over. NaN, which no
// distance reaches, when the ring's radii are not finite: then even an
// infinite distance gives a NaN weight, not 0.
float biome_zero_distance_squared(float p_r_in, float p_r_out) {
	const double r_in = p_r_in;
	const double r_out = p_r_out;
	const double w = double(p_r_out - p_r_in);
	if (!std::isfinite(r_in) || !std::isfinite(r_out) || !std::isfinite(w)) {
		return std::numeric_limits<float>::quiet_NaN();
	}
	const double margin = 1e-4 * (std::fabs(r_in) + std::fabs(r_out) + std::fabs(w)) + 1e-2;
	const double reach = r_in + (w < 1.0 ? 1.0 : w) + BIOME_EDGE_REACH * std::fabs(w) + margin;
	if (reach <= 0.0) {
		return 0.0f;
	}
	// Asking for 1e-4 more than the reach also covers the rounding of the
	// distance itself.
	const double d = reach / (1.0 - 1e-4);
	const float d2 = float(d * d);
	return std::nextafter(d2, std::numeric_limits<float>::infinity());
}

// Squared distance from the biome ring's centre within which the biome weight
// is exactly 1 for any noise value: there t <= 0 for certain, with the same
// margins as biome_zero_distance_squared. -1 (never) when there is no such
// disc or the ring's radii are not finite.
float biome_one_distance_squared(float p_r_in, float p_r_out) {
	const double r_in = p_r_in;
	const double r_out = p_r_out;
	const double w = double(p_r_out - p_r_in);
	if (!std::isfinite(r_in) || !std::isfinite(r_out) || !std::isfinite(w)) {
		return -1.0f;
	}
	const double margin = 1e-4 * (std::fabs(r_in) + std::fabs(r_out) + std::fabs(w)) + 1e-2;
	const double reach = r_in - BIOME_EDGE_REACH * std::fabs(w) - margin;
	if (reach <= 0.0) {
		return -1.0f;
	}
	// 1e-4 less than the reach also covers the rounding of the distance.
	const double d = reach * (1.0 - 1e-4);
	const float d2 = float(d * d);
	return std::nextafter(d2, 0.0f);
}

// The biome test of a placement attempt without working out the weight
// where it is exactly 0 or 1 whatever the noise: far outside the ring and
// well inside it. Elsewhere the ring noise comes from a table of its lattice.
class BiomeTest {
	const VegScatter &scatter;
	float cx;
	float cz;
	float zero_d2; // the weight is 0 from here out
	float one_d2; // and 1 up to here
	bool inverted; // the test uses 1 - weight
	veg::LatticeTable ring_lattice{ veg::BIOME_NOISE_SEED };

public:
	BiomeTest(const VegScatter &p_scatter, float p_cx, float p_cz, float p_r_in, float p_r_out, int32_t p_biome, float p_xmin, float p_xmax, float p_zmin, float p_zmax, size_t p_max_points) :
			scatter(p_scatter), cx(p_cx), cz(p_cz), inverted(p_biome != 1) {
		zero_d2 = biome_zero_distance_squared(p_r_in, p_r_out);
		one_d2 = biome_one_distance_squared(p_r_in, p_r_out);
		const double scale = veg::BIOME_NOISE_SCALE;
		const double sx0 = double(p_xmin) / scale;
		const double sx1 = double(p_xmax) / scale;
		const double sz0 = double(p_zmin) / scale;
		const double sz1 = double(p_zmax) / scale;
		ring_lattice.cover(std::fmin(sx0, sx1), std::fmax(sx0, sx1), std::fmin(sz0, sz1), std::fmax(sz0, sz1), p_max_points);
	}

	// Whether the biome draw p_u rejects the candidate: u > weight (or
	// 1 - weight), as biome_weight gives it.
	bool rejects(float p_x, float p_z, float p_u) const {
		const float dx = p_x - cx;
		const float dz = p_z - cz;
		const float d2 = dx * dx + dz * dz;
		float w;
		if (d2 >= zero_d2) {
			w = 0.0f;
		} else if (d2 <= one_d2) {
			w = 1.0f;
		} else {
			const float n = ring_lattice.sample(veg::noise_axis(p_x / veg::BIOME_NOISE_SCALE), veg::noise_axis(p_z / veg::BIOME_NOISE_SCALE));
			w = scatter.biome_weight_from(n, std::sqrt(d2));
		}
		if (inverted) {
			w = 1.0f - w;
		}
		return p_u > w;
	}
};

// The tail both placement loops share: the exclusion and spacing tests, then the accepted plant's
// grid spot and its angle and scale draws, in this order (angle and scale are drawn only for an
// accepted plant). Returns whether the candidate was accepted.
_FORCE_INLINE_ bool accept_candidate(VegScatter &r_scatter, float p_x, float p_z, float p_spacing, float p_scale_min, float p_scale_max, veg::ScatterRng &r_rng, PlacementWriter &r_out) {
	if (r_scatter.is_excluded_in_place(p_x, p_z) || !r_scatter.is_space_free(p_x, p_z, p_spacing)) {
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

public:
	explicit ClumpTest(float p_clump) {
		l = CLUMP_LEVEL * p_clump;
		const float one_minus_l = 1.0f - l;
		den = one_minus_l < CLUMP_MIN_SPREAD ? CLUMP_MIN_SPREAD : one_minus_l;
		const double inv = 1.0 / double(den);
		inv_up = std::nextafter(float(inv * (1.0 + 1.0 / 2097152.0)), std::numeric_limits<float>::infinity());
		inv_down = std::nextafter(float(inv * (1.0 - 1.0 / 2097152.0)), 0.0f);
	}

	// Where u > t^2 for every noise value from p_noise on. For a numerator
	// a = noise - l >= 0 the products with inv_up and inv_down bound
	// fl(a / den) from both sides; for a < 0 all three clamp to 0.
	template <class F>
	BRINDORF2_WIDE veg::MaskOf<F> surely_rejects(F p_u, F p_noise) const {
		const F up = veg::clamp01((p_noise - F::splat(l)) * F::splat(inv_up));
		return veg::cmp_gt(p_u, up * up);
	}
	// Where u <= t^2 for every noise value up to p_noise, unless
	// surely_rejects says otherwise for that value.
	template <class F>
	BRINDORF2_WIDE veg::MaskOf<F> surely_passes(F p_u, F p_noise) const {
		const F down = veg::clamp01((p_noise - F::splat(l)) * F::splat(inv_down));
		return veg::cmp_le(p_u, down * down);
	}

	// -1: u > t^2 for every noise value from p_noise; 1: u <= t^2 for every
	// such value; 0: undecided.
	int bound(float p_u, float p_noise) const {
		if (veg::mask_bits(surely_rejects(veg::F1{ p_u }, veg::F1{ p_noise }))) {
			return -1;
		}
		if (veg::mask_bits(surely_passes(veg::F1{ p_u }, veg::F1{ p_noise }))) {
			return 1;
		}
		return 0;
	}
	bool rejects_exactly(float p_u, float p_noise) const {
		const float t = veg::clamp01(veg::F1{ (p_noise - l) / den }).v;
		return p_u > t * t; // false for NaN noise (clump_scale 0)
	}
	// Rejection by the clump noise q * 0.3 + p_coarse, where p_coarse is
	// 0.7 * p and p_fine() works out q.
	template <typename Fn>
	bool rejects(float p_u, float p_coarse, Fn &&p_fine) const {
		// The highest noise q can give; a draw above it rejects.
		if (bound(p_u, veg::SCATTER_FINE_SHARE + p_coarse) < 0) {
			return true;
		}
		// The lowest; a draw below it passes.
		if (bound(p_u, p_coarse) > 0) {
			return false;
		}
		return fine_rejects(p_u, p_coarse, p_fine());
	}
	// The end of rejects once q = p_fine is known.
	bool fine_rejects(float p_u, float p_coarse, float p_fine) const {
		const float noise = p_fine * veg::SCATTER_FINE_SHARE + p_coarse;
		const int verdict = bound(p_u, noise);
		if (verdict != 0) {
			return verdict < 0;
		}
		return rejects_exactly(p_u, noise);
	}
};

// Attempts of one batch of the vector path.
constexpr int PLACE_BATCH = 8;

// Eight attempts drawn one after the other from one stream as if none of them
// were accepted (a rejected attempt takes the same draws whatever happens),
// with their clump test worked out as far as the coarse octave decides it.
struct PlaceBatch {
	float x[PLACE_BATCH];
	float z[PLACE_BATCH];
	float u_clump[PLACE_BATCH];
	float u_biome[PLACE_BATCH];
	float xs[PLACE_BATCH]; // x / clump_scale
	float zs[PLACE_BATCH];
	float coarse[PLACE_BATCH]; // 0.7 * the coarse octave
	float fine[PLACE_BATCH]; // the fine octave, where fine_known says
	veg::ScatterRng after[PLACE_BATCH]; // the stream after each attempt's draws
	uint32_t live = 0; // attempts the coarse octave does not reject
	uint32_t open = 0; // of those, the ones it does not pass either
	uint32_t fine_known = 0;
};

struct PlaceBatchParams {
	float xspan;
	float xmin;
	float zspan;
	float zmin;
	float clump_scale;
	bool biome;
	const veg::LatticeTable *coarse;
	const veg::LatticeTable *fine; // may be empty
	const ClumpTest *clump;
};

#if BRINDORF2_HAVE_AVX2_PATHS
// Fills r_batch from a copy of p_rng, eight lanes doing exactly what the
// scalar attempt does up to the coarse clump verdict. Returns false, with
// nothing decided, when a lane leaves the regular case (a lattice coordinate
// of 2^23 or more, or a cell outside the table); the caller then takes one
// attempt the scalar way.
BRINDORF2_TARGET_AVX2 bool fill_place_batch_avx2(const veg::ScatterRng &p_rng, const PlaceBatchParams &p, PlaceBatch &r_batch) {
	using veg::F8;
	using veg::I8;
	using veg::M8;
	veg::ScatterRng rng = p_rng;
	float dx[PLACE_BATCH];
	float dz[PLACE_BATCH];
	for (int k = 0; k < PLACE_BATCH; k++) {
		dx[k] = rng.draw();
		dz[k] = rng.draw();
		r_batch.u_clump[k] = rng.draw();
		if (p.biome) {
			r_batch.u_biome[k] = rng.draw();
		}
		r_batch.after[k] = rng;
	}
	const F8 x = F8::load(dx) * F8::splat(p.xspan) + F8::splat(p.xmin);
	const F8 z = F8::load(dz) * F8::splat(p.zspan) + F8::splat(p.zmin);
	store(r_batch.x, x);
	store(r_batch.z, z);
	const F8 xs = x / F8::splat(p.clump_scale);
	const F8 zs = z / F8::splat(p.clump_scale);
	store(r_batch.xs, xs);
	store(r_batch.zs, zs);
	// noise_axis on both axes: |v| < 2^23 in every lane (NaN fails too), and
	// every cell inside the table.
	if (mask_bits(veg::noise_small(xs) & veg::noise_small(zs)) != 0xFF) {
		return false;
	}
	const veg::Axis<F8> ax = veg::noise_axis(xs);
	const veg::Axis<F8> az = veg::noise_axis(zs);
	I8 offset;
	const M8 in_table = veg::table_cells(*p.coarse, ax, az, offset);
	if (mask_bits(in_table) != 0xFF) {
		return false;
	}
	const F8 coarse = F8::splat(veg::SCATTER_COARSE_SHARE) * veg::table_sample(*p.coarse, offset, in_table, ax, az);
	store(r_batch.coarse, coarse);
	// ClumpTest::rejects up to the fine octave: bound(u, 0.3 + coarse) < 0
	// rejects; bound(u, coarse) > 0 passes.
	const ClumpTest &c = *p.clump;
	const F8 u = F8::load(r_batch.u_clump);
	const M8 rejected = c.surely_rejects(u, F8::splat(veg::SCATTER_FINE_SHARE) + coarse);
	const M8 passed = veg::and_not(c.surely_passes(u, coarse), c.surely_rejects(u, coarse));
	r_batch.live = uint32_t(~mask_bits(rejected)) & 0xFFu;
	r_batch.open = r_batch.live & ~uint32_t(mask_bits(passed));
	r_batch.fine_known = 0;
	// With the biome test on, most open lanes fail it, which the lane pass
	// tests before the fine octave: it is left to the scalar code then.
	if (r_batch.open == 0 || p.fine->empty() || p.biome) {
		return true;
	}
	// The fine octave of the open lanes from its table; lanes outside the
	// regular case are left to the scalar code, and lanes not open load
	// nothing.
	const F8 gx = xs * F8::splat(veg::SCATTER_FINE_FREQUENCY);
	const F8 gz = zs * F8::splat(veg::SCATTER_FINE_FREQUENCY);
	const veg::Axis<F8> gax = veg::noise_axis(gx);
	const veg::Axis<F8> gaz = veg::noise_axis(gz);
	I8 g_offset;
	const M8 g_in_table = veg::table_cells(*p.fine, gax, gaz, g_offset);
	const M8 take = veg::and_not(veg::noise_small(gx) & veg::noise_small(gz) & g_in_table, rejected | passed);
	const int take_bits = mask_bits(take);
	if (take_bits == 0) {
		return true;
	}
	store(r_batch.fine, veg::table_sample(*p.fine, g_offset, take, gax, gaz));
	r_batch.fine_known = uint32_t(take_bits);
	return true;
}
#endif

#if BRINDORF2_HAVE_AVX2_PATHS
// The ground map's row kernel on eight pixels at a time.
BRINDORF2_TARGET_AVX2 size_t ground_row_avx2(const veg::map::GroundRow &p_in, size_t p_width, uint8_t *r_rgb) {
	return veg::map::ground_row<veg::F8>(p_in, p_width, r_rgb);
}
#endif

// Plants the result should make room for ahead of a placement call; only a hint.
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
	return veg::biome_weight_from(veg::F1{ p_n }, veg::F1{ p_d }, r_in, r_out).v;
}

float VegScatter::biome_weight(float p_x, float p_z) const {
	const float n = veg::value_noise(p_x / veg::BIOME_NOISE_SCALE, p_z / veg::BIOME_NOISE_SCALE, veg::BIOME_NOISE_SEED);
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
	// Tiles clear so far may not be any more.
	shape_tiles_stale = true;
}

void VegScatter::add_exclusion_circle(float p_cx, float p_cz, float p_r) {
	ExclusionCircle c;
	c.cx = p_cx;
	c.cz = p_cz;
	c.r2 = p_r * p_r;
	exclusion_circles.push_back(c);
	shape_tiles_stale = true;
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

void VegScatter::_prepare_shape_tiles() {
	const int32_t ci0 = veg::OccupancyGrid::cell_index(xmin);
	const int32_t ci1 = veg::OccupancyGrid::cell_index(xmax);
	const int32_t cj0 = veg::OccupancyGrid::cell_index(zmin);
	const int32_t cj1 = veg::OccupancyGrid::cell_index(zmax);
	// Cell index INT32_MIN also stands for out of range and NaN.
	if (!(xmin <= xmax) || !(zmin <= zmax) || ci0 == INT32_MIN || ci1 == INT32_MIN || cj0 == INT32_MIN || cj1 == INT32_MIN) {
		shape_tiles.clear();
		shape_rows = 0;
		shape_cols = 0;
		return;
	}
	using Grid = veg::OccupancyGrid;
	const int32_t ti0 = Grid::tile_of_cell(ci0);
	const int32_t tj0 = Grid::tile_of_cell(cj0);
	const uint64_t rows = uint64_t(int64_t(Grid::tile_of_cell(ci1)) - ti0 + 1);
	const uint64_t cols = uint64_t(int64_t(Grid::tile_of_cell(cj1)) - tj0 + 1);
	if (!shape_tiles_stale && ti0 == shape_ti0 && tj0 == shape_tj0 && rows == shape_rows && cols == shape_cols) {
		return;
	}
	// A byte per tile, and a pass over them per drawing: beyond 4 MiB of
	// them the map is not kept.
	if (rows * cols > (uint64_t(1) << 22)) {
		shape_tiles.clear();
		shape_rows = 0;
		shape_cols = 0;
		return;
	}
	shape_ti0 = ti0;
	shape_tj0 = tj0;
	shape_rows = uint32_t(rows);
	shape_cols = uint32_t(cols);
	shape_tiles.assign(size_t(rows * cols), uint8_t(1));
	shape_tiles_stale = false;
	for (const ExclusionRect &r : exclusion_rects) {
		_mark_shape_tiles(double(r.cx), double(r.cz), std::sqrt(double(r.hx) * double(r.hx) + double(r.hz) * double(r.hz)));
	}
	for (const ExclusionCircle &c : exclusion_circles) {
		_mark_shape_tiles(double(c.cx), double(c.cz), std::sqrt(double(c.r2)));
	}
}

void VegScatter::_mark_shape_tiles(double p_cx, double p_cz, double p_reach) {
	// A shape whose centre is farther from a tile's centre than its own reach
	// (half diagonal or radius) plus the tile's half diagonal, with a relative
	// margin far beyond the float rounding of is_excluded's arithmetic, cannot
	// hold any of the tile's points; the nearer tiles are marked. Non-finite
	// values mark every tile.
	using Grid = veg::OccupancyGrid;
	const double limit = (p_reach + Grid::TILE_HALF_DIAGONAL) * 1.001 + 1e-3;
	const bool finite = std::isfinite(limit) && std::isfinite(p_cx) && std::isfinite(p_cz);
	int64_t i0 = 0;
	int64_t i1 = int64_t(shape_rows) - 1;
	int64_t j0 = 0;
	int64_t j1 = int64_t(shape_cols) - 1;
	if (finite) {
		// The tiles of the square around the centre, within the map.
		const double lo_i = std::floor((p_cx - limit) / Grid::TILE_SIZE) - double(shape_ti0);
		const double hi_i = std::floor((p_cx + limit) / Grid::TILE_SIZE) - double(shape_ti0);
		const double lo_j = std::floor((p_cz - limit) / Grid::TILE_SIZE) - double(shape_tj0);
		const double hi_j = std::floor((p_cz + limit) / Grid::TILE_SIZE) - double(shape_tj0);
		if (hi_i < 0.0 || lo_i > double(i1) || hi_j < 0.0 || lo_j > double(j1)) {
			// Out of the map's reach (far away): no tile to mark, and the
			// bounds below would not fit an integer.
			return;
		}
		i0 = lo_i > double(i0) ? int64_t(lo_i) : i0;
		i1 = hi_i < double(i1) ? int64_t(hi_i) : i1;
		j0 = lo_j > double(j0) ? int64_t(lo_j) : j0;
		j1 = hi_j < double(j1) ? int64_t(hi_j) : j1;
	}
	const double limit2 = limit * limit;
	for (int64_t i = i0; i <= i1; i++) {
		const double dx = Grid::tile_centre(int64_t(shape_ti0) + i) - p_cx;
		for (int64_t j = j0; j <= j1; j++) {
			const double dz = Grid::tile_centre(int64_t(shape_tj0) + j) - p_cz;
			if (!finite || !(dx * dx + dz * dz > limit2)) {
				shape_tiles[size_t(i) * shape_cols + size_t(j)] = 2;
			}
		}
	}
}

bool VegScatter::is_excluded_in_place(float p_x, float p_z) {
	if (p_x < xmin || p_x > xmax || p_z < zmin || p_z > zmax) {
		return true;
	}
	using Grid = veg::OccupancyGrid;
	const uint32_t di = uint32_t(Grid::tile_of_cell(Grid::cell_index(p_x))) - uint32_t(shape_ti0);
	const uint32_t dj = uint32_t(Grid::tile_of_cell(Grid::cell_index(p_z))) - uint32_t(shape_tj0);
	if (di < shape_rows && dj < shape_cols) {
		if (shape_tiles[size_t(di) * shape_cols + dj] == 1) {
			return false;
		}
	}
	return is_excluded(p_x, p_z);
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
	occupancy_grid.reserve(spot_hint(p_count));
	_prepare_shape_tiles();
	const int32_t attempts = p_count * ATTEMPTS_PER_PLANT;

	// The coarse clump octave samples a lattice of (area / clump_scale)
	// cells: hash its points once when they are few against the attempts.
	// The fine octave's lattice is denser; it is only needed when the coarse
	// one leaves the test open, but then often enough.
	veg::LatticeTable coarse_lattice{ uint32_t(p_seed) };
	veg::LatticeTable fine_lattice{ uint32_t(p_seed) + veg::SCATTER_FINE_SEED_OFFSET };
	if (use_clump) {
		const double sx0 = double(xmin) / double(p_clump_scale);
		const double sx1 = double(xmax) / double(p_clump_scale);
		const double sz0 = double(zmin) / double(p_clump_scale);
		const double sz1 = double(zmax) / double(p_clump_scale);
		coarse_lattice.cover(std::fmin(sx0, sx1), std::fmax(sx0, sx1), std::fmin(sz0, sz1), std::fmax(sz0, sz1), size_t(attempts / 8));
		const double f = veg::SCATTER_FINE_FREQUENCY;
		fine_lattice.cover(std::fmin(sx0, sx1) * f, std::fmax(sx0, sx1) * f, std::fmin(sz0, sz1) * f, std::fmax(sz0, sz1) * f, size_t(attempts / 8));
	}

	// The biome weight as biome_weight gives it (only its verdict is used).
	const BiomeTest biome_test(*this, biome_cx, biome_cz, r_in, r_out, p_biome, xmin, xmax, zmin, zmax, use_biome ? size_t(attempts / 8) : 0);

#if BRINDORF2_HAVE_AVX2_PATHS
	// The vector path takes eight attempts at a time (see PlaceBatch); the
	// attempts it leaves to the scalar code are taken one by one below.
	// The vector path gathers its corners from the same tables (the fine one
	// only when the biome test is off).
	const PlaceBatchParams batch_params{ xspan, xmin, zspan, zmin, p_clump_scale, use_biome, &coarse_lattice, &fine_lattice, &clump_test };
	PlaceBatch batch;
	const bool batched = use_clump && veg::use_avx2() && !coarse_lattice.empty();
#endif

	int32_t placed = 0;
	int32_t attempt = 0;
	while (attempt < attempts && placed < p_count) {
#if BRINDORF2_HAVE_AVX2_PATHS
		if (batched && attempts - attempt >= PLACE_BATCH && fill_place_batch_avx2(rng, batch_params, batch)) {
			// The attempts the coarse octave leaves, in order, as the scalar
			// code finishes them. The first accepted one ends the batch: the
			// attempts after it were drawn from a stream that has moved on.
			int32_t used = PLACE_BATCH;
			veg::ScatterRng next_rng = batch.after[PLACE_BATCH - 1];
			for (uint32_t live = batch.live; live != 0; live &= live - 1u) {
				const int k = veg::lowest_bit(live);
				// The biome test comes first in the scalar code; both are
				// pure, so testing it after the coarse octave decides alike.
				if (use_biome && biome_test.rejects(batch.x[k], batch.z[k], batch.u_biome[k])) {
					continue;
				}
				if ((batch.open >> k) & 1u) {
					const float fine = ((batch.fine_known >> k) & 1u) ? batch.fine[k] : fine_lattice.sample(veg::noise_axis(batch.xs[k] * veg::SCATTER_FINE_FREQUENCY), veg::noise_axis(batch.zs[k] * veg::SCATTER_FINE_FREQUENCY));
					if (clump_test.fine_rejects(batch.u_clump[k], batch.coarse[k], fine)) {
						continue;
					}
				}
				veg::ScatterRng accept_rng = batch.after[k];
				if (accept_candidate(*this, batch.x[k], batch.z[k], p_spacing, p_scale_min, p_scale_max, accept_rng, out)) {
					placed++;
					next_rng = accept_rng;
					used = k + 1;
					break;
				}
			}
			rng = next_rng;
			attempt += used;
			continue;
		}
#endif
		attempt++;
		const float x = rng.draw() * xspan + xmin;
		const float z = rng.draw() * zspan + zmin;
		// The clump draw is taken in every attempt, also with the clump test
		// off, so the stream does not depend on the clump strength.
		const float u_clump = rng.draw();
		if (use_biome) {
			// Drawn after the clump draw, tested before the clump test.
			const float u_biome = rng.draw();
			if (biome_test.rejects(x, z, u_biome)) {
				continue;
			}
		}
		if (use_clump) {
			// noise(x, z, clump_scale, seed), octave by octave.
			const float xs = x / p_clump_scale;
			const float zs = z / p_clump_scale;
			const float coarse = veg::SCATTER_COARSE_SHARE * coarse_lattice.sample(veg::noise_axis(xs), veg::noise_axis(zs));
			const bool rejected = clump_test.rejects(u_clump, coarse, [&]() {
				return fine_lattice.sample(veg::noise_axis(xs * veg::SCATTER_FINE_FREQUENCY), veg::noise_axis(zs * veg::SCATTER_FINE_FREQUENCY));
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
	occupancy_grid.trim();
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
	_prepare_shape_tiles();
	PlacementWriter out(result, spot_hint(p_count));
	occupancy_grid.reserve(spot_hint(p_count));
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
	occupancy_grid.trim();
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
	std::vector<veg::NoiseAxis> x_coarse(w), x_fine(w), x_ring(w), z_coarse(h), z_fine(h), z_ring(h);
	for (size_t j = 0; j < w; j++) {
		const float x = (float(j) + 0.5f) * cw + p_x0;
		xc[j] = x;
		x_coarse[j] = veg::noise_axis(x / veg::GROUND_COARSE_SCALE);
		x_fine[j] = veg::noise_axis(x / veg::GROUND_FINE_SCALE);
		x_ring[j] = veg::noise_axis(x / veg::BIOME_NOISE_SCALE);
		const float d = x - biome_cx;
		dx2[j] = d * d;
	}
	for (size_t i = 0; i < h; i++) {
		const float z = (float(i) + 0.5f) * ch + p_z0;
		zc[i] = z;
		z_coarse[i] = veg::noise_axis(z / veg::GROUND_COARSE_SCALE);
		z_fine[i] = veg::noise_axis(z / veg::GROUND_FINE_SCALE);
		z_ring[i] = veg::noise_axis(z / veg::BIOME_NOISE_SCALE);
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
	// the planes interleaved into the RGB row. The vector widths do all
	// three a vector of pixels at a time and leave the rest of the row to
	// these loops.
	veg::NoiseGridRows coarse(x_coarse.data(), w, veg::GROUND_COARSE_SEED);
	veg::NoiseGridRows fine(x_fine.data(), w, veg::GROUND_FINE_SEED);
	veg::NoiseGridRows ring(x_ring.data(), w, veg::BIOME_NOISE_SEED);
	const veg::Width width = veg::widest();
	std::vector<float> row_p(w), row_d(w);
	std::vector<uint8_t> plane_r(w), plane_g(w), plane_b(w);
	for (size_t i = 0; i < h; i++) {
		uint8_t *row = px + i * w * 3;
		coarse.prepare(z_coarse[i]);
		fine.prepare(z_fine[i]);
		const bool near_ring = nan_dx2 || !(min_dx2 + dz2[i] >= far_d2);
		if (near_ring) {
			ring.prepare(z_ring[i]);
		}
		const veg::map::GroundRow in = { coarse.a(), coarse.b_minus_a(), z_coarse[i].weight, fine.a(), fine.b_minus_a(), z_fine[i].weight,
			near_ring ? ring.a() : nullptr, ring.b_minus_a(), z_ring[i].weight, dx2.data(), dz2[i], far_d2, r_in, r_out };
		size_t j0 = 0;
#if BRINDORF2_HAVE_AVX2_PATHS
		if (width == veg::Width::AVX2) {
			j0 = ground_row_avx2(in, w, row);
		}
#endif
#if BRINDORF2_HAVE_SSE2_PATHS
		if (width == veg::Width::SSE2) {
			j0 = veg::map::ground_row<veg::F4>(in, w, row);
		}
#endif
		float *rp = row_p.data();
		float *rd = row_d.data();
		for (size_t j = j0; j < w; j++) {
			veg::F1 noise, biome;
			veg::map::noise_and_biome(in, j, noise, biome);
			rp[j] = noise.v;
			rd[j] = biome.v;
		}
		uint8_t *pr = plane_r.data();
		uint8_t *pg = plane_g.data();
		uint8_t *pb = plane_b.data();
		for (size_t j = j0; j < w; j++) {
			veg::I1 r, g, b;
			veg::ground_colour(veg::F1{ rp[j] }, veg::F1{ rd[j] }, r, g, b);
			pr[j] = uint8_t(r.v);
			pg[j] = uint8_t(g.v);
			pb[j] = uint8_t(b.v);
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
