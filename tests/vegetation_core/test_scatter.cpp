// VegScatter as scripts and the other vegetation classes use it: its bound
// API, bounds and exclusions, the biome ring, the spacing grid, placement,
// determinism, and how bad input is refused.

#include "host_env.hpp"

#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <host/engine_class_db.hpp>
#include <host/error_channel.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "vegetation/scatter_random.hpp"
#include "vegetation/simd_dispatch.hpp"
#include "vegetation/veg_scatter.h"

using namespace godot;
using testenv::bits;

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

// Expected draws are integers k below 2^24 divided by 2^24; the quotient is exact in a float, so
// bit comparisons hold.
float k24(uint32_t p_k) {
	return float(p_k) / 16777216.0f;
}

// The first draws of place's stream for seed 0 (see the primitives' tests).
const uint32_t PLACE_SEED0[] = { 6742958, 2764755, 2728472, 12370028, 13024674, 4225098 };

// Creating the object through ClassDB gives the same instance a script would get, held by the Ref.
Ref<VegScatter> make_scatter() {
	Ref<VegScatter> s = ClassDB::instantiate("VegScatter");
	return s;
}

// Copies the packed array into a std::vector so that == and bit-wise loops can compare it with the
// reference results.
std::vector<float> to_vector(const PackedFloat32Array &p_a) {
	return std::vector<float>(p_a.ptr(), p_a.ptr() + p_a.size());
}

// Compares bit patterns rather than values, so -0 and +0 differ, and a NaN matches a NaN of the
// same bits.
bool same_bits(const PackedFloat32Array &p_a, const PackedFloat32Array &p_b) {
	if (p_a.size() != p_b.size()) {
		return false;
	}
	for (int64_t i = 0; i < p_a.size(); i++) {
		if (bits(p_a[i]) != bits(p_b[i])) {
			return false;
		}
	}
	return true;
}

// A scatter with some of everything, as a level script would set it up.
void configure_forest(VegScatter &s) {
	// set_area(600) makes the square [-600, 600] on both axes; the rects include a negative angle
	// and the circles lie at opposite corners, so exclusions show up in every quarter.
	s.set_area(600.0f);
	s.set_biome(150.0f, -100.0f, 120.0f, 320.0f);
	s.add_exclusion_rect(0.0f, 0.0f, 60.0f, 12.0f, 0.4f);
	s.add_exclusion_rect(-300.0f, 250.0f, 30.0f, 80.0f, -1.1f);
	s.add_exclusion_circle(200.0f, 200.0f, 45.0f);
	s.add_exclusion_circle(-250.0f, -250.0f, 70.0f);
}

} // namespace

// Methods must be bound in exactly this order, with these argument names, constness and defaults;
// later checks find place at index 8 and render_map at index 11.
TEST(VegScatterApi, BoundInRegistrationOrderWithNamesDefaultsAndConstness) {
	const host::ClassRecord *rec = host::EngineClassDB::find("VegScatter");
	ASSERT_NE(rec, nullptr);
	EXPECT_EQ(rec->parent, StringName("RefCounted"));
	struct Expected {
		const char *name;
		std::vector<std::string> args;
		bool is_const;
	};
	const std::vector<Expected> expected = {
		{ "set_area", { "half" }, false },
		{ "set_bounds", { "xmin", "xmax", "zmin", "zmax" }, false },
		{ "set_biome", { "cx", "cz", "r_in", "r_out" }, false },
		{ "biome_weight", { "x", "z" }, true },
		{ "add_exclusion_rect", { "cx", "cz", "hx", "hz", "angle" }, false },
		{ "add_exclusion_circle", { "cx", "cz", "r" }, false },
		{ "is_free", { "x", "z" }, true },
		{ "is_excluded", { "x", "z" }, true },
		{ "place", { "seed", "count", "spacing", "clump_scale", "clump", "scale_min", "scale_max", "biome" }, false },
		{ "place_around", { "seed", "cx", "cz", "r", "count", "spacing", "scale_min", "scale_max" }, false },
		{ "noise", { "x", "z", "scale", "seed" }, true },
		{ "render_map", { "x0", "z0", "x1", "z1", "w", "h", "shapes" }, true },
	};
	// The exact count means that adding or removing a binding also requires updating this list.
	ASSERT_EQ(rec->methods.size(), expected.size());
	for (size_t i = 0; i < expected.size(); i++) {
		MethodBind *m = rec->methods[i];
		EXPECT_EQ(m->get_name(), StringName(expected[i].name)) << i;
		ASSERT_EQ(m->get_argument_names().size(), expected[i].args.size()) << expected[i].name;
		for (size_t a = 0; a < expected[i].args.size(); a++) {
			EXPECT_EQ(m->get_argument_names()[a], StringName(expected[i].args[a].c_str())) << expected[i].name;
		}
		EXPECT_EQ(m->is_const(), expected[i].is_const) << expected[i].name;
		EXPECT_FALSE(m->is_static()) << expected[i].name;
		// The only default argument: place's biome = -1.
		if (std::string(expected[i].name) == "place") {
			ASSERT_EQ(m->get_default_arguments().size(), 1u);
			EXPECT_EQ((int64_t)m->get_default_arguments()[0], -1);
		} else {
			EXPECT_TRUE(m->get_default_arguments().empty()) << expected[i].name;
		}
	}
	// int arguments are 32-bit, float arguments single precision.
	MethodBind *place = rec->methods[8];
	EXPECT_EQ(place->get_argument_metadata(0), METADATA_INT_IS_INT32);
	EXPECT_EQ(place->get_argument_metadata(2), METADATA_REAL_IS_FLOAT);
	EXPECT_EQ(place->get_argument_info(-1).type, Variant::PACKED_FLOAT32_ARRAY);
	EXPECT_EQ(rec->methods[11]->get_argument_info(-1).type, Variant::OBJECT);
	EXPECT_TRUE(rec->properties.empty());
}

// A new scatter has inclusive bounds of ±2000 on both axes, no exclusions, no spots, and its ring
// so far away that the biome weight is 0.
TEST(VegScatterBounds, NewScatter) {
	Ref<VegScatter> s = make_scatter();
	ASSERT_TRUE(s.is_valid());
	// call passes doubles, which the 32-bit float bindings narrow; 2000.001 still lands above 2000
	// as a float.
	EXPECT_FALSE((bool)s->call("is_excluded", 2000.0, -2000.0));
	EXPECT_TRUE((bool)s->call("is_excluded", 2000.001, 0.0));
	EXPECT_FLOAT_BITS((float)(double)s->call("biome_weight", 0.0, 0.0), 0.0f);
	EXPECT_TRUE((bool)s->call("is_free", 0.0, 0.0));
	// Points on every bound are inside; NaN is never excluded.
	EXPECT_FALSE(s->is_excluded(-2000.0f, 2000.0f));
	EXPECT_TRUE(s->is_excluded(0.0f, -2000.001f));
	EXPECT_FALSE(s->is_excluded(NaN, 0.0f));
	EXPECT_FALSE(s->is_excluded(0.0f, NaN));
}

// Setters store their values as given: a negative area or a reversed x range leaves xmin above
// xmax, so every point is excluded.
TEST(VegScatterBounds, SettersStoreWithoutReordering) {
	struct Case {
		const char *what;
		void (*setup)(VegScatter &);
		float x, z;
		bool excluded;
	};
	const Case cases[] = {
		{ "area 10, inside", [](VegScatter &s) { s.set_area(10.0f); }, 10.0f, -10.0f, false },
		{ "area 10, outside", [](VegScatter &s) { s.set_area(10.0f); }, 10.5f, 0.0f, true },
		{ "negative area", [](VegScatter &s) { s.set_area(-5.0f); }, 0.0f, 0.0f, true },
		{ "reversed bounds", [](VegScatter &s) { s.set_bounds(10.0f, -10.0f, -10.0f, 10.0f); }, 0.0f, 0.0f, true },
		{ "bounds", [](VegScatter &s) { s.set_bounds(-1.0f, 3.0f, 5.0f, 6.0f); }, 3.0f, 5.0f, false },
		{ "bounds z low", [](VegScatter &s) { s.set_bounds(-1.0f, 3.0f, 5.0f, 6.0f); }, 0.0f, 4.99f, true },
	};
	for (const Case &c : cases) {
		Ref<VegScatter> s = make_scatter();
		c.setup(*s.ptr());
		EXPECT_EQ(s->is_excluded(c.x, c.z), c.excluded) << c.what;
		// is_free must be the opposite of is_excluded here, because no spot is occupied.
		EXPECT_EQ(s->is_free(c.x, c.z), !c.excluded) << c.what;
	}
}

