// Record of every plant a scatter has accepted, for the spacing test of later
// plants and for drawing the ground map.
//
// The spacing test is defined on square cells of 8 m: a query looks at the
// cells within its reach k of the query cell and at every spot in them. How
// the spots are found is this grid's own affair, chosen so that the work of a
// query stays small for every input but one kind (see below):
//
// - Spots are kept once, in insertion order, in fixed chunks (16 bytes each).
// - For the search they are filed by radius band: a spot of radius |r| in
//   [2^(b+1), 2^(b+2)) (band 0: below 4) is filed in a cell of side
//   8 * 2^b m, so its blocking disc always fits in two cells per axis, and
//   spots that kept their spacing from each other are few per cell.
// - Cells of every band share one chained hash table (one 4-byte head per
//   bucket, a 4-byte link per spot), two to two and a half buckets per spot.
// - Beyond +-2^34 m the cells follow the float spacing, so huge coordinates
//   do not pile up in one overflow cell.
//
// A query works out, per band in use, how far any of its spots can block
// (the larger of its radius and the query's, from the band's smallest and
// largest radius) and looks only at the cells within that reach, within the
// query's block of 8 m cells and, when they are many, within the box of the
// band's spots. Bands with few such cells come first (a large query among
// small plants is mostly blocked by a large plant); a band with many is
// walked from the point's cell outwards, or, when its cells outnumber half
// the spots, every spot is tested instead. Every spot it looks at is tested
// with the exact rule and its 8 m cell checked against the block, so the
// answer is the plain rule's whatever the filing. What stays unbounded is a
// query that nothing blocks although many small plants stand within its
// reach (one in a forest clearing wider than its radius): it looks at every
// cell of its reach inside the forest's box, or at every spot. A query also
// goes over every band in use (at most 128).
//
// Cells are enumerated in the order in which they received their first spot
// (worked out when asked); the ground map darkens spots in that order.

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "vegetation/scatter_random.hpp"

namespace godot {
namespace veg {

struct OccupiedSpot {
	float x = 0.0f;
	float z = 0.0f;
	float r = 0.0f;
};

class OccupancyGrid {
public:
	static constexpr float CELL_SIZE = 8.0f;
	static constexpr float CELL_INV = 0.125f; // 1 / CELL_SIZE
	static constexpr uint32_t NONE = 0xFFFFFFFFu;
	// Upper bound on stored spots: keeps spot indices within 32 bits.
	static constexpr uint32_t MAX_SPOTS = uint32_t(1) << 30;

	// Squares of 4 x 4 cells (32 m) over which a caller may keep facts about
	// an area (placement remembers which are clear of exclusion shapes).
	// Tile t holds the cells [4 t, 4 t + 4) of an axis.
	static constexpr int TILE_SHIFT = 2;
	static constexpr double TILE_SIZE = 32.0;
	// Every point of a tile lies within this of its centre (16 sqrt 2 < 22.63).
	static constexpr double TILE_HALF_DIAGONAL = 22.63;

private:
	struct Spot {
		float x;
		float z;
		float r;
		uint32_t next; // next spot of the same bucket
	};
	static constexpr int CHUNK_SHIFT = 12;
	static constexpr uint32_t CHUNK = uint32_t(1) << CHUNK_SHIFT;
	static constexpr int BAND_COUNT = 128;
	static constexpr uint32_t MIN_GROUPS = 4;

	struct Band {
		float lo = 0.0f; // smallest and largest ordered radius filed
		float hi = 0.0f;
		uint32_t ordered = 0; // spots with an ordered (not NaN) radius
		bool has_nan = false;
		// The box of the band's spots (all have finite coordinates): its
		// keys bound the keys of every spot, so a query looks only where
		// the band has spots.
		float x0 = 0.0f;
		float x1 = 0.0f;
		float z0 = 0.0f;
		float z1 = 0.0f;
	};
	// The cells of a band that a query must look at, own cell included.
	struct BandRange {
		int64_t kx0, kx1, kz0, kz1;
		int64_t own_x, own_z;
		bool many; // more cells than a query looks at one by one first
		bool scan; // more cells than half the spots: test every spot instead
	};

	// Spots in insertion order: chunk c holds spots [c CHUNK, (c + 1) CHUNK);
	// the first chunk grows until it is whole.
	std::vector<std::unique_ptr<Spot[]>> chunks;
	uint32_t first_capacity = 0;
	uint32_t spot_count = 0;
	// Bucket heads, in groups of 16 (a tile's cells); at least two buckets
	// per filed spot, at most about 2.5 after growing.
	std::vector<uint32_t> buckets;
	uint32_t groups = 0; // of 16 buckets
	uint32_t filed = 0; // spots in the table (finite positions)
	Band bands[BAND_COUNT];
	uint64_t bands_used[2] = { 0, 0 };

