// Occupancy grid of the scatter: cell keys, the spacing query and its reach,
// insertion and enumeration order.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <vector>

#include "vegetation/occupancy_grid.hpp"

using godot::veg::OccupancyGrid;
using godot::veg::OccupiedSpot;
using godot::veg::ScatterRng;

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

// The query written as plainly as possible: visit every cell of the block in
// order and every spot of each, with cells in an ordered map.
struct ReferenceGrid {
	std::map<uint64_t, std::vector<OccupiedSpot>> cells;

	void occupy(float x, float z, float r) {
		const uint64_t key = OccupancyGrid::cell_key(OccupancyGrid::cell_index(x), OccupancyGrid::cell_index(z));
		cells[key].push_back({ x, z, r });
	}

	// Every existing cell whose indices lie within k of the query cell, as
	// the block walk would meet them (an existing cell is all the walk can
	// find, so taking them from the map gives the same set for any k).
	bool is_space_free(float x, float z, float r) const {
		const int64_t k = OccupancyGrid::search_reach(r);
		const int64_t ci = OccupancyGrid::cell_index(x);
		const int64_t cj = OccupancyGrid::cell_index(z);
		if (ci - k > ci + k) {
			return true;
		}
		for (const auto &cell : cells) {
			const int64_t i = int32_t(uint32_t(cell.first >> 32));
			const int64_t j = int32_t(uint32_t(cell.first));
			if (i < ci - k || i > ci + k || j < cj - k || j > cj + k) {
				continue;
			}
			{
				for (const OccupiedSpot &o : cell.second) {
					const float m = o.r > r ? o.r : r;
					if (m * m > (x - o.x) * (x - o.x) + (z - o.z) * (z - o.z)) {
						return false;
					}
				}
			}
		}
		return true;
	}
};

} // namespace

TEST(VegGrid, CellIndexAndKey) {
	struct Case {
		float x;
		int32_t i;
	};
	const Case cases[] = {
		{ 0.0f, 0 },
		{ 0.1f, 0 },
		{ -0.1f, -1 },
		{ 7.999f, 0 },
		{ 8.0f, 1 },
		{ -8.0f, -1 },
		{ -8.001f, -2 },
		{ -2000.0f, -250 },
		{ 1.0e12f, INT32_MIN },
		{ NaN, INT32_MIN },
		{ -INF, INT32_MIN },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(OccupancyGrid::cell_index(c.x), c.i) << c.x;
	}
	EXPECT_EQ(OccupancyGrid::cell_key(-1, 0), 0xFFFFFFFF00000000ull);
	EXPECT_EQ(OccupancyGrid::cell_key(0, -1), 0x00000000FFFFFFFFull);
	EXPECT_EQ(OccupancyGrid::cell_key(2, 3), 0x0000000200000003ull);
}

TEST(VegGrid, SearchReach) {
	struct Case {
		float r;
		int32_t k;
	};
	const Case cases[] = {
		{ -5.9f, 1 },
		{ 0.0f, 1 },
		{ 2.0f, 1 },
		{ 2.000001f, 2 },
		{ 2.0000002f, 1 }, // 6 + r rounds to 8
		{ 10.0f, 2 },
		{ 10.00001f, 3 },
		{ 18.0f, 3 },
		{ -6.0f, 0 },
		{ -13.9f, 0 },
		{ -14.0f, -1 },
		{ -100.0f, -11 },
		{ NaN, INT32_MIN },
		{ 1.0e30f, INT32_MIN },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(OccupancyGrid::search_reach(c.r), c.k) << c.r;
	}
}

TEST(VegGrid, DistanceRule) {
	OccupancyGrid g;
	g.occupy(0.0f, 0.0f, 3.0f);
	struct Case {
		float x, z, r;
		bool free;
	};
	const Case cases[] = {
		{ 2.9f, 0.0f, 1.0f, false },
		{ 3.0f, 0.0f, 1.0f, true }, // 3 x 3 is not greater than 9
		{ 3.5f, 0.0f, 4.0f, false }, // the query's own radius is larger
		{ 0.0f, -2.9f, 1.0f, false },
		{ 0.0f, 0.0f, -13.9f, false }, // reach 0: only the own cell
		{ 0.0f, 0.0f, -14.0f, true }, // negative reach: nothing is looked at
		{ NaN, 0.0f, 1.0f, true },
		{ 0.0f, 0.0f, NaN, true },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(g.is_space_free(c.x, c.z, c.r), c.free) << c.x << "," << c.z << " r " << c.r;
	}
}