// Points inside a shape are excluded, but points exactly on an edge or rim are not; a quarter turn
// swaps the axes the half extents act on, and a zero or negative half extent excludes nothing.
TEST(VegScatterBounds, ExclusionShapes) {
	const float half_pi = 1.5707964f;
	struct Case {
		const char *what;
		bool rect;
		float a, b, c, d, angle;
		float x, z;
		bool excluded;
	};
	const Case cases[] = {
		{ "rect inside", true, 0, 0, 2, 1, 0, 1.9f, 0.9f, true },
		{ "rect edge x", true, 0, 0, 2, 1, 0, 2.0f, 0.0f, false },
		{ "rect edge z", true, 0, 0, 2, 1, 0, 0.0f, 1.0f, false },
		{ "rect turned, along z", true, 0, 0, 2, 1, half_pi, 0.9f, 1.9f, true },
		{ "rect turned, along x", true, 0, 0, 2, 1, half_pi, 1.9f, 0.9f, false },
		{ "rect off centre", true, 100, -50, 5, 5, 0, 104.0f, -54.0f, true },
		{ "rect zero hx", true, 0, 0, 0, 1, 0, 0.0f, 0.0f, false },
		{ "rect negative hz", true, 0, 0, 2, -1, 0, 0.0f, 0.0f, false },
		{ "circle inside", false, 0, 0, 3, 0, 0, 2.9f, 0.0f, true },
		{ "circle rim", false, 0, 0, 3, 0, 0, 3.0f, 0.0f, false },
		{ "circle negative radius", false, 0, 0, -3, 0, 0, 2.9f, 0.0f, true },
		{ "circle negative radius rim", false, 0, 0, -3, 0, 0, 0.0f, -3.0f, false },
		{ "NaN point", false, 0, 0, 3, 0, 0, NaN, 0.0f, false },
	};
	for (const Case &c : cases) {
		Ref<VegScatter> s = make_scatter();
		if (c.rect) {
			s->call("add_exclusion_rect", c.a, c.b, c.c, c.d, c.angle);
		} else {
			s->call("add_exclusion_circle", c.a, c.b, c.c);
		}
		EXPECT_EQ((bool)s->call("is_excluded", c.x, c.z), c.excluded) << c.what;
	}
}

// The rect record holds cos and sin of its angle and the circle holds r squared, so -1.5 becomes
// 2.25.
TEST(VegScatterBounds, ExclusionRecordsKeepTrigAndSquaredRadius) {
	Ref<VegScatter> s = make_scatter();
	s->add_exclusion_rect(1.0f, 2.0f, 3.0f, 4.0f, 0.7f);
	s->add_exclusion_circle(5.0f, 6.0f, -1.5f);
	ASSERT_EQ(s->get_exclusion_rects().size(), 1u);
	EXPECT_FLOAT_BITS(s->get_exclusion_rects()[0].cos_a, std::cos(0.7f));
	EXPECT_FLOAT_BITS(s->get_exclusion_rects()[0].sin_a, std::sin(0.7f));
	ASSERT_EQ(s->get_exclusion_circles().size(), 1u);
	EXPECT_FLOAT_BITS(s->get_exclusion_circles()[0].r2, 2.25f);
}

// The weight is 1 - smoothstep(t), with t = (noise term + distance - r_in) / (r_out - r_in)
// clamped to [0, 1]; for zero width the noise term vanishes and the divisor is 1, so at distance
// 100.5 t is 0.5 and the weight is 0.5, and at 101 t is 1 and the weight is 0.
TEST(VegScatterBiome, RingWeights) {
	struct Case {
		float cx, cz, r_in, r_out;
		float x, z;
		float weight;
	};
	const Case cases[] = {
		// Zero width: the noise term vanishes, the divisor is 1.
		{ 0, 0, 100, 100, 0.0f, 0.0f, 1.0f },
		{ 0, 0, 100, 100, 100.0f, 0.0f, 1.0f },
		{ 0, 0, 100, 100, 0.0f, 100.5f, 0.5f },
		{ 0, 0, 100, 100, 101.0f, 0.0f, 0.0f },
		{ 0, 0, 100, 100, 0.0f, -250.0f, 0.0f },
		// The default ring lies 10^9 m away.
		{ 1e9f, 1e9f, 0, 1, 1999.0f, -1999.0f, 0.0f },
	};
	for (const Case &c : cases) {
		Ref<VegScatter> s = make_scatter();
		s->call("set_biome", c.cx, c.cz, c.r_in, c.r_out);
		EXPECT_FLOAT_BITS((float)(double)s->call("biome_weight", c.x, c.z), c.weight);
	}
}

// Samples along the line z = x / 2 - 40, from the ring centre out past r_out, so t covers 0, the
// middle and 1; the noise uses scale 380 and seed 911.
TEST(VegScatterBiome, NoisyBoundaryFollowsTheFormula) {
	Ref<VegScatter> s = make_scatter();
	s->set_biome(30.0f, -40.0f, 200.0f, 500.0f);
	const float xs[] = { 30.0f, 250.0f, -200.0f, 400.0f, 600.0f };
	for (float x : xs) {
		const float z = x * 0.5f - 40.0f;
		const float n = veg::value_noise(x / 380.0f, z / 380.0f, 911u);
		const float d = std::sqrt((x - 30.0f) * (x - 30.0f) + (z - -40.0f) * (z - -40.0f));
		const float w = 300.0f;
		// The expression keeps the implementation's order of operations, because a reordered sum
		// could differ in its last bit.
		float t = ((n - 0.5f) * 0.7f * w + d) - 200.0f;
		t = t / w;
		t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
		EXPECT_FLOAT_BITS(s->biome_weight(x, z), 1.0f - (t * t) * (3.0f - (t + t)));
	}
}

TEST(VegScatterGrid, SpacingQueriesThroughTheScatter) {
	Ref<VegScatter> s = make_scatter();
	s->occupy(0.0f, 0.0f, 3.0f);
	EXPECT_FALSE(s->is_space_free(2.9f, 0.0f, 1.0f));
	EXPECT_TRUE(s->is_space_free(3.0f, 0.0f, 1.0f));
	EXPECT_FALSE(s->is_space_free(3.5f, 0.0f, 4.0f));
	// A radius of -14 gives a negative search reach, so no cell is looked at and the query reports
	// free even at the spot's centre.
	EXPECT_TRUE(s->is_space_free(0.0f, 0.0f, -14.0f));
	// is_free asks with radius 0.5 and also honours exclusions.
	EXPECT_FALSE((bool)s->call("is_free", 2.9, 0.0));
	EXPECT_TRUE((bool)s->call("is_free", 3.0, 0.0));
	s->occupy(50.0f, 0.0f, 0.2f);
	// With the 0.5 query radius, the larger radius is 0.5: 0.2025 < 0.25 blocks at 50.45, and 0.25
	// > 0.25 is false at 50.5.
	EXPECT_FALSE(s->is_free(50.45f, 0.0f));
	EXPECT_TRUE(s->is_free(50.5f, 0.0f));
	s->add_exclusion_circle(100.0f, 0.0f, 1.0f);
	EXPECT_FALSE(s->is_free(100.0f, 0.0f));
	// Reach: a radius-20 spot two cells away is not seen by a small query.
	Ref<VegScatter> far = make_scatter();
	far->occupy(0.5f, 0.5f, 20.0f);
	// The spot is within its own radius of the query, but the cells searched depend on the query's
	// radius, and the spot's cell is not among them.
	EXPECT_TRUE(far->is_space_free(16.5f, 0.5f, 0.5f));
}