	Spot &spot_at(uint32_t p_s) { return chunks[p_s >> CHUNK_SHIFT][p_s & (CHUNK - 1)]; }
	const Spot &spot_at(uint32_t p_s) const { return chunks[p_s >> CHUNK_SHIFT][p_s & (CHUNK - 1)]; }

	static int band_of(float p_r);
	uint32_t bucket_of(int p_band, int64_t p_kx, int64_t p_kz) const;
	void file(uint32_t p_s);
	void refile_all(uint32_t p_groups);
	static uint32_t groups_for(uint64_t p_spots);
	bool scan_all_blocks(float p_x, float p_z, float p_r, const int64_t p_block[4]) const;
	// False when no spot of band p_band can block the query (m = 0, or out of
	// reach, or outside the block or the band's box).
	bool band_range(int p_band, float p_x, float p_z, float p_r, const double p_bounds[4], BandRange &r_range) const;
	// Tests the spots of the range's cells: the point's own cell, the others
	// or both (p_part).
	enum { OWN_CELL = 1, OTHER_CELLS = 2 };
	bool band_blocks(int p_band, const BandRange &p_range, float p_x, float p_z, float p_r, float p_sure, const int64_t p_block[4], int p_part) const;
	// First-use rank of each spot's cell and the cells' keys in that order.
	void rank_cells(std::vector<uint32_t> &r_rank, std::vector<uint64_t> &r_keys) const;

public:
	// Cell index along one axis: exact floor of coordinate / 8, as int32
	// (INT32_MIN beyond the int32 range and for NaN).
	static int32_t cell_index(float p_coord) {
		return lattice_index(lattice_floor(p_coord * CELL_INV));
	}

	static uint64_t cell_key(int32_t p_i, int32_t p_j) {
		return (uint64_t(uint32_t(p_i)) << 32) | uint64_t(uint32_t(p_j));
	}

	// How many cells around the query cell a plant of radius p_r must look at:
	// ceil((6 + r) / 8), sized for stored radii up to 6. Negative for r <= -14
	// and for NaN (the index conversion gives INT32_MIN).
	static int32_t search_reach(float p_r) {
		return lattice_index(lattice_ceil((6.0f + p_r) * CELL_INV));
	}

	// The tile of a cell index, and the centre of tile p_t along its axis.
	static int32_t tile_of_cell(int32_t p_cell) { return p_cell >> TILE_SHIFT; }
	static double tile_centre(int64_t p_t) { return double(p_t) * TILE_SIZE + TILE_SIZE * 0.5; }

	// Whether a plant of radius p_r may stand at (p_x, p_z): no spot of the
	// (2k + 1)^2 cells around its cell (k = search_reach) lies closer than the
	// larger of the two radii (m * m > squared distance, x term first).
	bool is_space_free(float p_x, float p_z, float p_r) const;

	// Appends {x, z, r} to the list of the cell of (x, z). No duplicate check.
	// Returns false only when the grid is full (nothing is stored then).
	bool occupy(float p_x, float p_z, float p_r);

	// Room in the search table for p_more spots, so that a placement call
	// does not refile spots as it goes; trim() gives back what the call did
	// not use. Only a matter of speed.
	void reserve(size_t p_more);
	void trim();

	size_t get_spot_count() const { return spot_count; }
	size_t get_cell_count() const;
	// Heap bytes the grid holds (its capacity, not only what is used).
	size_t get_memory_bytes() const;

	// Calls p_fn(const OccupiedSpot &) for every spot: cells in enumeration
	// order, spots of a cell in insertion order.
	template <typename F>
	void for_each_spot(F &&p_fn) const {
		if (spot_count == 0) {
			return;
		}
		std::vector<uint32_t> rank;
		std::vector<uint64_t> keys;
		rank_cells(rank, keys);
		// Counting sort of the spots by their cell's rank, stable.
		std::vector<uint32_t> start(keys.size() + 1, 0);
		for (uint32_t s = 0; s < spot_count; s++) {
			start[rank[s] + 1]++;
		}
		for (size_t c = 0; c < keys.size(); c++) {
			start[c + 1] += start[c];
		}
		std::vector<uint32_t> order(spot_count);
		for (uint32_t s = 0; s < spot_count; s++) {
			order[start[rank[s]]++] = s;
		}
		rank.clear();
		rank.shrink_to_fit();
		for (uint32_t k = 0; k < spot_count; k++) {
			const Spot &sp = spot_at(order[k]);
			const OccupiedSpot o{ sp.x, sp.z, sp.r };
			p_fn(o);
		}
	}

	// The spots of one cell in insertion order (empty when the cell is new).
	std::vector<OccupiedSpot> get_cell_spots(int32_t p_i, int32_t p_j) const;

	// Cell keys in enumeration order.
	std::vector<uint64_t> get_cell_keys() const;
};

} // namespace veg
} // namespace godot
