// Record of every plant a scatter has accepted, in square cells of 8 m, for the
// spacing test of later plants and for drawing the ground map.
//
// Conceptually a hash map from a 64-bit cell key (the cell's int32 column i in
// the high half, its int32 row j in the low half) to the cell's spots in
// insertion order. The map is laid out for the spacing query, which reads a
// block of up to (2k + 1)^2 neighbouring cells for every placement attempt:
// cells are grouped in tiles of 4 x 4, the tiles live in an open-addressing
// table keyed by tile coordinates, and a tile is the sixteen list heads of
// its cells, one cache line. A query thus hashes one to four tiles instead of
// every cell. Spots live in one pool, chained per cell newest first; the
// enumeration walks each chain backwards to give insertion order.
//
// A caller that knows where most spots will go (a placement's bounds) can
// focus the grid on that rectangle: its tiles are then found by direct index
// in a flat window, and only tiles outside it go through the table. Where a
// tile is found never changes what is stored or the order of anything.
// A window tile with a single used cell keeps that cell's head in its window
// entry and gets a tile record only when a second cell fills: sparse scatters
// leave most tiles with one cell, and fresh memory is costly.
//
// The query also skips cells that lie farther from the point than any stored
// radius (and the query's own) can block; such cells cannot change the answer.
//
// Cells are enumerated in the order in which they received their first spot;
// the ground map darkens spots in that order.

#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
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
	static constexpr float CELL_INV = 0.125f; // 1 / 8 m
	static constexpr uint32_t NONE = 0xFFFFFFFFu;
	// Upper bound on stored spots (16 GiB of them): keeps pool indices and
	// the tile table's size within 32 bits.
	static constexpr uint32_t MAX_SPOTS = uint32_t(1) << 30;