// Calls with the bound default, an explicit -1 and a direct C++ call must all skip the biome draw.
TEST(VegScatterPlace, FirstPlantWithAndWithoutBiomeDraw) {
	// Through the class database, the default biome and an explicit -1 alike.
	for (int variant = 0; variant < 3; variant++) {
		Ref<VegScatter> s = make_scatter();
		PackedFloat32Array a;
		if (variant == 0) {
			a = s->call("place", 0, 1, 1.0, 1.0, 0.0, 1.0, 2.0);
		} else if (variant == 1) {
			a = s->call("place", 0, 1, 1.0, 1.0, 0.0, 1.0, 2.0, -1);
		} else {
			a = s->place(0, 1, 1.0f, 1.0f, 0.0f, 1.0f, 2.0f);
		}
		ASSERT_EQ(a.size(), 4) << variant;
		// Draws 1 and 2 give x and z over the default ±2000 area; draw 3 is the clump draw, taken
		// even with clump 0.
		EXPECT_FLOAT_BITS(a[0], -392.353515625f);
		EXPECT_FLOAT_BITS(a[1], -1340.8310546875f);
		EXPECT_EQ(bits(a[2]), 0x40943EC6u);
		EXPECT_EQ(bits(a[3]), 0x3FE35ED1u);
		// The angle and the scale are the stream's 4th and 5th draws.
		EXPECT_FLOAT_BITS(a[2], k24(PLACE_SEED0[3]) * 6.2831855f + 0.0f);
		EXPECT_FLOAT_BITS(a[3], k24(PLACE_SEED0[4]) * (2.0f - 1.0f) + 1.0f);
		const veg::OccupancyGrid &g = s->get_occupancy_grid();
		ASSERT_EQ(g.get_spot_count(), 1u);
		// The accepted plant becomes one spot of radius equal to the spacing, stored in the cell
		// of its own x and z.
		const int32_t i = veg::OccupancyGrid::cell_index(a[0]);
		const int32_t j = veg::OccupancyGrid::cell_index(a[1]);
		const std::vector<veg::OccupiedSpot> spots = g.get_cell_spots(i, j);
		ASSERT_EQ(spots.size(), 1u);
		EXPECT_FLOAT_BITS(spots[0].x, a[0]);
		EXPECT_FLOAT_BITS(spots[0].z, a[1]);
		EXPECT_FLOAT_BITS(spots[0].r, 1.0f);
	}
	// Biome 0 with the default ring: weight 0, 1 - 0 rejects nothing, but the
	// biome draw moves the angle and the scale one draw on.
	Ref<VegScatter> s = make_scatter();
	// With biome 0 the fourth draw is the biome test: 1 - 0 = 1 and a draw is never above 1, so
	// the plant is kept, and its angle and scale come from draws 5 and 6.
	PackedFloat32Array b = s->call("place", 0, 1, 1.0, 1.0, 0.0, 1.0, 2.0, 0);
	ASSERT_EQ(b.size(), 4);
	EXPECT_FLOAT_BITS(b[0], -392.353515625f);
	EXPECT_FLOAT_BITS(b[1], -1340.8310546875f);
	EXPECT_EQ(bits(b[2]), 0x409C1733u);
	EXPECT_EQ(bits(b[3]), 0x3FA03C25u);
}

namespace {

// The spacing rule as it reads: the spots of every cell within k cells of the
// candidate's (cells from an ordered map; a block larger than the map is
// walked through the map instead, which meets the same cells).
struct PlainSpacing {
	// Spots grouped by cell key; the ordered map makes the whole-map walk visit cells in key
	// order.
	std::map<uint64_t, std::vector<veg::OccupiedSpot>> cells;

	void occupy(float x, float z, float r) {
		cells[veg::OccupancyGrid::cell_key(veg::OccupancyGrid::cell_index(x), veg::OccupancyGrid::cell_index(z))].push_back({ x, z, r });
	}

	// Blocks when the larger of the two radii squared exceeds the squared distance, strictly; two
	// radii of -5 give m = -5 and m * m = 25.
	static bool cell_blocks(const std::vector<veg::OccupiedSpot> &spots, float x, float z, float r) {
		for (const veg::OccupiedSpot &o : spots) {
			const float m = o.r > r ? o.r : r;
			if (m * m > (x - o.x) * (x - o.x) + (z - o.z) * (z - o.z)) {
				return true;
			}
		}
		return false;
	}

	// Finds the search reach k for the query radius, then visits every cell within k of the
	// candidate's cell, either by walking the block or by scanning the map, and stops at the first
	// blocking spot.
	bool is_space_free(float x, float z, float r) const {
		const int64_t k = veg::OccupancyGrid::search_reach(r);
		const int64_t ci = veg::OccupancyGrid::cell_index(x);
		const int64_t cj = veg::OccupancyGrid::cell_index(z);
		// True exactly when k is negative, so negative reaches search nothing.
		if (ci - k > ci + k) {
			return true;
		}
		// The block's size is computed in double, because (2k + 1)^2 overflows int64 for the reach
		// of huge spacings; a block no larger than the map is walked cell by cell.
		if (double(2 * k + 1) * double(2 * k + 1) <= double(cells.size())) {
			for (int64_t i = ci - k; i <= ci + k; i++) {
				for (int64_t j = cj - k; j <= cj + k; j++) {
					// Cells outside int32 cannot hold spots, because cell_index returns int32.
					if (i < INT32_MIN || i > INT32_MAX || j < INT32_MIN || j > INT32_MAX) {
						continue;
					}
					auto it = cells.find(veg::OccupancyGrid::cell_key(int32_t(i), int32_t(j)));
					if (it != cells.end() && cell_blocks(it->second, x, z, r)) {
						return false;
					}
				}
			}
			return true;
		}
		for (const auto &cell : cells) {
			// The key holds i in its high 32 bits and j in its low 32 bits; the int32 casts
			// restore their signs.
			const int64_t i = int32_t(uint32_t(cell.first >> 32));
			const int64_t j = int32_t(uint32_t(cell.first));
			if (i >= ci - k && i <= ci + k && j >= cj - k && j <= cj + k && cell_blocks(cell.second, x, z, r)) {
				return false;
			}
		}
		return true;
	}
};

// The defaults match a new scatter's ±2000 bounds.
struct Area {
	float xmin = -2000.0f;
	float xmax = 2000.0f;
	float zmin = -2000.0f;
	float zmax = 2000.0f;
};

// place and place_around written as plainly as they read, on a second
// scatter with the same settings, using only its public pieces for the
// exclusions, the biome and the noise, and the plain spacing rule.
std::vector<float> reference_place(VegScatter &s, PlainSpacing &grid, int32_t seed, int32_t count, float spacing, float clump_scale, float clump, float scale_min, float scale_max, int32_t biome, const Area &area = Area()) {
	std::vector<float> out;
	if (count <= 0) {
		return out;
	}
	// Seeds with 977 and 13, as place must, or the bit comparisons would fail from the first draw.
	veg::ScatterRng rng(seed, 977, 13);
	const float l = 0.55f * clump;
	// The divisor is floored at 0.05: clump 1.75 gives l = 0.9625 and 1 - l = 0.0375, so den
	// becomes 0.05.
	const float den = 1.0f - l < 0.05f ? 0.05f : 1.0f - l;
	int32_t placed = 0;
	// At most 30 * count attempts; the loop also ends once count plants are placed.
	for (int32_t attempt = 0; attempt < 30 * count && placed < count; attempt++) {
		const float x = rng.draw() * (area.xmax - area.xmin) + area.xmin;
		const float z = rng.draw() * (area.zmax - area.zmin) + area.zmin;
		const float u3 = rng.draw();
		if (biome >= 0) {
			const float u4 = rng.draw();
			float w = s.biome_weight(x, z);
			// Biome 1 keeps the weight, and any other biome, 0 or 3, uses 1 - w.
			if (biome != 1) {
				w = 1.0f - w;
			}
			// A weight of 1 never rejects; a weight of 0 rejects every draw above 0.
			if (u4 > w) {
				continue;
			}
		}
		// A NaN clump fails clump > 0, so its noise is never tested.
		if (clump > 0.0f) {
			const float n = s.noise(x, z, clump_scale, seed);
			float t = (n - l) / den;
			if (t < 0.0f) {
				t = 0.0f;
			} else if (t > 1.0f) {
				t = 1.0f;
			}
			// Keeps a candidate when u3 <= t^2; a NaN t makes the comparison false, so the
			// candidate is kept.
			if (u3 > t * t) {
				continue;
			}
		}
		// Exclusions are checked before spacing, and only accepted plants occupy the grid, with
		// the spacing as their radius.
		if (s.is_excluded(x, z) || !grid.is_space_free(x, z, spacing)) {
			continue;
		}
		grid.occupy(x, z, spacing);
		out.push_back(x);
		out.push_back(z);
		out.push_back(rng.draw() * 6.2831855f + 0.0f);
		out.push_back(rng.draw() * (scale_max - scale_min) + scale_min);
		placed++;
	}
	return out;
}

// Uses the around stream (7919, 3); the distance is (0.4 to 1) * sqrt(u) * r, so it never exceeds
// |r|; a count of 0 or less makes no attempts; there is no biome or clump test.
std::vector<float> reference_place_around(VegScatter &s, PlainSpacing &grid, int32_t seed, float cx, float cz, float r, int32_t count, float spacing, float scale_min, float scale_max) {
	std::vector<float> out;
	veg::ScatterRng rng(seed, 7919, 3);
	int32_t placed = 0;
	for (int32_t attempt = 0; attempt < 30 * count && placed < count; attempt++) {
		const float a = rng.draw() * 6.2831855f + 0.0f;
		const float q = std::sqrt(rng.draw());
		const float d = (rng.draw() * 0.6f + 0.4f) * (q * r);
		const float x = std::cos(a) * d + cx;
		const float z = d * std::sin(a) + cz;
		if (s.is_excluded(x, z) || !grid.is_space_free(x, z, spacing)) {
			continue;
		}
		grid.occupy(x, z, spacing);
		out.push_back(x);
		out.push_back(z);
		out.push_back(rng.draw() * 6.2831855f + 0.0f);
		out.push_back(rng.draw() * (scale_max - scale_min) + scale_min);
		placed++;
	}
	return out;
}

// Four rects with angles 0, 0.3, 0.6 and 0.9 and four circles of radius 90, spread across the
// default ±2000 area.
void configure_default_area_forest(VegScatter &s) {
	s.set_biome(300.0f, -200.0f, 500.0f, 900.0f);
	for (int k = 0; k < 4; k++) {
		s.add_exclusion_rect(-1500.0f + float(k) * 900.0f, 300.0f - float(k) * 250.0f, 120.0f, 40.0f, 0.3f * float(k));
		s.add_exclusion_circle(1200.0f - float(k) * 800.0f, -900.0f + float(k) * 500.0f, 90.0f);
	}
}

} // namespace