TEST(VegGrid, ReachIsSizedForRadiiUpToSix) {
	OccupancyGrid g;
	g.occupy(0.5f, 0.5f, 20.0f);
	// Distance 16 < 20, but the spot's cell is two cells away and r 0.5 reaches one.
	EXPECT_TRUE(g.is_space_free(16.5f, 0.5f, 0.5f));
	EXPECT_FALSE(g.is_space_free(8.5f, 0.5f, 0.5f));
	// A query with a larger radius reaches further.
	EXPECT_FALSE(g.is_space_free(16.5f, 0.5f, 3.0f));
}

TEST(VegGrid, NeighbourCellsAcrossZero) {
	OccupancyGrid g;
	g.occupy(-0.1f, 0.0f, 1.0f);
	EXPECT_EQ(g.get_cell_keys().at(0), 0xFFFFFFFF00000000ull);
	EXPECT_FALSE(g.is_space_free(0.1f, 0.0f, 0.5f));
	EXPECT_TRUE(g.is_space_free(0.9f, 0.0f, 0.5f)); // distance 1.0, not closer than 1
	OccupancyGrid h;
	h.occupy(0.1f, 0.0f, 1.0f);
	EXPECT_FALSE(h.is_space_free(-0.1f, 0.0f, 0.5f));
}

TEST(VegGrid, InsertionAndEnumerationOrder) {
	OccupancyGrid g;
	g.occupy(1.0f, 1.0f, 1.0f); // cell (0, 0)
	g.occupy(-5.0f, 20.0f, 2.0f); // cell (-1, 2)
	g.occupy(2.0f, 2.0f, 3.0f); // cell (0, 0) again
	g.occupy(100.0f, -100.0f, 4.0f); // cell (12, -13)
	g.occupy(1.0f, 1.0f, 1.0f); // duplicates are kept
	EXPECT_EQ(g.get_spot_count(), 5u);
	EXPECT_EQ(g.get_cell_count(), 3u);
	const std::vector<uint64_t> keys = g.get_cell_keys();
	ASSERT_EQ(keys.size(), 3u);
	EXPECT_EQ(keys[0], OccupancyGrid::cell_key(0, 0));
	EXPECT_EQ(keys[1], OccupancyGrid::cell_key(-1, 2));
	EXPECT_EQ(keys[2], OccupancyGrid::cell_key(12, -13));
	const std::vector<OccupiedSpot> c00 = g.get_cell_spots(0, 0);
	ASSERT_EQ(c00.size(), 3u);
	EXPECT_EQ(c00[0].r, 1.0f);
	EXPECT_EQ(c00[1].r, 3.0f);
	EXPECT_EQ(c00[2].r, 1.0f);
	EXPECT_TRUE(g.get_cell_spots(5, 5).empty());
	std::vector<float> radii;
	g.for_each_spot([&](const OccupiedSpot &s) { radii.push_back(s.r); });
	EXPECT_EQ(radii, (std::vector<float>{ 1.0f, 3.0f, 1.0f, 2.0f, 4.0f }));
}

TEST(VegGrid, MatchesPlainQueryOnRandomLayouts) {
	// Spots of many radii around the origin (tiles on both sides of zero),
	// queries of many radii: both the block walk and the full scan must agree
	// with the plain block walk.
	ScatterRng rng(42, 977, 13);
	for (int layout = 0; layout < 4; layout++) {
		OccupancyGrid g;
		ReferenceGrid ref;
		const int n = layout == 0 ? 3 : 400 * layout;
		for (int s = 0; s < n; s++) {
			const float x = rng.draw_range(-150.0f, 150.0f);
			const float z = rng.draw_range(-150.0f, 150.0f);
			const float r = rng.draw_range(-2.0f, 30.0f);
			g.occupy(x, z, r);
			ref.occupy(x, z, r);
		}
		for (int q = 0; q < 3000; q++) {
			const float x = rng.draw_range(-200.0f, 200.0f);
			const float z = rng.draw_range(-200.0f, 200.0f);
			const float r = rng.draw_range(-20.0f, 120.0f);
			ASSERT_EQ(g.is_space_free(x, z, r), ref.is_space_free(x, z, r)) << "layout " << layout << " at " << x << "," << z << " r " << r;
		}
	}
}