private:
	static constexpr int TILE_SHIFT = 2;
	static constexpr int TILE_SIDE = 1 << TILE_SHIFT;
	static constexpr int TILE_CELLS = TILE_SIDE * TILE_SIDE;

	struct PoolSpot {
		OccupiedSpot spot;
		uint32_t next = NONE;
	};

	// Newest spot of each of a tile's cells, NONE where the cell is empty.
	struct Tile {
		uint32_t head[TILE_CELLS];
	};
	static constexpr uint32_t TILES_PER_BLOCK = 256;

	struct Slot {
		uint64_t key = 0;
		uint32_t tile = NONE;
	};

	// Window entries: 0 for no tile, tile + 1 for a tile record, or SINGLE |
	// local << SINGLE_LOCAL_SHIFT | head for a tile whose only used cell is
	// its cell `local`, with chain head `head`.
	static constexpr uint32_t SINGLE = 0x80000000u;
	static constexpr int SINGLE_LOCAL_SHIFT = 27;
	static constexpr uint32_t SINGLE_HEAD_MASK = (uint32_t(1) << SINGLE_LOCAL_SHIFT) - 1u;

	std::vector<Slot> slots; // power-of-two size, at most half full
	int slot_bits = 0;
	uint32_t hashed_count = 0; // tiles filed in the table
	// Flat window of tiles: the entries (see SINGLE) of the tiles with rows
	// [win_ti0, win_ti0 + win_rows) and columns [win_tj0, win_tj0 + win_cols).
	// Tiles inside it are not in the table.
	std::vector<uint32_t> window;
	int32_t win_ti0 = 0;
	int32_t win_tj0 = 0;
	uint32_t win_rows = 0;
	uint32_t win_cols = 0;
	// Tiles in fixed blocks, so growing never moves them.
	std::vector<std::unique_ptr<Tile[]>> tile_blocks;
	std::vector<uint64_t> tile_keys; // packed tile coordinates, by tile index
	uint32_t tile_count = 0;
	std::vector<PoolSpot> pool;
	// First spot of each cell, in enumeration order; the spot's coordinates
	// give the cell back.
	std::vector<uint32_t> cells;
	// Largest radius stored (NaN radii aside); +inf once an infinite one is.
	float max_r = -std::numeric_limits<float>::infinity();

	Tile &tile_at(uint32_t p_t) { return tile_blocks[p_t / TILES_PER_BLOCK][p_t % TILES_PER_BLOCK]; }
	const Tile &tile_at(uint32_t p_t) const { return tile_blocks[p_t / TILES_PER_BLOCK][p_t % TILES_PER_BLOCK]; }

	static uint32_t local_of(int32_t p_i, int32_t p_j) {
		return (uint32_t(p_i & (TILE_SIDE - 1)) << TILE_SHIFT) | uint32_t(p_j & (TILE_SIDE - 1));
	}

	// The cell of a stored spot, as occupy worked it out.
	void spot_cell(uint32_t p_spot, int32_t &r_i, int32_t &r_j) const {
		r_i = cell_index(pool[p_spot].spot.x);
		r_j = cell_index(pool[p_spot].spot.z);
	}

	static uint64_t pack(int32_t p_a, int32_t p_b) {
		return (uint64_t(uint32_t(p_a)) << 32) | uint64_t(uint32_t(p_b));
	}

	uint32_t slot_of(uint64_t p_tile_key) const {
		return uint32_t((p_tile_key * 0x9E3779B97F4A7C15ull) >> (64 - slot_bits));
	}

	// Place of a tile in the window, or NONE outside it.
	uint32_t window_index(int32_t p_ti, int32_t p_tj) const {
		const uint32_t di = uint32_t(p_ti) - uint32_t(win_ti0);
		const uint32_t dj = uint32_t(p_tj) - uint32_t(win_tj0);
		if (di < win_rows && dj < win_cols) {
			return di * win_cols + dj;
		}
		return NONE;
	}

	// The window entry form (see SINGLE) of tile (p_ti, p_tj), also for
	// tiles in the table: 0 when the tile does not exist.
	uint32_t find_entry(int32_t p_ti, int32_t p_tj) const {
		const uint32_t w = window_index(p_ti, p_tj);
		if (w != NONE) {
			return window[w];
		}
		return find_hashed_tile(p_ti, p_tj) + 1u;
	}

	// Head of the chain of cell (p_i, p_j); NONE when the cell is empty.
	uint32_t cell_head(int32_t p_i, int32_t p_j) const {
		const uint32_t e = find_entry(p_i >> TILE_SHIFT, p_j >> TILE_SHIFT);
		if (e == 0) {
			return NONE;
		}
		const uint32_t local = local_of(p_i, p_j);
		if (e & SINGLE) {
			return ((e >> SINGLE_LOCAL_SHIFT) & (TILE_CELLS - 1)) == local ? (e & SINGLE_HEAD_MASK) : NONE;
		}
		return tile_at(e - 1u).head[local];
	}

	uint32_t find_hashed_tile(int32_t p_ti, int32_t p_tj) const {
		if (slot_bits == 0) {
			return NONE;
		}
		const uint64_t key = pack(p_ti, p_tj);
		const uint32_t mask = (uint32_t(1) << slot_bits) - 1u;
		for (uint32_t s = slot_of(key);; s = (s + 1u) & mask) {
			const Slot &slot = slots[s];
			if (slot.tile == NONE) {
				return NONE;
			}
			if (slot.key == key) {
				return slot.tile;
			}
		}
	}

	void grow_table() {
		const int new_bits = slot_bits == 0 ? 6 : slot_bits + 1;
		std::vector<Slot> old;
		old.swap(slots);
		slots.assign(size_t(1) << new_bits, Slot());
		slot_bits = new_bits;
		const uint32_t mask = (uint32_t(1) << slot_bits) - 1u;
		for (const Slot &o : old) {
			if (o.tile == NONE) {
				continue;
			}
			uint32_t s = slot_of(o.key);
			while (slots[s].tile != NONE) {
				s = (s + 1u) & mask;
			}
			slots[s] = o;
		}
	}

	// Files a tile in the table (the tile is not in it yet).
	void hash_insert(uint64_t p_key, uint32_t p_tile) {
		if ((uint64_t(hashed_count) + 1) * 2 > slots.size()) {
			grow_table();
		}
		const uint32_t mask = (uint32_t(1) << slot_bits) - 1u;
		uint32_t s = slot_of(p_key);
		while (slots[s].tile != NONE) {
			s = (s + 1u) & mask;
		}
		slots[s].key = p_key;
		slots[s].tile = p_tile;
		hashed_count++;
	}

	// A new tile record with every cell empty; the caller files it.
	uint32_t new_tile(uint64_t p_key) {
		const uint32_t index = tile_count;
		if (index % TILES_PER_BLOCK == 0) {
			tile_blocks.emplace_back(new Tile[TILES_PER_BLOCK]);
		}
		tile_count++;
		Tile &t = tile_at(index);
		for (int c = 0; c < TILE_CELLS; c++) {
			t.head[c] = NONE;
		}
		tile_keys.push_back(p_key);
		return index;
	}

	// Gives the one-cell window tile with entry r_entry a tile record.
	void promote(uint32_t &r_entry, int32_t p_ti, int32_t p_tj) {
		const uint32_t t = new_tile(pack(p_ti, p_tj));
		tile_at(t).head[(r_entry >> SINGLE_LOCAL_SHIFT) & (TILE_CELLS - 1)] = r_entry & SINGLE_HEAD_MASK;
		r_entry = t + 1u;
	}

	// The tile record of tile (p_ti, p_tj), added when missing. A one-cell
	// window tile must have been promoted first.
	uint32_t find_or_add_tile(int32_t p_ti, int32_t p_tj) {
		const uint32_t w = window_index(p_ti, p_tj);
		const uint32_t found = w != NONE ? window[w] - 1u : find_hashed_tile(p_ti, p_tj);
		if (found != NONE) {
			return found;
		}
		const uint64_t key = pack(p_ti, p_tj);
		const uint32_t index = new_tile(key);
		if (w != NONE) {
			window[w] = index + 1u;
		} else {
			hash_insert(key, index);
		}
		return index;
	}

	// Does any spot of the chain starting at p_head keep a plant of radius
	// p_r at (p_x, p_z) away? The distance rule: the larger radius wins and
	// the comparison is strict, squares summed x first.
	bool chain_blocks(uint32_t p_head, float p_x, float p_z, float p_r) const {
		for (uint32_t s = p_head; s != NONE; s = pool[s].next) {
			const OccupiedSpot &o = pool[s].spot;
			const float m = o.r > p_r ? o.r : p_r;
			const float dx = p_x - o.x;
			const float dz = p_z - o.z;
			if (m * m > dx * dx + dz * dz) {
				return true;
			}
		}
		return false;
	}

	// chain_blocks for cell (p_i, p_j), which may not exist.
	bool cell_blocks(int32_t p_i, int32_t p_j, float p_x, float p_z, float p_r) const {
		const uint32_t head = cell_head(p_i, p_j);
		return head != NONE && chain_blocks(head, p_x, p_z, p_r);
	}

	// Narrows the cell range [r_lo, r_hi] along one axis to the cells that a
	// spot could block from: a spot blocks only within max(stored radius, r)
	// of the point, so cells wholly farther than that are skipped. Worked in
	// double with a margin, so rounding of the float distance test can never
	// make a skipped spot count. Cell index INT32_MIN also collects points
	// beyond the int32 range and NaN, so ranges that reach it stay whole.
	void narrow_to_blocking_reach(float p_v, int32_t p_cell, float p_r, int64_t &r_lo, int64_t &r_hi) const {
		const float m = max_r > p_r ? max_r : p_r;
		if (!std::isfinite(m) || !std::isfinite(p_v) || p_cell == INT32_MIN) {
			return;
		}
		const double reach = double(m) * 1.001 + 0.001;
		const double lo_v = (double(p_v) - reach) * 0.125;
		const double hi_v = (double(p_v) + reach) * 0.125;
		// Beyond the int32 cell range (and NaN) the block stays as it is.
		if (!(lo_v > double(INT32_MIN) + 2.0) || !(hi_v < double(INT32_MAX) - 1.0)) {
			return;
		}
		// Floors by truncation (the values fit in int64), cheaper than floor().
		int64_t lo = int64_t(lo_v);
		lo -= int64_t(double(lo) > lo_v);
		int64_t hi = int64_t(hi_v);
		hi -= int64_t(double(hi) > hi_v);
		if (lo > r_lo) {
			r_lo = lo;
		}
		if (hi < r_hi) {
			r_hi = hi;
		}
	}