// The scatter and its mirror share one history: the PlainSpacing grid persists across calls, so
// each call also meets the spots of all earlier ones.
TEST(VegScatterPlace, MatchesThePlainAlgorithmOverACallHistory) {
	struct Call {
		bool around;
		int32_t seed, count;
		float spacing, clump_scale, clump;
		int32_t biome;
		float cx, cz, r;
	};
	const Call calls[] = {
		{ false, 7, 1500, 3.0f, 150.0f, 0.6f, -1, 0, 0, 0 },
		{ false, 8, 800, 2.0f, 60.0f, 0.9f, 0, 0, 0, 0 },
		{ false, 9, 400, 7.0f, 300.0f, 0.3f, 1, 0, 0, 0 },
		{ false, 10, 3000, 1.0f, 40.0f, 1.75f, 3, 0, 0, 0 }, // den at its floor of 0.05
		{ false, 11, 500, 0.5f, 25.0f, 0.0f, -1, 0, 0, 0 },
		{ true, 12, 300, 1.5f, 0, 0, 0, 250.0f, -300.0f, 120.0f },
		{ false, -3, 700, 3.0f, 150.0f, 0.6f, 0, 0, 0, 0 },
	};
	Ref<VegScatter> s = make_scatter();
	Ref<VegScatter> mirror = make_scatter();
	PlainSpacing grid;
	configure_default_area_forest(*s.ptr());
	configure_default_area_forest(*mirror.ptr());
	size_t total = 0;
	for (const Call &c : calls) {
		std::vector<float> got;
		std::vector<float> expected;
		if (c.around) {
			got = to_vector(s->place_around(c.seed, c.cx, c.cz, c.r, c.count, c.spacing, 0.5f, 1.5f));
			expected = reference_place_around(*mirror.ptr(), grid, c.seed, c.cx, c.cz, c.r, c.count, c.spacing, 0.5f, 1.5f);
		} else {
			got = to_vector(s->place(c.seed, c.count, c.spacing, c.clump_scale, c.clump, 0.5f, 1.5f, c.biome));
			expected = reference_place(*mirror.ptr(), grid, c.seed, c.count, c.spacing, c.clump_scale, c.clump, 0.5f, 1.5f, c.biome);
		}
		ASSERT_EQ(got.size(), expected.size()) << "seed " << c.seed;
		for (size_t k = 0; k < got.size(); k++) {
			ASSERT_EQ(bits(got[k]), bits(expected[k])) << "seed " << c.seed << " float " << k;
		}
		// A spot count equal to the plant total shows that each accepted plant adds exactly one
		// spot.
		total += got.size() / 4;
	}
	EXPECT_GT(total, 3000u);
	EXPECT_EQ(s->get_occupancy_grid().get_spot_count(), total);
}

// Each ring, biome and clump combination starts from fresh scatters and a fresh grid.
TEST(VegScatterPlace, BiomeRingsOfEveryShapeMatchThePlainAlgorithm) {
	// Rings whose weight is exactly 0 or 1 over large parts of the area (and
	// rings where it never is): both biomes, with and without clumps, must
	// give what the plain per-candidate algorithm gives.
	struct Ring {
		float cx, cz, r_in, r_out;
		const char *what;
	};
	const Ring rings[] = {
		{ 0.0f, 0.0f, 1500.0f, 1600.0f, "wide inner disc" },
		{ -1800.0f, 1900.0f, 700.0f, 900.0f, "centre near a corner" },
		{ 300.0f, -200.0f, 600.0f, 1100.0f, "ring across the area" },
		{ 0.0f, 0.0f, 900.0f, 400.0f, "reversed radii" },
		{ 100.0f, 100.0f, 800.0f, 800.0f, "zero width" },
		{ 0.0f, 0.0f, 0.5f, 1.2f, "tiny ring" },
		{ 0.0f, 0.0f, -300.0f, 700.0f, "negative inner radius" },
		{ 5.0e6f, 0.0f, 5.0e6f, 5.0e6f + 300.0f, "huge radii" },
		{ 0.0f, 0.0f, 500.0f, INF, "infinite outer radius" },
		{ NaN, 0.0f, 500.0f, 900.0f, "NaN centre" },
	};
	for (const Ring &r : rings) {
		for (int32_t biome = 0; biome <= 1; biome++) {
			for (const float clump : { 0.0f, 0.6f }) {
				Ref<VegScatter> s = make_scatter();
				Ref<VegScatter> mirror = make_scatter();
				s->set_biome(r.cx, r.cz, r.r_in, r.r_out);
				mirror->set_biome(r.cx, r.cz, r.r_in, r.r_out);
				const std::vector<float> got = to_vector(s->place(21, 400, 2.0f, 150.0f, clump, 0.5f, 1.5f, biome));
				PlainSpacing grid;
				const std::vector<float> expected = reference_place(*mirror.ptr(), grid, 21, 400, 2.0f, 150.0f, clump, 0.5f, 1.5f, biome);
				ASSERT_EQ(got.size(), expected.size()) << r.what << ", biome " << biome << ", clump " << clump;
				for (size_t k = 0; k < got.size(); k++) {
					ASSERT_EQ(bits(got[k]), bits(expected[k])) << r.what << ", biome " << biome << ", clump " << clump << ", float " << k;
				}
			}
		}
	}
}

// set_area(2) gives a 4 m square, so a 5 m clearance leaves room for only a few plants.
TEST(VegScatterPlace, NegativeSpacingKeepsPlantsApart) {
	// m = max(-5, -5) = -5 and 25 > d^2 blocks: in a 4 m square two plants
	// of spacing -5 stand at least 5 m apart (corner to corner is 5.66).
	Ref<VegScatter> s = make_scatter();
	s->set_area(2.0f);
	const PackedFloat32Array a = s->place(0, 4, -5.0f, 1.0f, 0.0f, 1.0f, 1.0f);
	ASSERT_GE(a.size(), 4);
	for (int64_t p = 0; p < a.size(); p += 4) {
		for (int64_t q = p + 4; q < a.size(); q += 4) {
			const float dx = a[p] - a[q];
			const float dz = a[p + 1] - a[q + 1];
			EXPECT_FALSE(25.0f > dx * dx + dz * dz) << "plants " << p / 4 << " and " << q / 4;
		}
	}
	Ref<VegScatter> mirror = make_scatter();
	mirror->set_area(2.0f);
	PlainSpacing grid;
	const Area area{ -2.0f, 2.0f, -2.0f, 2.0f };
	// The Area must match the bounds, because the reference draws x and z from it.
	EXPECT_EQ(to_vector(a), reference_place(*mirror.ptr(), grid, 0, 4, -5.0f, 1.0f, 0.0f, 1.0f, 1.0f, -1, area));
}