TEST(VegGrid, MatchesPlainQueryNearCellEdgesWithSmallRadii) {
	// Small radii let the query skip most of its block; points sit close to
	// cell edges (multiples of 8) on both sides of zero.
	ScatterRng rng(7, 7919, 3);
	auto near_edge = [&rng]() {
		const float edge = float(int32_t(rng.draw_range(-12.0f, 12.0f))) * 8.0f;
		return edge + rng.draw_range(-3.5f, 3.5f);
	};
	for (int layout = 0; layout < 3; layout++) {
		OccupancyGrid g;
		ReferenceGrid ref;
		for (int s = 0; s < 300 + 300 * layout; s++) {
			const float x = near_edge();
			const float z = near_edge();
			const float r = rng.draw_range(0.2f, 3.0f + float(layout));
			g.occupy(x, z, r);
			ref.occupy(x, z, r);
		}
		for (int q = 0; q < 5000; q++) {
			const float x = near_edge();
			const float z = near_edge();
			const float r = rng.draw_range(-1.0f, 4.0f);
			ASSERT_EQ(g.is_space_free(x, z, r), ref.is_space_free(x, z, r)) << "layout " << layout << " at " << x << "," << z << " r " << r;
		}
	}
}

TEST(VegGrid, NaNRadiusSpotBlocksLikeTheQueryRadius) {
	// max(NaN, r) is r: a NaN-radius spot blocks within the query's radius.
	OccupancyGrid g;
	g.occupy(0.0f, 0.0f, NaN);
	EXPECT_FALSE(g.is_space_free(0.9f, 0.0f, 1.0f));
	EXPECT_TRUE(g.is_space_free(1.0f, 0.0f, 1.0f));
}

TEST(VegGrid, HugeReachStaysBounded) {
	// A reach of 125 million cells would be 6e16 cells to visit one by one.
	OccupancyGrid g;
	g.occupy(0.0f, 0.0f, 1.0f);
	g.occupy(5.0e8f, 0.0f, 1.0f);
	EXPECT_FALSE(g.is_space_free(1.0e8f, 0.0f, 1.0e9f));
	EXPECT_TRUE(g.is_space_free(3.0e9f, 3.0e9f, 1.0e9f));
	// Points at the ends of the int32 cell range.
	OccupancyGrid e;
	e.occupy(-1.7e10f, 0.0f, 1.0f);
	e.occupy(1.7e10f, 0.0f, 1.0f);
	EXPECT_EQ(e.get_cell_count(), 2u);
	EXPECT_FALSE(e.is_space_free(-1.7e10f, 0.0f, 1.0f));
	EXPECT_FALSE(e.is_space_free(1.7e10f, 0.0f, 1.0f));
}

TEST(VegGrid, NegativeRadiiBlockByTheirSize) {
	// m = max(spot r, query r) may be negative; m * m still blocks within |m|.
	struct Case {
		float spot_r;
		float x, r;
		bool free;
	};
	const Case cases[] = {
		{ -5.0f, 3.0f, -5.0f, false }, // m -5: 25 > 9
		{ -5.0f, 5.0f, -5.0f, true }, // 25 is not greater than 25
		{ -5.0f, 3.0f, 0.0f, true }, // m 0 blocks nothing
		{ 0.0f, 3.0f, -5.0f, true }, // m 0 again
		{ -2.0f, 3.0f, -5.0f, true }, // m -2: 4 < 9
		{ -20.0f, 3.0f, -5.0f, false }, // m -5
		{ -13.0f, 7.0f, -13.0f, false }, // reach 0: the own cell, m -13
		{ -13.0f, 8.0f, -13.0f, true }, // next cell: outside a reach of 0
		{ -1.0e-30f, 1.0e-31f, -1.0e-30f, true }, // m * m is 0
	};
	for (const Case &c : cases) {
		OccupancyGrid g;
		ReferenceGrid ref;
		g.occupy(0.5f, 0.5f, c.spot_r);
		ref.occupy(0.5f, 0.5f, c.spot_r);
		const float x = 0.5f + c.x;
		EXPECT_EQ(ref.is_space_free(x, 0.5f, c.r), c.free) << "spot r " << c.spot_r << " at " << c.x << " r " << c.r;
		EXPECT_EQ(g.is_space_free(x, 0.5f, c.r), c.free) << "spot r " << c.spot_r << " at " << c.x << " r " << c.r;
	}
}

