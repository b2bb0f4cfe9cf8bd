// Record of every plant a scatter has accepted, in square cells of 8 m, for the
// spacing test of later plants and for drawing the ground map.
//
// Conceptually a hash map from a 64-bit cell key (the cell's int32 column i in
// the high half, its int32 row j in the low half) to the cell's spots in
// insertion order. The map is laid out for the spacing query, which reads a
// block of up to (2k + 1)^2 neighbouring cells for every placement attempt:
// cells are grouped in tiles of 8 x 8, the tiles live in an open-addressing
// table keyed by tile coordinates, and a tile holds the head of each of its
// cells' spot lists. A query thus touches one to four tiles instead of
// hashing every cell. Spots live in one pool, chained per cell.
//
// Cells are enumerated in the order in which they received their first spot;
// the ground map darkens spots in that order.

#pragma once

#include <cstdint>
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
	// Upper bound on stored spots; the pool is indexed by 32 bits.
	static constexpr uint32_t MAX_SPOTS = 0xFFFFFFF0u;

private:
	static constexpr int TILE_SHIFT = 3;
	static constexpr int TILE_SIDE = 1 << TILE_SHIFT;
	static constexpr int TILE_CELLS = TILE_SIDE * TILE_SIDE;

	struct PoolSpot {
		OccupiedSpot spot;
		uint32_t next = NONE;
	};

	struct Tile {
		uint32_t head[TILE_CELLS];
		uint32_t tail[TILE_CELLS];
	};

	struct Slot {
		uint64_t key = 0;
		uint32_t tile = NONE;
	};

	struct CellRef {
		int32_t i = 0;
		int32_t j = 0;
		uint32_t tile = 0;
		uint32_t local = 0;
	};

	std::vector<Slot> slots; // power-of-two size, at most half full
	int slot_bits = 0;
	std::vector<Tile> tiles;
	std::vector<PoolSpot> pool;
	std::vector<CellRef> cells; // enumeration order

	static uint64_t pack(int32_t p_a, int32_t p_b) {
		return (uint64_t(uint32_t(p_a)) << 32) | uint64_t(uint32_t(p_b));
	}

	uint32_t slot_of(uint64_t p_tile_key) const {
		return uint32_t((p_tile_key * 0x9E3779B97F4A7C15ull) >> (64 - slot_bits));
	}

	uint32_t find_tile(int32_t p_ti, int32_t p_tj) const {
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

	uint32_t find_or_add_tile(int32_t p_ti, int32_t p_tj) {
		const uint32_t found = find_tile(p_ti, p_tj);
		if (found != NONE) {
			return found;
		}
		if ((tiles.size() + 1) * 2 > slots.size()) {
			grow_table();
		}
		const uint64_t key = pack(p_ti, p_tj);
		const uint32_t mask = (uint32_t(1) << slot_bits) - 1u;
		uint32_t s = slot_of(key);
		while (slots[s].tile != NONE) {
			s = (s + 1u) & mask;
		}
		const uint32_t index = uint32_t(tiles.size());
		tiles.emplace_back();
		Tile &t = tiles.back();
		for (int c = 0; c < TILE_CELLS; c++) {
			t.head[c] = NONE;
			t.tail[c] = NONE;
		}
		slots[s].key = key;
		slots[s].tile = index;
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
		const int64_t ci = cell_index(p_x);
		const int64_t cj = cell_index(p_z);
		// Cells outside the int32 range do not exist.
		const int64_t i0 = ci - k < INT32_MIN ? INT32_MIN : ci - k;
		const int64_t i1 = ci + k > INT32_MAX ? INT32_MAX : ci + k;
		const int64_t j0 = cj - k < INT32_MIN ? INT32_MIN : cj - k;
		const int64_t j1 = cj + k > INT32_MAX ? INT32_MAX : cj + k;

		// A huge reach would visit more cells than exist: look at the cells
		// that exist instead. The answer does not depend on the order.
		const uint64_t side = uint64_t(2) * uint64_t(k) + 1u;
		if (side > 4096 || side * side > cells.size() * 4) {
			for (const CellRef &c : cells) {
				if (c.i < i0 || c.i > i1 || c.j < j0 || c.j > j1) {
					continue;
				}
				if (chain_blocks(tiles[c.tile].head[c.local], p_x, p_z, p_r)) {
					return false;
				}
			}
			return true;
		}

		for (int64_t ti = i0 >> TILE_SHIFT; ti <= (i1 >> TILE_SHIFT); ti++) {
			for (int64_t tj = j0 >> TILE_SHIFT; tj <= (j1 >> TILE_SHIFT); tj++) {
				const uint32_t t = find_tile(int32_t(ti), int32_t(tj));
				if (t == NONE) {
					continue;
				}
				const Tile &tile = tiles[t];
				const int64_t base_i = ti * TILE_SIDE;
				const int64_t base_j = tj * TILE_SIDE;
				const int li0 = int(i0 > base_i ? i0 - base_i : 0);
				const int li1 = int(i1 < base_i + TILE_SIDE - 1 ? i1 - base_i : TILE_SIDE - 1);
				const int lj0 = int(j0 > base_j ? j0 - base_j : 0);
				const int lj1 = int(j1 < base_j + TILE_SIDE - 1 ? j1 - base_j : TILE_SIDE - 1);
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
		const uint32_t t = find_or_add_tile(i >> TILE_SHIFT, j >> TILE_SHIFT);
		const uint32_t local = (uint32_t(i & (TILE_SIDE - 1)) << TILE_SHIFT) | uint32_t(j & (TILE_SIDE - 1));
		const uint32_t index = uint32_t(pool.size());
		PoolSpot ps;
		ps.spot.x = p_x;
		ps.spot.z = p_z;
		ps.spot.r = p_r;
		pool.push_back(ps);
		Tile &tile = tiles[t];
		if (tile.head[local] == NONE) {
			tile.head[local] = index;
			CellRef ref;
			ref.i = i;
			ref.j = j;
			ref.tile = t;
			ref.local = local;
			cells.push_back(ref);
		} else {
			pool[tile.tail[local]].next = index;
		}
		tile.tail[local] = index;
		return true;
	}

	size_t get_cell_count() const { return cells.size(); }
	size_t get_spot_count() const { return pool.size(); }

	// Calls p_fn(const OccupiedSpot &) for every spot: cells in enumeration
	// order, spots of a cell in insertion order.
	template <typename F>
	void for_each_spot(F &&p_fn) const {
		for (const CellRef &c : cells) {
			for (uint32_t s = tiles[c.tile].head[c.local]; s != NONE; s = pool[s].next) {
				p_fn(pool[s].spot);
			}
		}
	}

	// The spots of one cell in insertion order (empty when the cell is new).
	std::vector<OccupiedSpot> get_cell_spots(int32_t p_i, int32_t p_j) const {
		std::vector<OccupiedSpot> out;
		const uint32_t t = find_tile(p_i >> TILE_SHIFT, p_j >> TILE_SHIFT);
		if (t == NONE) {
			return out;
		}
		const uint32_t local = (uint32_t(p_i & (TILE_SIDE - 1)) << TILE_SHIFT) | uint32_t(p_j & (TILE_SIDE - 1));
		for (uint32_t s = tiles[t].head[local]; s != NONE; s = pool[s].next) {
			out.push_back(pool[s].spot);
		}
		return out;
	}

	// Cell keys in enumeration order.
	std::vector<uint64_t> get_cell_keys() const {
		std::vector<uint64_t> out;
		out.reserve(cells.size());
		for (const CellRef &c : cells) {
			out.push_back(cell_key(c.i, c.j));
		}
		return out;
	}
};

} // namespace veg
} // namespace godot