// Every third call is a place_around; the pick stream, seeded by the list seed, chooses the
// spacing, count, clump and radius of each call, so each seed gets a different history.
TEST(VegScatterPlace, MatchesThePlainAlgorithmOverTheWholeAcceptedRange) {
	// Call histories over areas, spacings, discs and clump settings from the
	// whole range placement accepts: negative, zero, tiny and huge spacing;
	// tiny, empty, reversed, huge and int32-crossing bounds; NaN clump
	// settings. Each seed of the list draws its own history; both the place
	// and the place_around of every history must give the plain algorithm's
	// bits.
	const Area areas[] = {
		{ -2000.0f, 2000.0f, -2000.0f, 2000.0f },
		{ -5.0f, 5.0f, -5.0f, 5.0f },
		{ 3.0f, 3.0f, -1.0f, -1.0f }, // one point
		{ 10.0f, -10.0f, 0.0f, 10.0f }, // reversed: nothing is inside
		{ -1.0e11f, 1.0e11f, -1.0e11f, 1.0e11f }, // beyond the int32 cells
		{ -3.0e10f, -1.6e10f, 1.6e10f, 3.0e10f }, // across the end of the cells
		{ -1.0e30f, 1.0e30f, -1.0e30f, 1.0e30f },
		{ -1.0e7f, 1.0e7f, -1.0e7f, 1.0e7f },
		{ -1.0e-30f, 1.0e-30f, -1.0e-38f, 1.0e-38f }, // tiny, subnormal steps
	};
	const float spacings[] = { -20.0f, -14.0f, -13.9f, -6.0f, -5.0f, -1.0e-30f, -0.0f, 0.0f, 1.0e-30f, 0.5f, 3.0f, 20.0f, 1000.0f, 1.0e4f, 1.0e10f, 1.0e20f, 3.0e38f };
	const float clumps[][2] = { { 1.0f, 0.0f }, { 150.0f, 0.6f }, { 0.0f, 0.5f }, { NaN, 0.5f }, { 40.0f, NaN }, { -30.0f, 1.9f } };
	const int32_t seeds[] = { 1, 5, -9, 31337 };
	size_t placed = 0;
	for (const Area &area : areas) {
		for (const int32_t seed : seeds) {
			veg::ScatterRng pick(seed, 7919, 3);
			// A draw lies in [0, 1), so the index lies in [0, n).
			auto choose = [&pick](size_t n) { return size_t(pick.draw() * float(n)); };
			Ref<VegScatter> s = make_scatter();
			Ref<VegScatter> mirror = make_scatter();
			PlainSpacing grid;
			s->set_bounds(area.xmin, area.xmax, area.zmin, area.zmax);
			mirror->set_bounds(area.xmin, area.xmax, area.zmin, area.zmax);
			for (int call = 0; call < 6; call++) {
				const float spacing = spacings[choose(sizeof(spacings) / sizeof(spacings[0]))];
				const int32_t count = 1 + int32_t(pick.draw() * 150.0f);
				const int32_t call_seed = seed * 31 + call;
				std::vector<float> got;
				std::vector<float> expected;
				std::string what = "area " + std::to_string(area.xmin) + ", seed " + std::to_string(seed) + ", call " + std::to_string(call) + ", spacing " + std::to_string(spacing);
				if (call % 3 == 2) {
					// A disc around a point of the area or beyond it.
					const float cx = pick.draw() < 0.2f ? 1.0e11f : area.xmin + pick.draw() * (area.xmax - area.xmin);
					const float cz = area.zmin + pick.draw() * (area.zmax - area.zmin);
					const float radii[] = { 0.0f, -40.0f, 40.0f, 1.0e12f, 1.0e-20f };
					const float r = radii[choose(5)];
					what += ", around r " + std::to_string(r);
					got = to_vector(s->place_around(call_seed, cx, cz, r, count, spacing, 0.5f, 1.5f));
					expected = reference_place_around(*mirror.ptr(), grid, call_seed, cx, cz, r, count, spacing, 0.5f, 1.5f);
				} else {
					const float *c = clumps[choose(sizeof(clumps) / sizeof(clumps[0]))];
					// Biome 0 on about 30% of place calls, otherwise no biome draw.
					const int32_t biome = pick.draw() < 0.3f ? 0 : -1;
					got = to_vector(s->place(call_seed, count, spacing, c[0], c[1], 0.5f, 1.5f, biome));
					expected = reference_place(*mirror.ptr(), grid, call_seed, count, spacing, c[0], c[1], 0.5f, 1.5f, biome, area);
				}
				ASSERT_EQ(got.size(), expected.size()) << what;
				for (size_t k = 0; k < got.size(); k++) {
					ASSERT_EQ(bits(got[k]), bits(expected[k])) << what << ", float " << k;
				}
				placed += got.size() / 4;
			}
		}
	}
	EXPECT_GT(placed, 2000u);
}

// Runs every case once at each available SIMD width and compares the plants and the spot counts of
// each width with those of the first.
TEST(VegScatterPlace, VectorPathMatchesThePortableOne) {
	// The same call history on two scatters, one with the vector paths off:
	// bounds across zero and off it, clump scales that put samples on lattice
	// lines, beyond 2^23 lattice units, at infinity and NaN (scale 0), and
	// lattices too large for a table; both biomes and none.
	struct Case {
		float xmin, xmax, zmin, zmax;
		float clump_scale, clump;
		int32_t biome;
		float spacing;
		const char *what;
	};
	const Case cases[] = {
		{ -2000.0f, 2000.0f, -2000.0f, 2000.0f, 150.0f, 0.6f, -1, 3.0f, "default forest" },
		{ -2000.0f, 2000.0f, -2000.0f, 2000.0f, 150.0f, 0.6f, 1, 3.0f, "biome 1" },
		{ -2000.0f, 2000.0f, -2000.0f, 2000.0f, 60.0f, 0.9f, 0, 2.0f, "biome 0" },
		{ -2000.0f, 2000.0f, -2000.0f, 2000.0f, 40.0f, 1.75f, -1, 1.0f, "clump at its floor" },
		{ -3000.0f, -1000.0f, -500.0f, -100.0f, 25.0f, 0.3f, -1, 0.0f, "negative area, zero spacing" },
		{ 0.0f, 64.0f, 0.0f, 64.0f, 1.0f, 0.6f, -1, 0.5f, "small lattice" },
		{ -1500.0f, 1500.0f, -450.0f, -450.0f, 150.0f, 0.6f, -1, 0.5f, "every sample on a negative lattice line" },
		{ 300.0f, 300.0f, -1500.0f, 1500.0f, 150.0f, 0.6f, 1, 0.5f, "every sample on a positive lattice line" },
		{ -1.0f, 1.0f, -1.0f, 1.0f, 1.0e-7f, 0.6f, -1, 0.01f, "lattice coordinates past 2^23" },
		{ -2000.0f, 2000.0f, -2000.0f, 2000.0f, 0.0f, 0.6f, -1, 3.0f, "clump scale 0" },
		{ -2000.0f, 2000.0f, -2000.0f, 2000.0f, -150.0f, 0.6f, -1, 3.0f, "negative clump scale" },
		{ -2000.0f, 2000.0f, -2000.0f, 2000.0f, 2.0f, 0.6f, -1, 3.0f, "lattice too large for a table" },
		{ -2000.0f, 2000.0f, -2000.0f, 2000.0f, 1.0e9f, 0.6f, 1, 3.0f, "one lattice cell" },
		{ -2000.0f, 2000.0f, -2000.0f, 2000.0f, 1000.0f, 0.6f, -1, 3.0f, "small tables for both octaves" },
		{ -2000.0f, 2000.0f, -2000.0f, 2000.0f, 400.0f, 1.2f, 1, 2.0f, "fine table in the last call" },
		{ 5.0e6f, 5.0e6f + 800.0f, -5.0e6f, -5.0e6f + 800.0f, 30.0f, 0.6f, -1, 2.0f, "far from the origin" },
	};
	const std::vector<veg::Width> widths = testenv::available_widths();
	size_t total = 0;
	for (const Case &c : cases) {
		std::vector<std::vector<float>> runs(widths.size());
		std::vector<size_t> spots(widths.size());
		for (size_t vector = 0; vector < widths.size(); vector++) {
			// The width holds for this iteration, so every call below it runs at that width.
			const testenv::ScopedWidth width(widths[vector]);
			Ref<VegScatter> s = make_scatter();
			s->set_bounds(c.xmin, c.xmax, c.zmin, c.zmax);
			// The ring and the exclusion circle are derived from the bounds, so they fall within
			// each case's area; a zero x span makes their radii 0.
			s->set_biome(c.xmin + 0.4f * (c.xmax - c.xmin), c.zmin + 0.6f * (c.zmax - c.zmin), 0.2f * (c.xmax - c.xmin), 0.35f * (c.xmax - c.xmin));
			s->add_exclusion_circle(c.xmin + 0.5f * (c.xmax - c.xmin), c.zmin + 0.5f * (c.zmax - c.zmin), 0.1f * (c.xmax - c.xmin));
			for (int32_t call = 0; call < 3; call++) {
				// Seeds 31, 32 and 33 with counts 150, 450 and 750, so later calls run against an
				// already full grid.
				const std::vector<float> got = to_vector(s->place(31 + call, 150 + 300 * call, c.spacing, c.clump_scale, c.clump, 0.5f, 1.5f, c.biome));
				runs[vector].insert(runs[vector].end(), got.begin(), got.end());
			}
			spots[vector] = s->get_occupancy_grid().get_spot_count();
		}
		for (size_t v = 1; v < widths.size(); v++) {
			ASSERT_EQ(runs[0].size(), runs[v].size()) << c.what << ", " << testenv::width_name(widths[v]);
			for (size_t k = 0; k < runs[0].size(); k++) {
				ASSERT_EQ(bits(runs[0][k]), bits(runs[v][k])) << c.what << ", " << testenv::width_name(widths[v]) << ", float " << k;
			}
			EXPECT_EQ(spots[0], spots[v]) << c.what;
		}
		total += runs[0].size() / 4;
	}
	EXPECT_GT(total, 5000u);
}