TEST(VegGrid, SpotsBeyondTheCellRangeAreFoundByPosition) {
	// Every coordinate beyond +-2^34 falls in the cell INT32_MIN; the rule
	// still measures real distances there, and the ends of the range meet.
	OccupancyGrid g;
	ReferenceGrid ref;
	const float spots[][3] = {
		{ 1.0e11f, 1.0e11f, 3.0f },
		{ -1.0e11f, 5.0f, 3.0f },
		{ 3.0e38f, -3.0e38f, 1.0e38f },
		{ -17179869184.0f, 0.0f, 3.0f }, // the lowest regular cell, also INT32_MIN
		{ 2.0e20f, 5.0e19f, INF },
	};
	for (const auto &s : spots) {
		g.occupy(s[0], s[1], s[2]);
		ref.occupy(s[0], s[1], s[2]);
	}
	const float queries[][3] = {
		{ 1.0e11f, 1.0e11f, 1.0f },
		{ 1.00000005e11f, 1.0e11f, 1.0f }, // the next float: 8192 m away
		{ -1.0e11f, 6.0f, 0.5f },
		{ 3.0e38f, -3.0e38f, 0.0f },
		{ -17179869184.0f, 2.0f, 0.0f },
		{ -17179869184.0f, 2.0f, 1.0f },
		{ 1.0e20f, 5.0e19f, 1.0f }, // the infinite radius blocks within 1.8e19 only
		{ 2.0e20f, 6.0e19f, 1.0f },
		{ 1.0e30f, 1.0e30f, 3.0f },
	};
	for (const auto &q : queries) {
		EXPECT_EQ(g.is_space_free(q[0], q[1], q[2]), ref.is_space_free(q[0], q[1], q[2])) << q[0] << "," << q[1] << " r " << q[2];
	}
	EXPECT_FALSE(g.is_space_free(1.0e11f, 1.0e11f, 1.0f));
	EXPECT_FALSE(g.is_space_free(3.0e38f, -3.0e38f, 0.0f));
	EXPECT_FALSE(g.is_space_free(2.0e20f, 6.0e19f, 1.0f));
	EXPECT_TRUE(g.is_space_free(1.0e20f, 5.0e19f, 1.0f));
}

namespace {

// A value drawn from the whole float range a spot or query may hold, spread
// over the kinds of value that take different paths: ordinary, near cell
// edges, near the end of the int32 cell range, huge, tiny, subnormal, zero of
// either sign, infinite and NaN.
float any_coordinate(ScatterRng &rng) {
	const float u = rng.draw();
	const float v = rng.draw_range(-1.0f, 1.0f);
	const int kind = int(u * 14.0f);
	switch (kind) {
		case 0:
		case 1:
		case 2:
			return v * 60.0f;
		case 3:
			return float(int32_t(v * 8.0f)) * 8.0f + rng.draw_range(-0.01f, 0.01f);
		case 4:
			return (v < 0.0f ? -17179869184.0f : 17179869184.0f) + rng.draw_range(-40.0f, 40.0f) * 1024.0f;
		case 5:
			return v * 1.0e11f;
		case 6:
			return v * 1.0e20f;
		case 7:
			return v * 3.0e38f;
		case 8:
			return v * 1.0e-30f;
		case 9:
			return v * 1.0e-40f; // subnormal
		case 10:
			return v < 0.0f ? -0.0f : 0.0f;
		case 11:
			return v < 0.0f ? -INF : INF;
		case 12:
			return NaN;
		default:
			return v * 5.0e9f;
	}
}

float any_radius(ScatterRng &rng) {
	static const float radii[] = { -20.0f, -14.0f, -13.9f, -8.0f, -6.0f, -5.0f, -2.0f, -1.0e-30f, -0.0f, 0.0f, 1.0e-30f, 0.5f, 2.0f, 3.0f, 6.0f, 20.0f, 100.0f, 1000.0f, 1.0e4f, 1.0e10f, 1.0e20f, 3.0e38f, INF, -INF, NaN };
	const float u = rng.draw();
	if (u < 0.3f) {
		return rng.draw_range(-15.0f, 25.0f);
	}
	return radii[int(rng.draw() * float(sizeof(radii) / sizeof(radii[0])))];
}

} // namespace