public:
	// Cell index along one axis: exact floor of coordinate / 8, as int32.
	static int32_t cell_index(float p_coord) {
		return lattice_index(lattice_floor(p_coord * CELL_INV));
	}

	static uint64_t cell_key(int32_t p_i, int32_t p_j) {
		return pack(p_i, p_j);
	}

	// How many cells around the query cell a plant of radius p_r must look at:
	// ceil((6 + r) / 8), sized for stored radii up to 6. Negative for r <= -14
	// and for NaN (the index conversion gives INT32_MIN).
	static int32_t search_reach(float p_r) {
		return lattice_index(lattice_ceil((6.0f + p_r) * CELL_INV));
	}

	bool is_space_free(float p_x, float p_z, float p_r) const {
		const int32_t k = search_reach(p_r);
		if (k < 0) {
			return true;
		}
		if (cells.empty()) {
			return true;
		}
		const int32_t ci = cell_index(p_x);
		const int32_t cj = cell_index(p_z);
		// Cells outside the int32 range do not exist.
		int64_t i0 = int64_t(ci) - k < INT32_MIN ? INT32_MIN : int64_t(ci) - k;
		int64_t i1 = int64_t(ci) + k > INT32_MAX ? INT32_MAX : int64_t(ci) + k;
		int64_t j0 = int64_t(cj) - k < INT32_MIN ? INT32_MIN : int64_t(cj) - k;
		int64_t j1 = int64_t(cj) + k > INT32_MAX ? INT32_MAX : int64_t(cj) + k;
		narrow_to_blocking_reach(p_x, ci, p_r, i0, i1);
		narrow_to_blocking_reach(p_z, cj, p_r, j0, j1);
		if (i0 > i1 || j0 > j1) {
			return true;
		}

		// A huge reach would visit more cells than exist: look at the cells
		// that exist instead. The answer does not depend on the order.
		const uint64_t rows = uint64_t(i1 - i0 + 1);
		const uint64_t cols = uint64_t(j1 - j0 + 1);
		// The usual block of up to 2 x 2 cells: the point's own cell first,
		// where a blocking spot is likeliest, then the others.
		if (rows <= 2 && cols <= 2) {
			const bool own_inside = ci >= i0 && ci <= i1 && cj >= j0 && cj <= j1;
			if (own_inside && cell_blocks(ci, cj, p_x, p_z, p_r)) {
				return false;
			}
			for (int64_t i = i0; i <= i1; i++) {
				for (int64_t j = j0; j <= j1; j++) {
					if (own_inside && i == ci && j == cj) {
						continue;
					}
					if (cell_blocks(int32_t(i), int32_t(j), p_x, p_z, p_r)) {
						return false;
					}
				}
			}
			return true;
		}
		if (rows > 4096 || cols > 4096 || rows * cols > cells.size() * 4) {
			for (const uint32_t first : cells) {
				int32_t ci2;
				int32_t cj2;
				spot_cell(first, ci2, cj2);
				if (ci2 < i0 || ci2 > i1 || cj2 < j0 || cj2 > j1) {
					continue;
				}
				if (chain_blocks(cell_head(ci2, cj2), p_x, p_z, p_r)) {
					return false;
				}
			}
			return true;
		}

		for (int64_t ti = i0 >> TILE_SHIFT; ti <= (i1 >> TILE_SHIFT); ti++) {
			for (int64_t tj = j0 >> TILE_SHIFT; tj <= (j1 >> TILE_SHIFT); tj++) {
				const uint32_t e = find_entry(int32_t(ti), int32_t(tj));
				if (e == 0) {
					continue;
				}
				const int64_t base_i = ti * TILE_SIDE;
				const int64_t base_j = tj * TILE_SIDE;
				const int li0 = int(i0 > base_i ? i0 - base_i : 0);
				const int li1 = int(i1 < base_i + TILE_SIDE - 1 ? i1 - base_i : TILE_SIDE - 1);
				const int lj0 = int(j0 > base_j ? j0 - base_j : 0);
				const int lj1 = int(j1 < base_j + TILE_SIDE - 1 ? j1 - base_j : TILE_SIDE - 1);
				if (e & SINGLE) {
					const int local = int((e >> SINGLE_LOCAL_SHIFT) & (TILE_CELLS - 1));
					const int li = local >> TILE_SHIFT;
					const int lj = local & (TILE_SIDE - 1);
					if (li >= li0 && li <= li1 && lj >= lj0 && lj <= lj1 && chain_blocks(e & SINGLE_HEAD_MASK, p_x, p_z, p_r)) {
						return false;
					}
					continue;
				}
				const Tile &tile = tile_at(e - 1u);
				for (int li = li0; li <= li1; li++) {
					const uint32_t *row = tile.head + (li << TILE_SHIFT);
					for (int lj = lj0; lj <= lj1; lj++) {
						if (row[lj] != NONE && chain_blocks(row[lj], p_x, p_z, p_r)) {
							return false;
						}
					}
				}
			}
		}
		return true;
	}

	// Appends {x, z, r} to the list of the cell of (x, z). No duplicate check.
	// Returns false only when the pool is full (nothing is stored then).
	bool occupy(float p_x, float p_z, float p_r) {
		if (pool.size() >= MAX_SPOTS) {
			return false;
		}
		const int32_t i = cell_index(p_x);
		const int32_t j = cell_index(p_z);
		const int32_t ti = i >> TILE_SHIFT;
		const int32_t tj = j >> TILE_SHIFT;
		const uint32_t local = local_of(i, j);
		const uint32_t index = uint32_t(pool.size());
		PoolSpot ps;
		ps.spot.x = p_x;
		ps.spot.z = p_z;
		ps.spot.r = p_r;
		// A window tile holds one cell in its entry as long as it can.
		const uint32_t w = window_index(ti, tj);
		if (w != NONE && (window[w] == 0 || (window[w] & SINGLE))) {
			uint32_t &e = window[w];
			const bool fits = index <= SINGLE_HEAD_MASK;
			if (e == 0 && fits) {
				ps.next = NONE;
				pool.push_back(ps);
				cells.push_back(index);
				e = SINGLE | (local << SINGLE_LOCAL_SHIFT) | index;
				raise_max_r(p_r);
				return true;
			}
			if (e != 0 && fits && ((e >> SINGLE_LOCAL_SHIFT) & (TILE_CELLS - 1)) == local) {
				ps.next = e & SINGLE_HEAD_MASK;
				pool.push_back(ps);
				e = SINGLE | (local << SINGLE_LOCAL_SHIFT) | index;
				raise_max_r(p_r);
				return true;
			}
			if (e != 0) {
				promote(e, ti, tj);
			}
		}
		const uint32_t t = find_or_add_tile(ti, tj);
		pool.push_back(ps);
		uint32_t &head = tile_at(t).head[local];
		if (head == NONE) {
			cells.push_back(index);
		}
		pool[index].next = head;
		head = index;
		raise_max_r(p_r);
		return true;
	}

	void raise_max_r(float p_r) {
		// A NaN radius blocks like the query's own radius (the larger-radius
		// comparison is false), so only ordered values raise the maximum.
		if (p_r > max_r) {
			max_r = p_r;
		}
	}

	// Largest window, in tiles (4 bytes each).
	static constexpr uint64_t MAX_WINDOW_TILES = uint64_t(1) << 22;

	// Finds the tiles of the cells of [p_x0, p_x1] x [p_z0, p_z1] by direct
	// index from now on, when that window is not larger than a few times the
	// tiles p_more more spots could need (and MAX_WINDOW_TILES); otherwise, and
	// when the current window already covers the rectangle, nothing changes.
	// Only a matter of speed: no effect on results.
	void focus(float p_x0, float p_x1, float p_z0, float p_z1, size_t p_more) {
		if (!(p_x0 <= p_x1) || !(p_z0 <= p_z1)) {
			return;
		}
		const int32_t ci0 = cell_index(p_x0);
		const int32_t ci1 = cell_index(p_x1);
		const int32_t cj0 = cell_index(p_z0);
		const int32_t cj1 = cell_index(p_z1);
		// INT32_MIN also stands for out of range and NaN.
		if (ci0 == INT32_MIN || ci1 == INT32_MIN || cj0 == INT32_MIN || cj1 == INT32_MIN) {
			return;
		}
		int32_t ti0 = ci0 >> TILE_SHIFT;
		int32_t ti1 = ci1 >> TILE_SHIFT;
		int32_t tj0 = cj0 >> TILE_SHIFT;
		int32_t tj1 = cj1 >> TILE_SHIFT;
		if (window_index(ti0, tj0) != NONE && window_index(ti1, tj1) != NONE) {
			return;
		}
		const uint64_t budget = std::min<uint64_t>(MAX_WINDOW_TILES, 16 * (uint64_t(pool.size()) + p_more) + 65536);
		// Grow the window to hold both rectangles when that fits, so that
		// calls alternating between two areas do not refile every time.
		if (win_rows > 0) {
			const int32_t ui0 = std::min(ti0, win_ti0);
			const int32_t ui1 = std::max(ti1, int32_t(int64_t(win_ti0) + win_rows - 1));
			const int32_t uj0 = std::min(tj0, win_tj0);
			const int32_t uj1 = std::max(tj1, int32_t(int64_t(win_tj0) + win_cols - 1));
			if (uint64_t(int64_t(ui1) - ui0 + 1) * uint64_t(int64_t(uj1) - uj0 + 1) <= budget) {
				ti0 = ui0;
				ti1 = ui1;
				tj0 = uj0;
				tj1 = uj1;
			}
		}
		const uint64_t rows = uint64_t(int64_t(ti1) - ti0 + 1);
		const uint64_t cols = uint64_t(int64_t(tj1) - tj0 + 1);
		if (rows * cols > budget) {
			return;
		}
		// One-cell tiles live in the old window's entries: give them records
		// before it goes.
		for (size_t w = 0; w < window.size(); w++) {
			if (window[w] & SINGLE) {
				promote(window[w], int32_t(uint32_t(win_ti0) + uint32_t(w / win_cols)), int32_t(uint32_t(win_tj0) + uint32_t(w % win_cols)));
			}
		}
		win_ti0 = ti0;
		win_tj0 = tj0;
		win_rows = uint32_t(rows);
		win_cols = uint32_t(cols);
		window.assign(size_t(rows * cols), 0u);
		// Refile every tile: the window's in place, the others in the table.
		slots.clear();
		slot_bits = 0;
		hashed_count = 0;
		for (uint32_t t = 0; t < tile_count; t++) {
			const uint64_t key = tile_keys[t];
			const uint32_t w = window_index(int32_t(uint32_t(key >> 32)), int32_t(uint32_t(key)));
			if (w != NONE) {
				window[w] = t + 1u;
			} else {
				hash_insert(key, t);
			}
		}
	}

	// Room for p_more spots without moving the pool (a hint; no effect on
	// results).
	void reserve_spots(size_t p_more) {
		pool.reserve(pool.size() + p_more);
		cells.reserve(cells.size() + p_more);
		// A spot opens at most one tile.
		tile_keys.reserve(tile_keys.size() + p_more);
	}

	size_t get_cell_count() const { return cells.size(); }
	size_t get_spot_count() const { return pool.size(); }

	// Calls p_fn(const OccupiedSpot &) for every spot: cells in enumeration
	// order, spots of a cell in insertion order.
	template <typename F>
	void for_each_spot(F &&p_fn) const {
		std::vector<uint32_t> chain;
		for (const uint32_t first : cells) {
			chain.clear();
			int32_t i;
			int32_t j;
			spot_cell(first, i, j);
			for (uint32_t s = cell_head(i, j); s != NONE; s = pool[s].next) {
				chain.push_back(s);
			}
			for (size_t k = chain.size(); k > 0; k--) {
				p_fn(pool[chain[k - 1]].spot);
			}
		}
	}

	// The spots of one cell in insertion order (empty when the cell is new).
	std::vector<OccupiedSpot> get_cell_spots(int32_t p_i, int32_t p_j) const {
		std::vector<OccupiedSpot> out;
		for (uint32_t s = cell_head(p_i, p_j); s != NONE; s = pool[s].next) {
			out.push_back(pool[s].spot);
		}
		std::reverse(out.begin(), out.end());
		return out;
	}

	// Cell keys in enumeration order.
	std::vector<uint64_t> get_cell_keys() const {
		std::vector<uint64_t> out;
		out.reserve(cells.size());
		for (const uint32_t first : cells) {
			int32_t i;
			int32_t j;
			spot_cell(first, i, j);
			out.push_back(cell_key(i, j));
		}
		return out;
	}
};

} // namespace veg
} // namespace godot