// After each new shape the memo is rebuilt, and is_excluded_in_place must agree with is_excluded
// on 20000 points: half close to shape edges, half spread a little beyond the bounds.
TEST(VegScatterPlace, ExclusionMemoOfPlacementAgreesWithIsExcluded) {
	// Placement remembers which 32 m tiles no shape reaches; it must answer
	// exactly as is_excluded everywhere, right at shape edges too, and forget
	// what it knew when a shape is added.
	struct Shape {
		bool rect;
		float cx, cz, hx, hz, angle_or_r;
	};
	const Shape shapes[] = {
		{ true, 64.0f, 64.0f, 0.5f, 0.25f, 0.0f }, // at a tile corner
		{ true, -300.0f, 200.0f, 90.0f, 10.0f, 0.785398f }, // long and turned, across tiles
		{ true, 500.0f, -500.0f, -20.0f, 30.0f, 1.0f }, // negative half size: holds nothing
		{ false, -32.0f, -32.0f, 0.0f, 0.0f, 0.0f }, // zero radius
		{ false, 700.0f, 700.0f, 0.0f, 0.0f, -40.0f }, // negative radius
		{ false, -800.0f, -600.0f, 0.0f, 0.0f, 120.5f },
		{ true, 900.0f, 100.0f, INF, 5.0f, 0.3f },
		{ false, NaN, 0.0f, 0.0f, 0.0f, 50.0f },
		{ true, -1000.0f, 900.0f, 48.0f, 16.0f, -2.5f },
	};
	Ref<VegScatter> s = make_scatter();
	s->set_bounds(-1200.0f, 1200.0f, -1200.0f, 1200.0f);
	veg::ScatterRng rng(77, 977, 13);
	size_t excluded = 0;
	size_t checked = 0;
	for (const Shape &sh : shapes) {
		if (sh.rect) {
			s->add_exclusion_rect(sh.cx, sh.cz, sh.hx, sh.hz, sh.angle_or_r);
		} else {
			s->add_exclusion_circle(sh.cx, sh.cz, sh.angle_or_r);
		}
		// A placement call sets the memo up for the current bounds.
		s->place(1, 1, 1.0f, 1.0f, 0.0f, 1.0f, 1.0f);
		for (int q = 0; q < 20000; q++) {
			float x;
			float z;
			if (q % 2 == 0) {
				// Close to one of the shapes' edges.
				const Shape &t = shapes[size_t(q / 2) % (sizeof(shapes) / sizeof(shapes[0]))];
				// Points fall at 0.7 to 1.5 times the shape's larger half extent or |r|, so they
				// land on both sides of its edge; an infinite reach uses 0 to 50 m from the
				// centre.
				const float reach = t.rect ? std::fmax(std::fabs(t.hx), std::fabs(t.hz)) : std::fabs(t.angle_or_r);
				const float a = rng.draw_angle();
				const float d = std::isfinite(reach) ? reach * rng.draw_range(0.7f, 1.5f) : rng.draw_range(0.0f, 50.0f);
				x = t.cx + d * std::cos(a);
				z = t.cz + d * std::sin(a);
			} else {
				x = rng.draw_range(-1250.0f, 1250.0f);
				z = rng.draw_range(-1250.0f, 1250.0f);
			}
			const bool expected = s->is_excluded(x, z);
			ASSERT_EQ(s->is_excluded_in_place(x, z), expected) << "at " << x << ", " << z;
			excluded += expected ? 1 : 0;
			checked++;
		}
	}
	// Requires more than 5% of the points to be excluded, so the agreement covers both answers.
	EXPECT_GT(excluded, checked / 20);
}

TEST(VegScatterPlace, ShapesFarBeyondTheBoundsChangeNothing) {
	// Shapes so far away that their tile range does not fit an integer (found
	// by fuzzing): the memo marks nothing and placement is as without them.
	Ref<VegScatter> plain = make_scatter();
	Ref<VegScatter> far = make_scatter();
	far->add_exclusion_circle(-1.0e37f, 5.0f, 3.0f);
	far->add_exclusion_circle(2.0e9f, -3.0e38f, 1.0e3f);
	far->add_exclusion_rect(3.0e38f, 3.0e38f, 10.0f, 10.0f, 0.5f);
	far->add_exclusion_rect(0.0f, -1.0e30f, 1.0e3f, 2.0f, 0.0f);
	// Same seed and settings; any difference can come only from the far shapes.
	const PackedFloat32Array a = plain->place(5, 500, 2.0f, 40.0f, 0.5f, 0.8f, 1.2f);
	const PackedFloat32Array b = far->place(5, 500, 2.0f, 40.0f, 0.5f, 0.8f, 1.2f);
	ASSERT_EQ(a.size(), b.size());
	for (int64_t i = 0; i < a.size(); i++) {
		EXPECT_FLOAT_BITS(b[i], a[i]) << "at " << i;
	}
	EXPECT_FALSE(far->is_excluded_in_place(0.0f, 0.0f));
}

// With scale_min 2 and scale_max 1 the scale is u * -1 + 2, which lies in (1, 2].
TEST(VegScatterPlace, ReversedScaleRangeIsNotReordered) {
	Ref<VegScatter> s = make_scatter();
	PackedFloat32Array a = s->place(0, 1, 1.0f, 1.0f, 0.0f, 2.0f, 1.0f);
	ASSERT_EQ(a.size(), 4);
	EXPECT_FLOAT_BITS(a[3], k24(PLACE_SEED0[4]) * (1.0f - 2.0f) + 2.0f);
	EXPECT_GT(a[3], 1.0f);
	EXPECT_LT(a[3], 2.0f);
}

// None of these is an error: a count of 0 or less makes no attempts, biome 1 with weight 0 rejects
// every draw above 0, and a negative area excludes every point.
TEST(VegScatterPlace, NothingToPlace) {
	struct Case {
		const char *what;
		int32_t count;
		int32_t biome;
		float area;
	};
	const Case cases[] = {
		{ "count 0", 0, -1, 2000.0f },
		{ "negative count", -5, -1, 2000.0f },
		{ "biome 1, default ring", 5, 1, 2000.0f },
		{ "negative area", 5, -1, -1.0f },
	};
	for (const Case &c : cases) {
		Ref<VegScatter> s = make_scatter();
		s->set_area(c.area);
		host::ErrorCapture capture;
		PackedFloat32Array a = s->call("place", 3, c.count, 1.0, 10.0, 0.0, 1.0, 1.0, c.biome);
		EXPECT_EQ(a.size(), 0) << c.what;
		EXPECT_EQ(s->get_occupancy_grid().get_spot_count(), 0u) << c.what;
		EXPECT_EQ(capture.count(), 0u) << c.what;
	}
}

// -0.0 also fails clump > 0; clump_scale 999 must then make no difference, since the noise is not
// tested.
TEST(VegScatterPlace, ClumpStrengthOfZeroOrLessChangesNothing) {
	// The clump draw is taken either way; with clump <= 0 its value is unused.
	Ref<VegScatter> base = make_scatter();
	const PackedFloat32Array expected = base->place(11, 200, 2.0f, 50.0f, 0.0f, 0.5f, 1.5f);
	ASSERT_EQ(expected.size(), 800);
	const float clumps[] = { -1.0f, -0.25f, -0.0f };
	for (float clump : clumps) {
		Ref<VegScatter> s = make_scatter();
		EXPECT_TRUE(same_bits(s->place(11, 200, 2.0f, 999.0f, clump, 0.5f, 1.5f), expected)) << clump;
	}
	// clump_scale 0 makes the noise NaN: u3 > NaN is false, nothing is rejected.
	Ref<VegScatter> nan_noise = make_scatter();
	// Scale 0 gives NaN noise and so a NaN t, which keeps every candidate, so the result equals
	// the unclumped one.
	EXPECT_TRUE(same_bits(nan_noise->place(11, 200, 2.0f, 0.0f, 0.8f, 0.5f, 1.5f), expected));
	// A real clump test thins the same stream.
	Ref<VegScatter> clumped = make_scatter();
	const PackedFloat32Array c = clumped->place(11, 200, 2.0f, 50.0f, 0.8f, 0.5f, 1.5f);
	EXPECT_FALSE(same_bits(c, expected));
}