TEST(VegGrid, MatchesPlainQueryOverTheWholeRange) {
	// Spots and queries from the whole float range, queries often next to a
	// spot (at distances around its radius) so that blocking is decided near
	// the edge; each seed of the list is its own layout.
	const int32_t seeds[] = { 1, 2, 3, 42, 977, -7, 123456 };
	for (const int32_t seed : seeds) {
		ScatterRng rng(seed, 977, 13);
		OccupancyGrid g;
		ReferenceGrid ref;
		std::vector<OccupiedSpot> placed;
		for (int s = 0; s < 300; s++) {
			OccupiedSpot o{ any_coordinate(rng), any_coordinate(rng), any_radius(rng) };
			if (rng.draw() < 0.3f && !placed.empty()) {
				// Next to an earlier spot.
				const OccupiedSpot &p = placed[size_t(rng.draw() * float(placed.size()))];
				o.x = p.x + rng.draw_range(-1.5f, 1.5f) * (std::isfinite(p.r) ? std::fabs(p.r) : 1.0f);
				o.z = p.z + rng.draw_range(-1.5f, 1.5f);
			}
			g.occupy(o.x, o.z, o.r);
			ref.occupy(o.x, o.z, o.r);
			placed.push_back(o);
		}
		for (int q = 0; q < 3000; q++) {
			float x = any_coordinate(rng);
			float z = any_coordinate(rng);
			const float r = any_radius(rng);
			if (rng.draw() < 0.6f) {
				const OccupiedSpot &p = placed[size_t(rng.draw() * float(placed.size()))];
				const float reach = std::isfinite(p.r) && std::fabs(p.r) > 0.0f ? std::fabs(p.r) : (std::isfinite(r) ? std::fabs(r) + 1.0f : 1.0f);
				x = p.x + rng.draw_range(-1.2f, 1.2f) * reach;
				z = p.z + rng.draw_range(-1.2f, 1.2f) * reach;
			}
			ASSERT_EQ(g.is_space_free(x, z, r), ref.is_space_free(x, z, r)) << "seed " << seed << " at " << x << "," << z << " r " << r;
		}
		// Enumeration: cells in the order of their first spot (far and NaN
		// coordinates share the cell INT32_MIN), spots in insertion order.
		std::vector<uint64_t> first_use;
		std::map<uint64_t, std::vector<OccupiedSpot>> by_cell;
		for (const OccupiedSpot &o : placed) {
			const uint64_t key = OccupancyGrid::cell_key(OccupancyGrid::cell_index(o.x), OccupancyGrid::cell_index(o.z));
			if (by_cell[key].empty()) {
				first_use.push_back(key);
			}
			by_cell[key].push_back(o);
		}
		std::vector<OccupiedSpot> expected;
		for (const uint64_t key : first_use) {
			expected.insert(expected.end(), by_cell[key].begin(), by_cell[key].end());
		}
		std::vector<OccupiedSpot> got;
		g.for_each_spot([&](const OccupiedSpot &o) { got.push_back(o); });
		ASSERT_EQ(g.get_cell_keys(), first_use) << "seed " << seed;
		ASSERT_EQ(got.size(), expected.size()) << "seed " << seed;
		for (size_t k = 0; k < got.size(); k++) {
			ASSERT_EQ(std::memcmp(&got[k], &expected[k], sizeof(OccupiedSpot)), 0) << "seed " << seed << ", spot " << k;
		}
	}
}

TEST(VegGrid, ManyRadiusBandsAndLargeQueriesMatchThePlainQuery) {
	// Dense small spots beside sparse large ones, queried with radii far
	// larger than either: the wide searches take the walk over every spot.
	ScatterRng rng(11, 7919, 3);
	OccupancyGrid g;
	ReferenceGrid ref;
	for (int s = 0; s < 2000; s++) {
		const bool big = s % 50 == 0;
		const float x = rng.draw_range(-400.0f, 400.0f);
		const float z = rng.draw_range(-400.0f, 400.0f);
		const float r = big ? rng.draw_range(30.0f, 300.0f) : rng.draw_range(-3.0f, 3.0f);
		g.occupy(x, z, r);
		ref.occupy(x, z, r);
	}
	for (int q = 0; q < 2000; q++) {
		const float x = rng.draw_range(-600.0f, 600.0f);
		const float z = rng.draw_range(-600.0f, 600.0f);
		const float r = q % 3 == 0 ? rng.draw_range(-14.0f, 4.0f) : rng.draw_range(4.0f, 700.0f);
		ASSERT_EQ(g.is_space_free(x, z, r), ref.is_space_free(x, z, r)) << x << "," << z << " r " << r;
	}
}

