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

	bool is_space_free(float x, float z, float r) const {
		const int64_t k = OccupancyGrid::search_reach(r);
		const int64_t ci = OccupancyGrid::cell_index(x);
		const int64_t cj = OccupancyGrid::cell_index(z);
		if (ci - k > ci + k) {
			return true;
		}
		for (int64_t i = ci - k; i <= ci + k; i++) {
			for (int64_t j = cj - k; j <= cj + k; j++) {
				if (i < INT32_MIN || i > INT32_MAX || j < INT32_MIN || j > INT32_MAX) {
					continue;
				}
				auto it = cells.find(OccupancyGrid::cell_key(int32_t(i), int32_t(j)));
				if (it == cells.end()) {
					continue;
				}
				for (const OccupiedSpot &o : it->second) {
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

TEST(VegGrid, OneCellTilesOfTheWindowMatchAPlainGrid) {
	// Tiles of the focused window that hold a single cell keep it without a
	// tile record until a second cell fills or the window moves; every step
	// must leave cells, spots and answers exactly as in a grid never focused.
	struct Step {
		bool refocus; // move the window away (tiles already made are refiled)
		float x, z;
	};
	struct Case {
		const char *name;
		std::vector<Step> steps;
	};
	const Case cases[] = {
		{ "one cell, three spots", { { false, 1.0f, 1.0f }, { false, 2.0f, 2.5f }, { false, 3.0f, 3.0f } } },
		{ "second cell of the tile, then the first again", { { false, 1.0f, 1.0f }, { false, 9.0f, 1.0f }, { false, 1.5f, 1.5f }, { false, 9.5f, 1.0f } } },
		{ "opposite corners of a tile", { { false, 0.0f, 0.0f }, { false, 31.9f, 31.9f }, { false, 0.1f, 31.9f } } },
		{ "negative side", { { false, -0.1f, -0.1f }, { false, -31.9f, -0.1f }, { false, -0.2f, -0.3f } } },
		{ "window moves, then more spots", { { false, 1.0f, 1.0f }, { false, 40.0f, 1.0f }, { true, 0.0f, 0.0f }, { false, 2.0f, 1.0f }, { false, 9.0f, 9.0f }, { false, 41.0f, 2.0f } } },
		{ "window moves before any second cell", { { false, -20.0f, 20.0f }, { true, 0.0f, 0.0f }, { false, -19.0f, 21.0f }, { true, 0.0f, 0.0f }, { false, -10.0f, 21.0f } } },
	};
	for (const Case &c : cases) {
		OccupancyGrid focused;
		OccupancyGrid plain;
		focused.focus(-64.0f, 64.0f, -64.0f, 64.0f, 16);
		// Many cells far off, so that wide queries walk the tiles of their
		// block rather than the list of cells.
		for (int k = 0; k < 64; k++) {
			focused.occupy(300.0f + 8.0f * float(k), 300.0f, 1.0f);
			plain.occupy(300.0f + 8.0f * float(k), 300.0f, 1.0f);
		}
		float away = 1000.0f;
		for (const Step &st : c.steps) {
			if (st.refocus) {
				focused.focus(away, away + 64.0f, away, away + 64.0f, 16);
				away += 1000.0f;
				continue;
			}
			focused.occupy(st.x, st.z, 1.0f);
			plain.occupy(st.x, st.z, 1.0f);
			ASSERT_EQ(focused.get_cell_keys(), plain.get_cell_keys()) << c.name;
			std::vector<OccupiedSpot> a;
			std::vector<OccupiedSpot> b;
			focused.for_each_spot([&](const OccupiedSpot &s) { a.push_back(s); });
			plain.for_each_spot([&](const OccupiedSpot &s) { b.push_back(s); });
			ASSERT_EQ(a.size(), b.size()) << c.name;
			for (size_t k = 0; k < a.size(); k++) {
				ASSERT_EQ(std::memcmp(&a[k], &b[k], sizeof(OccupiedSpot)), 0) << c.name << ", spot " << k;
			}
			for (const uint64_t key : plain.get_cell_keys()) {
				const int32_t i = int32_t(uint32_t(key >> 32));
				const int32_t j = int32_t(uint32_t(key));
				ASSERT_EQ(focused.get_cell_spots(i, j).size(), plain.get_cell_spots(i, j).size()) << c.name;
			}
			// Radius 1e9 takes the walk over the listed cells.
			for (const float r : { 0.5f, 3.0f, 20.0f, 1.0e9f }) {
				for (float qx = -40.0f; qx <= 48.0f; qx += 0.75f) {
					for (float qz = -40.0f; qz <= 40.0f; qz += 1.25f) {
						ASSERT_EQ(focused.is_space_free(qx, qz, r), plain.is_space_free(qx, qz, r)) << c.name << " at " << qx << "," << qz << " r " << r;
					}
				}
			}
		}
	}
}

TEST(VegGrid, FocusedWindowChangesNothing) {
	// Spots land inside and outside each window, windows move, grow, are
	// refused (too large, reversed, NaN) between spots: queries must agree with
	// the plain block walk, and cells and spots must enumerate exactly as in a
	// grid never focused.
	struct Focus {
		float x0, x1, z0, z1;
		size_t more;
	};
	const Focus focuses[] = {
		{ -100.0f, 60.0f, -80.0f, 40.0f, 100 },
		{ -100.0f, 60.0f, -80.0f, 40.0f, 100 }, // covered already
		{ 20.0f, 150.0f, -150.0f, -20.0f, 100 }, // grows to hold both
		{ -8000.0f, 8000.0f, -8000.0f, 8000.0f, 10 }, // too large for the spots: kept as it was
		{ -1.0e6f, 1.0e6f, -1.0e6f, 1.0e6f, 1u << 20 }, // too large in any case
		{ 50.0f, -50.0f, 0.0f, 10.0f, 10 }, // reversed: ignored
		{ NaN, 10.0f, 0.0f, 10.0f, 10 },
		{ -3.0e10f, 0.0f, 0.0f, 10.0f, 10 }, // beyond the cell range
		{ -7.9f, 0.1f, -0.1f, 7.9f, 1 }, // small, across zero
		{ -20000.0f, 20000.0f, -20000.0f, 20000.0f, 1u << 20 }, // large, but wanted
	};
	ScatterRng rng(5, 977, 13);
	OccupancyGrid focused;
	OccupancyGrid plain;
	ReferenceGrid ref;
	for (const Focus &f : focuses) {
		focused.focus(f.x0, f.x1, f.z0, f.z1, f.more);
		for (int s = 0; s < 250; s++) {
			const float x = rng.draw_range(-180.0f, 180.0f);
			const float z = rng.draw_range(-180.0f, 180.0f);
			const float r = rng.draw_range(0.5f, 5.0f);
			if (ref.is_space_free(x, z, r)) {
				focused.occupy(x, z, r);
				plain.occupy(x, z, r);
				ref.occupy(x, z, r);
			}
		}
		for (int q = 0; q < 1500; q++) {
			const float x = rng.draw_range(-200.0f, 200.0f);
			const float z = rng.draw_range(-200.0f, 200.0f);
			const float r = rng.draw_range(-1.0f, 8.0f);
			ASSERT_EQ(focused.is_space_free(x, z, r), ref.is_space_free(x, z, r)) << "focus " << f.x0 << "," << f.z0 << " at " << x << "," << z << " r " << r;
		}
	}
	ASSERT_EQ(focused.get_cell_keys(), plain.get_cell_keys());
	std::vector<OccupiedSpot> a;
	std::vector<OccupiedSpot> b;
	focused.for_each_spot([&](const OccupiedSpot &s) { a.push_back(s); });
	plain.for_each_spot([&](const OccupiedSpot &s) { b.push_back(s); });
	ASSERT_EQ(a.size(), b.size());
	EXPECT_GT(a.size(), 500u);
	for (size_t k = 0; k < a.size(); k++) {
		ASSERT_EQ(std::memcmp(&a[k], &b[k], sizeof(OccupiedSpot)), 0) << "spot " << k;
	}
	for (const uint64_t key : plain.get_cell_keys()) {
		const int32_t i = int32_t(uint32_t(key >> 32));
		const int32_t j = int32_t(uint32_t(key));
		ASSERT_EQ(focused.get_cell_spots(i, j).size(), plain.get_cell_spots(i, j).size());
	}
}