// With clump 0.9, l is 0.495; a plant needs noise above that, since otherwise t is 0 and any u3
// above 0 rejects it.
TEST(VegScatterPlace, ClumpTestFollowsTheNoise) {
	// Every accepted plant passed u3 <= t^2 with t from the clump noise: at
	// least, no plant stands where t is 0 (noise <= 0.55 * clump).
	Ref<VegScatter> s = make_scatter();
	const float clump = 0.9f;
	const PackedFloat32Array a = s->place(5, 300, 1.0f, 80.0f, clump, 1.0f, 1.0f);
	ASSERT_GT(a.size(), 0);
	for (int64_t k = 0; k + 3 < a.size(); k += 4) {
		const float n = s->noise(a[k], a[k + 1], 80.0f, 5);
		EXPECT_GT(n, 0.55f * clump);
	}
}

// All three calls share the grid, so spacing is checked across calls, not just within each call.
TEST(VegScatterPlace, PlantsRespectBoundsExclusionsAndSpacing) {
	Ref<VegScatter> s = make_scatter();
	configure_forest(*s.ptr());
	PackedFloat32Array first = s->call("place", 42, 400, 3.0, 60.0, 0.5, 0.8, 1.2);
	PackedFloat32Array second = s->call("place", 43, 300, 3.0, 60.0, 0.0, 0.8, 1.2, 0);
	PackedFloat32Array third = s->call("place_around", 44, 100.0, -200.0, 80.0, 200, 3.0, 0.5, 0.9);
	std::vector<float> all = to_vector(first);
	const std::vector<float> b = to_vector(second);
	const std::vector<float> c = to_vector(third);
	all.insert(all.end(), b.begin(), b.end());
	all.insert(all.end(), c.begin(), c.end());
	ASSERT_GT(first.size(), 0);
	ASSERT_GT(second.size(), 0);
	ASSERT_GT(third.size(), 0);
	ASSERT_EQ(all.size() % 4, 0u);
	EXPECT_EQ(s->get_occupancy_grid().get_spot_count(), all.size() / 4);
	for (size_t p = 0; p < all.size(); p += 4) {
		const float x = all[p];
		const float z = all[p + 1];
		EXPECT_FALSE(s->is_excluded(x, z)) << x << "," << z;
		EXPECT_GE(all[p + 2], 0.0f);
		EXPECT_LT(all[p + 2], 6.2831855f);
		// The two scale ranges are 0.8 to 1.2 and 0.5 to 0.9, so every scale lies within [0.5,
		// 1.2].
		EXPECT_GE(all[p + 3], 0.5f);
		EXPECT_LE(all[p + 3], 1.2f);
		// No two plants closer than the spacing (both radii are 3).
		for (size_t q = p + 4; q < all.size(); q += 4) {
			const float dx = x - all[q];
			const float dz = z - all[q + 1];
			// 9 is 3^2: with both radii 3, the clash test says no two plants may clash.
			ASSERT_FALSE(9.0f > dx * dx + dz * dz) << "plants " << p / 4 << " and " << q / 4;
		}
	}
	// place_around keeps to its disc, pulled in to at most r.
	for (size_t p = 0; p < c.size(); p += 4) {
		const float dx = c[p] - 100.0f;
		const float dz = c[p + 1] - -200.0f;
		// The 1.0001 margin allows for rounding in cos, sin and the squared distance.
		EXPECT_LE(dx * dx + dz * dz, 80.0f * 80.0f * 1.0001f);
	}
}

// Two scatters built alike must give identical plants and an identical ground map.
TEST(VegScatterPlace, SameHistoryGivesSameArrays) {
	Ref<VegScatter> a = make_scatter();
	Ref<VegScatter> b = make_scatter();
	configure_forest(*a.ptr());
	configure_forest(*b.ptr());
	const PackedFloat32Array a1 = a->place(7, 300, 2.5f, 90.0f, 0.6f, 0.7f, 1.4f, 0);
	const PackedFloat32Array b1 = b->place(7, 300, 2.5f, 90.0f, 0.6f, 0.7f, 1.4f, 0);
	EXPECT_TRUE(same_bits(a1, b1));
	const PackedFloat32Array a2 = a->place_around(9, -100.0f, 50.0f, 60.0f, 100, 1.5f, 1.0f, 2.0f);
	const PackedFloat32Array b2 = b->place_around(9, -100.0f, 50.0f, 60.0f, 100, 1.5f, 1.0f, 2.0f);
	EXPECT_TRUE(same_bits(a2, b2));
	EXPECT_GT(a1.size(), 0);
	EXPECT_GT(a2.size(), 0);
	// The ground maps agree too.
	Ref<Image> ma = a->render_map(-600.0f, -600.0f, 600.0f, 600.0f, 64, 48, PackedFloat32Array());
	Ref<Image> mb = b->render_map(-600.0f, -600.0f, 600.0f, 600.0f, 64, 48, PackedFloat32Array());
	ASSERT_TRUE(ma.is_valid());
	ASSERT_TRUE(mb.is_valid());
	EXPECT_TRUE(ma->get_data() == mb->get_data());
}

// The same seed draws the same candidates again; each one accepted before is now at distance 0
// from its own spot, so it is rejected and later candidates fill in.
TEST(VegScatterPlace, RepeatingACallGivesOtherPlants) {
	Ref<VegScatter> s = make_scatter();
	configure_forest(*s.ptr());
	const PackedFloat32Array first = s->place(21, 150, 2.0f, 1.0f, 0.0f, 1.0f, 1.0f);
	const PackedFloat32Array again = s->place(21, 150, 2.0f, 1.0f, 0.0f, 1.0f, 1.0f);
	// All 150 plants (600 floats) fit on the first call.
	ASSERT_EQ(first.size(), 600);
	ASSERT_GT(again.size(), 0);
	EXPECT_FALSE(same_bits(first, again));
	// Every candidate accepted the first time is now blocked by its own spot.
	for (int64_t p = 0; p < again.size(); p += 4) {
		for (int64_t q = 0; q < first.size(); q += 4) {
			ASSERT_FALSE(bits(again[p]) == bits(first[q]) && bits(again[p + 1]) == bits(first[q + 1]));
		}
	}
	// A fresh scatter repeats the first result exactly.
	Ref<VegScatter> fresh = make_scatter();
	configure_forest(*fresh.ptr());
	EXPECT_TRUE(same_bits(fresh->place(21, 150, 2.0f, 1.0f, 0.0f, 1.0f, 1.0f), first));
}

// With r 0 the distance d is 0, so cos(a) * 0 + cx is cx exactly; later candidates at the same
// point clash with the first spot.
TEST(VegScatterPlaceAround, EdgeCases) {
	// Radius 0: every candidate is the centre itself, so one plant at most.
	Ref<VegScatter> s = make_scatter();
	PackedFloat32Array a = s->call("place_around", 1, 10.5, -3.25, 0.0, 20, 1.0, 1.0, 1.0);
	ASSERT_EQ(a.size(), 4);
	EXPECT_FLOAT_BITS(a[0], 10.5f);
	EXPECT_FLOAT_BITS(a[1], -3.25f);
	// A disc wholly outside the area, or inside an exclusion, places nothing.
	Ref<VegScatter> out = make_scatter();
	// The centre is at 5000, outside the ±2000 bounds, so the whole disc lies outside them.
	EXPECT_EQ(out->place_around(1, 5000.0f, 0.0f, 100.0f, 20, 1.0f, 1.0f, 1.0f).size(), 0);
	Ref<VegScatter> ex = make_scatter();
	ex->add_exclusion_circle(0.0f, 0.0f, 200.0f);
	EXPECT_EQ(ex->place_around(1, 0.0f, 0.0f, 100.0f, 20, 1.0f, 1.0f, 1.0f).size(), 0);
	EXPECT_EQ(ex->get_occupancy_grid().get_spot_count(), 0u);
}

// The expected values follow the around stream for seed 0, with the same operand order as the
// implementation.
TEST(VegScatterPlaceAround, FirstCandidateFollowsTheStream) {
	// Draws 1-3 give the candidate, 4 and 5 the angle and the scale.
	Ref<VegScatter> s = make_scatter();
	const PackedFloat32Array a = s->place_around(0, 3.0f, -7.0f, 50.0f, 1, 1.0f, 1.0f, 3.0f);
	ASSERT_EQ(a.size(), 4);
	const float u[] = { k24(5449655), k24(12321716), k24(5807563), k24(10386634), k24(6372231) };
	const float angle = u[0] * 6.2831855f + 0.0f;
	const float q = std::sqrt(u[1]);
	const float d = (u[2] * 0.6f + 0.4f) * (q * 50.0f);
	EXPECT_FLOAT_BITS(a[0], std::cos(angle) * d + 3.0f);
	EXPECT_FLOAT_BITS(a[1], d * std::sin(angle) + -7.0f);
	EXPECT_FLOAT_BITS(a[2], u[3] * 6.2831855f + 0.0f);
	EXPECT_FLOAT_BITS(a[3], u[4] * (3.0f - 1.0f) + 1.0f);
}