TEST(VegGrid, KeepsAtMost32BytesPerSpot) {
	// Sparse (a spot per cell), dense (many per cell) and stacked (one point)
	// layouts, from a few thousand spots on.
	struct Case {
		const char *what;
		float side;
		float r;
	};
	const Case cases[] = {
		{ "sparse", 1.0e6f, 3.0f },
		{ "dense", 300.0f, 0.0f },
		{ "stacked", 0.0f, -20.0f },
		{ "large radii", 1.0e7f, 1.0e4f },
	};
	for (const Case &c : cases) {
		OccupancyGrid g;
		ScatterRng rng(3, 977, 13);
		for (int n = 1; n <= 200000; n++) {
			g.occupy(rng.draw_range(-c.side, c.side), rng.draw_range(-c.side, c.side), c.r);
			if (n >= 4096 && (n & (n - 1)) == 0) {
				EXPECT_LE(g.get_memory_bytes(), size_t(n) * 32) << c.what << ", " << n << " spots";
			}
		}
		EXPECT_LE(g.get_memory_bytes(), size_t(200000) * 32) << c.what;
	}
}

TEST(VegGrid, HugeQueriesAmongASmallSpacedForestMatchThePlainQuery) {
	// A forest of small radii (negative ones too) with clearings, a few large
	// spots at its edge, then queries whose radius dwarfs the forest's: inside
	// it, in the clearings, along its edge and far beyond, so that wide
	// searches are cut to the forest's box, walk its cells or test every spot.
	const int32_t seeds[] = { 5, 17, -3 };
	const float fixed_radii[] = { 1000.0f, 300.0f, 150.0f, 60.0f, 20.0f, 5000.0f, 1.0e5f, 3.0e38f, -1000.0f, -13.0f, NaN };
	for (const int32_t seed : seeds) {
		ScatterRng rng(seed, 7919, 3);
		OccupancyGrid g;
		ReferenceGrid ref;
		for (int s = 0; s < 12000; s++) {
			const float x = rng.draw_range(-300.0f, 300.0f);
			const float z = rng.draw_range(-300.0f, 300.0f);
			if ((x - 100.0f) * (x - 100.0f) + z * z < 6400.0f || (x + 150.0f) * (x + 150.0f) + (z - 150.0f) * (z - 150.0f) < 2500.0f) {
				continue; // clearings
			}
			const float r = rng.draw_range(-3.0f, 3.0f);
			g.occupy(x, z, r);
			ref.occupy(x, z, r);
		}
		const float big[][3] = { { 320.0f, 0.0f, 400.0f }, { -320.0f, -320.0f, -600.0f }, { 0.0f, 340.0f, 90.0f } };
		for (const auto &b : big) {
			g.occupy(b[0], b[1], b[2]);
			ref.occupy(b[0], b[1], b[2]);
		}
		for (int q = 0; q < 1500; q++) {
			const float pick = rng.draw();
			float x;
			float z;
			if (pick < 0.3f) {
				x = rng.draw_range(-2500.0f, 2500.0f);
				z = rng.draw_range(-2500.0f, 2500.0f);
			} else if (pick < 0.6f) {
				// Along the forest's edge, inside or out, with a radius that
				// reaches about as far as the edge when outside.
				const float along = rng.draw_range(-320.0f, 320.0f);
				const float out = rng.draw_range(-30.0f, 40.0f);
				const float across = rng.draw() < 0.5f ? -300.0f - out : 300.0f + out;
				const bool on_x = rng.draw() < 0.5f;
				x = on_x ? across : along;
				z = on_x ? along : across;
				if (out > 0.0f && rng.draw() < 0.7f) {
					const float r = out + rng.draw_range(-3.0f, 6.0f);
					ASSERT_EQ(g.is_space_free(x, z, r), ref.is_space_free(x, z, r)) << "seed " << seed << " at " << x << "," << z << " r " << r;
					continue;
				}
			} else {
				// In a clearing or near it.
				x = 100.0f + rng.draw_range(-90.0f, 90.0f);
				z = rng.draw_range(-90.0f, 90.0f);
			}
			const float r = rng.draw() < 0.5f ? fixed_radii[int(rng.draw() * float(sizeof(fixed_radii) / sizeof(fixed_radii[0])))] : rng.draw_range(4.0f, 3000.0f);
			ASSERT_EQ(g.is_space_free(x, z, r), ref.is_space_free(x, z, r)) << "seed " << seed << " at " << x << "," << z << " r " << r;
		}
	}
}