// With spacing 0, the larger radius is 0, and 0 > d^2 never holds, so all 20 plants (80 floats)
// are placed; an earlier spot of radius 5 gives 25 > d^2 over the whole 4 m disc.
TEST(VegScatterPlaceAround, ZeroSpacingOnlyKeepsClearOfEarlierSpots) {
	// Plants of a call with spacing 0 do not keep apart from each other...
	Ref<VegScatter> s = make_scatter();
	EXPECT_EQ(s->place_around(3, 0.0f, 0.0f, 4.0f, 20, 0.0f, 1.0f, 1.0f).size(), 80);
	// ...but still keep clear of an earlier spot with a positive radius.
	Ref<VegScatter> t = make_scatter();
	t->occupy(0.0f, 0.0f, 5.0f);
	EXPECT_EQ(t->place_around(3, 0.0f, 0.0f, 4.0f, 20, 0.0f, 1.0f, 1.0f).size(), 0);
}

// The bound noise must be bit-identical to scatter_noise, including for a negative seed.
TEST(VegScatterNoise, BoundNoiseIsTheTwoOctaveSum) {
	Ref<VegScatter> s = make_scatter();
	struct Case {
		float x, z, scale;
		int32_t seed;
	};
	const Case cases[] = {
		{ 0.0f, 0.0f, 1.0f, 0 },
		{ 123.5f, -77.25f, 40.0f, 9 },
		{ -1500.0f, 1800.0f, 300.0f, -3 },
	};
	for (const Case &c : cases) {
		EXPECT_FLOAT_BITS((float)(double)s->call("noise", c.x, c.z, c.scale, c.seed), veg::scatter_noise(c.x, c.z, c.scale, c.seed));
	}
	EXPECT_TRUE(std::isnan((float)(double)s->call("noise", 1.0, 2.0, 0.0, 1)));
	// At an integer point with scale 1 the first octave is the lattice hash.
	EXPECT_FLOAT_BITS(s->noise(3.0f, 4.0f, 1.0f, 0), veg::value_noise(3.0f * 3.1f, 4.0f * 3.1f, 17u) * 0.3f + 0.7f * veg::hash2i(3, 4, 0u));
}

// Each case must return an empty array, report exactly one error naming VegScatter.place, and
// leave the grid empty.
TEST(VegScatterBadInput, PlacementRefusesWhatItCannotDoSoundly) {
	struct Case {
		const char *what;
		void (*setup)(VegScatter &);
		bool around;
		int32_t count;
		float spacing, scale_min, scale_max, cx, r;
	};
	// The lambda has no capture, so it converts to the setup function pointer.
	auto none = [](VegScatter &) {};
	// 71582789 * 30 = 2147483670, just above INT32_MAX, while 71582788 * 30 = 2147483640 still
	// fits; 80000000 * 30 also overflows.
	const Case cases[] = {
		{ "count whose attempt limit overflows", none, false, 71582789, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f },
		{ "largest count", none, false, INT32_MAX, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f },
		{ "NaN spacing", none, false, 10, NaN, 1.0f, 1.0f, 0.0f, 1.0f },
		{ "infinite spacing", none, false, 10, INF, 1.0f, 1.0f, 0.0f, 1.0f },
		{ "NaN scale", none, false, 10, 1.0f, NaN, 1.0f, 0.0f, 1.0f },
		{ "infinite scale", none, false, 10, 1.0f, 1.0f, -INF, 0.0f, 1.0f },
		{ "infinite area", [](VegScatter &s) { s.set_area(INF); }, false, 10, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f },
		{ "NaN bound", [](VegScatter &s) { s.set_bounds(0.0f, NaN, 0.0f, 1.0f); }, false, 10, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f },
		{ "bounds whose span overflows", [](VegScatter &s) { s.set_bounds(-3e38f, 3e38f, 0.0f, 1.0f); }, false, 10, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f },
		{ "around: overflowing count", none, true, 80000000, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f },
		{ "around: NaN centre", none, true, 10, 1.0f, 1.0f, 1.0f, NaN, 1.0f },
		{ "around: infinite radius", none, true, 10, 1.0f, 1.0f, 1.0f, 0.0f, INF },
		{ "around: NaN spacing", none, true, 10, NaN, 1.0f, 1.0f, 0.0f, 1.0f },
		{ "around: NaN scale", none, true, 10, 1.0f, 1.0f, NaN, 0.0f, 1.0f },
	};
	for (const Case &c : cases) {
		Ref<VegScatter> s = make_scatter();
		c.setup(*s.ptr());
		host::ErrorCapture capture;
		PackedFloat32Array a;
		if (c.around) {
			a = s->call("place_around", 1, c.cx, 0.0, c.r, c.count, c.spacing, c.scale_min, c.scale_max);
		} else {
			a = s->call("place", 1, c.count, c.spacing, 10.0, 0.0, c.scale_min, c.scale_max);
		}
		EXPECT_EQ(a.size(), 0) << c.what;
		EXPECT_EQ(capture.count(), 1u) << c.what;
		EXPECT_TRUE(capture.contains("VegScatter.place")) << c.what;
		EXPECT_EQ(s->get_occupancy_grid().get_spot_count(), 0u) << c.what;
	}
}

// The calls' large reaches cover more cells than the forest occupies, so PlainSpacing scans its
// map rather than walking the block; spacing -3 leaves spots with negative radii.
TEST(VegScatterPlace, HugeSpacingAfterASmallSpacedForestMatchesThePlainAlgorithm) {
	// A forest of spacing 3 (or -3) on a 600 m square, then calls over a
	// 4000 m square whose spacing dwarfs the forest's: candidates inside the
	// forest, at its edge and far beyond it, each seed of the list its own
	// history.
	struct Call {
		bool around;
		int32_t count;
		float spacing;
		float cx, cz, r;
	};
	const Call calls[] = {
		{ false, 40, 1000.0f, 0, 0, 0 },
		{ true, 30, 800.0f, 300.0f, 0.0f, 1500.0f },
		{ false, 60, 150.0f, 0, 0, 0 },
		{ true, 20, 5000.0f, -200.0f, 100.0f, 4000.0f },
		{ false, 40, -1000.0f, 0, 0, 0 },
		{ true, 40, 60.0f, 0.0f, 0.0f, 350.0f },
	};
	const int32_t seeds[] = { 3, -11 };
	for (const int32_t seed : seeds) {
		for (const float forest_spacing : { 3.0f, -3.0f }) {
			Ref<VegScatter> s = make_scatter();
			Ref<VegScatter> mirror = make_scatter();
			PlainSpacing grid;
			const Area forest{ -300.0f, 300.0f, -300.0f, 300.0f };
			s->set_area(300.0f);
			mirror->set_area(300.0f);
			// The forest is checked against a reference drawn over the same 600 m square, and its
			// spots stay in the shared grid for the calls that follow.
			const std::vector<float> trees = to_vector(s->place(seed, 3000, forest_spacing, 1.0f, 0.0f, 0.5f, 1.5f));
			ASSERT_EQ(trees, reference_place(*mirror.ptr(), grid, seed, 3000, forest_spacing, 1.0f, 0.0f, 0.5f, 1.5f, -1, forest));
			s->set_area(2000.0f);
			mirror->set_area(2000.0f);
			// Each call gets its own seed, seed * 100 + 1 onwards, so the -11 history uses
			// negative seeds.
			int call_seed = seed * 100;
			for (const Call &c : calls) {
				call_seed++;
				const std::string what = "seed " + std::to_string(seed) + ", forest spacing " + std::to_string(forest_spacing) + ", spacing " + std::to_string(c.spacing);
				std::vector<float> got;
				std::vector<float> expected;
				if (c.around) {
					got = to_vector(s->place_around(call_seed, c.cx, c.cz, c.r, c.count, c.spacing, 0.5f, 1.5f));
					expected = reference_place_around(*mirror.ptr(), grid, call_seed, c.cx, c.cz, c.r, c.count, c.spacing, 0.5f, 1.5f);
				} else {
					got = to_vector(s->place(call_seed, c.count, c.spacing, 1.0f, 0.0f, 0.5f, 1.5f));
					expected = reference_place(*mirror.ptr(), grid, call_seed, c.count, c.spacing, 1.0f, 0.0f, 0.5f, 1.5f, -1);
				}
				ASSERT_EQ(got.size(), expected.size()) << what;
				for (size_t k = 0; k < got.size(); k++) {
					ASSERT_EQ(bits(got[k]), bits(expected[k])) << what << ", float " << k;
				}
			}
		}
	}
}
