#include "vegetation/occupancy_grid.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace godot {
namespace veg {

namespace {

// Coordinates from 2^34 m on lie beyond the int32 range of 8 m cells; there
// the search cells follow the float spacing instead (see axis_key).
constexpr float FAR = 17179869184.0f; // 2^34
constexpr uint32_t FAR_BITS = 0x50800000u; // bit pattern of 2^34

// A query looks at the cells of its reach one by one up to this many, or up
// to half the filed spots; beyond, it tests every spot instead.
constexpr uint64_t CELL_VISITS = 64;

// A spot never lies farther than this from a point it blocks: the squared
// distance must stay below m * m, which is at most the largest float.
constexpr double FARTHEST_BLOCK = 1.85e19;

uint32_t float_bits(float p_v) {
	uint32_t b;
	std::memcpy(&b, &p_v, sizeof(b));
	return b;
}

// Largest float not above p_d and smallest not below it (infinite beyond
// the float range).
float float_down(double p_d) {
	if (p_d < -double(std::numeric_limits<float>::max())) {
		return -std::numeric_limits<float>::infinity();
	}
	if (p_d > double(std::numeric_limits<float>::max())) {
		return std::numeric_limits<float>::max();
	}
	float f = float(p_d);
	if (double(f) > p_d) {
		f = std::nextafter(f, -std::numeric_limits<float>::infinity());
	}
	return f;
}

float float_up(double p_d) {
	return -float_down(-p_d);
}

// floor(v / 8) of a value below 2^34 in magnitude.
inline int64_t floor_eighth(double p_v) {
	const double q = p_v * 0.125;
	int64_t k = int64_t(q);
	k -= int64_t(double(k) > q);
	return k;
}

// Search cells of band b along one axis. Below 2^34 m they are 2^(b+3) m
// wide: key floor(v / side), from the exact value (a float coordinate or a
// bound worked out in double).
inline int64_t near_key(double p_v, int p_band) {
	// The side's reciprocal, exactly: a power of two built from its bits.
	const uint64_t scale_bits = uint64_t(1023 - 3 - p_band) << 52;
	double scale;
	std::memcpy(&scale, &scale_bits, sizeof(scale));
	const double q = p_v * scale; // exact, and |q| < 2^31 + 1
	int64_t k = int64_t(q);
	k -= int64_t(double(k) > q);
	return k;
}

// From 2^34 m on, runs of 2^(b-8) consecutive floats (one float for b <= 8),
// which are at least a side wide and grow with the magnitude. With near_key
// the key is non-decreasing in v, infinities included, so a range of
// coordinates is a range of keys.
int64_t far_key(float p_v, int p_band) {
	const int64_t edge = p_band <= 31 ? (int64_t(1) << (31 - p_band)) : 1;
	const int shift = p_band > 8 ? p_band - 8 : 0;
	const uint32_t steps = float_bits(std::fabs(p_v)) - FAR_BITS;
	const int64_t run = shift < 32 ? int64_t(steps >> shift) : 0;
	return p_v > 0.0f ? edge + run : -edge - 1 - run;
}

inline int64_t axis_key(float p_v, int p_band) {
	return std::fabs(p_v) < FAR ? near_key(double(p_v), p_band) : far_key(p_v, p_band);
}

// The key range end for a bound: below 2^34 the key of the exact value;
// beyond, that of the next float outwards, which holds every coordinate up
// to the bound.
inline int64_t bound_key(double p_v, int p_band, bool p_up) {
	if (std::fabs(p_v) < double(FAR)) {
		return near_key(p_v, p_band);
	}
	return far_key(p_up ? float_up(p_v) : float_down(p_v), p_band);
}

// Does the spot keep a plant of radius p_r at (p_x, p_z) away? The larger
// radius wins and the comparison is strict, squares summed x first.
inline bool spot_blocks(float p_sx, float p_sz, float p_sr, float p_x, float p_z, float p_r) {
	const float m = p_sr > p_r ? p_sr : p_r;
	const float dx = p_x - p_sx;
	const float dz = p_z - p_sz;
	return m * m > dx * dx + dz * dz;
}

// Is the spot's 8 m cell inside the query block [i0, i1] x [j0, j1]?
inline bool in_block(float p_sx, float p_sz, const int64_t p_block[4]) {
	const int64_t i = OccupancyGrid::cell_index(p_sx);
	const int64_t j = OccupancyGrid::cell_index(p_sz);
	return i >= p_block[0] && i <= p_block[1] && j >= p_block[2] && j <= p_block[3];
}

// Is the spot within p_sure of the point along both axes? The caller picks
// p_sure so that such a spot's cell is inside the block, sparing the cell
// indices (0 when that is not known).
inline bool near_point(float p_sx, float p_sz, float p_x, float p_z, float p_sure) {
	return std::fabs(p_x - p_sx) < p_sure && std::fabs(p_z - p_sz) < p_sure;
}

} // namespace

int OccupancyGrid::band_of(float p_r) {
	// NaN and |r| < 4 in band 0; |r| in [2^(b+1), 2^(b+2)) in band b, which
	// the biased exponent e of r gives as e - 128 (infinity in band 127).
	if (!(std::fabs(p_r) >= 4.0f)) {
		return 0;
	}
	return int((float_bits(p_r) >> 23) & 0xFFu) - 128;
}

inline uint32_t OccupancyGrid::bucket_of(int p_band, int64_t p_kx, int64_t p_kz) const {
	// The 4 x 4 cells of a tile share a run of 16 buckets (one cache line),
	// so the few cells of a query mostly read one line.
	const uint64_t tx = uint64_t(p_kx >> 2);
	const uint64_t tz = uint64_t(p_kz >> 2);
	const uint64_t h = ((tx * 0x9E3779B97F4A7C15ull) ^ tz ^ (uint64_t(p_band) << 56)) * 0xC2B2AE3D27D4EB4Full;
	// The top 32 bits scaled to the number of groups (any count, not only
	// powers of two).
	const uint32_t tile = uint32_t((uint64_t(uint32_t(h >> 32)) * groups) >> 32);
	return (tile << 4) | uint32_t(((p_kx & 3) << 2) | (p_kz & 3));
}

inline void OccupancyGrid::file(uint32_t p_s) {
	Spot &s = spot_at(p_s);
	const int b = band_of(s.r);
	uint32_t &head = buckets[bucket_of(b, axis_key(s.x, b), axis_key(s.z, b))];
	s.next = head;
	head = p_s;
}

void OccupancyGrid::refile_all(uint32_t p_groups) {
	groups = p_groups;
	std::vector<uint32_t>(size_t(groups) * 16, NONE).swap(buckets);
	for (uint32_t s = 0; s < spot_count; s++) {
		const Spot &sp = spot_at(s);
		if (std::isfinite(sp.x) && std::isfinite(sp.z)) {
			file(s);
		}
	}
}

uint32_t OccupancyGrid::groups_for(uint64_t p_spots) {
	// Buckets for 2.5 times the spots (groups of 16): at most 10 bytes per
	// spot, and chains of other cells' spots short.
	const uint64_t g = (p_spots * 5 / 2 + 15) / 16;
	return uint32_t(g < MIN_GROUPS ? MIN_GROUPS : g);
}

void OccupancyGrid::reserve(size_t p_more) {
	if (uint64_t(filed) + p_more > uint64_t(groups) * 8) {
		refile_all(groups_for(uint64_t(filed) + p_more));
	}
}

void OccupancyGrid::trim() {
	if (groups > groups_for(filed) * 2) {
		refile_all(groups_for(filed));
	}
}

bool OccupancyGrid::occupy(float p_x, float p_z, float p_r) {
	if (spot_count >= MAX_SPOTS) {
		return false;
	}
	const uint32_t index = spot_count;
	const uint32_t chunk = index >> CHUNK_SHIFT;
	if (chunk == chunks.size()) {
		chunks.emplace_back(new Spot[chunk == 0 ? 64 : CHUNK]);
		if (chunk == 0) {
			first_capacity = 64;
		}
	} else if (chunk == 0 && index == first_capacity) {
		// The first chunk grows by doubling until it is whole, so small grids
		// stay small.
		const uint32_t capacity = first_capacity * 2;
		std::unique_ptr<Spot[]> bigger(new Spot[capacity]);
		std::copy(chunks[0].get(), chunks[0].get() + first_capacity, bigger.get());
		chunks[0] = std::move(bigger);
		first_capacity = capacity;
	}
	Spot &s = spot_at(index);
	s.x = p_x;
	s.z = p_z;
	s.r = p_r;
	s.next = NONE;
	spot_count++;
	// A spot with a non-finite coordinate is at an infinite or NaN distance
	// from every point: it never blocks, so it is only kept for the list.
	if (!std::isfinite(p_x) || !std::isfinite(p_z)) {
		return true;
	}
	const int b = band_of(p_r);
	Band &band = bands[b];
	if (std::isnan(p_r)) {
		band.has_nan = true;
	} else if (band.ordered == 0) {
		band.lo = p_r;
		band.hi = p_r;
		band.ordered = 1;
	} else {
		band.lo = p_r < band.lo ? p_r : band.lo;
		band.hi = p_r > band.hi ? p_r : band.hi;
		band.ordered++;
	}
	if ((bands_used[b >> 6] >> (b & 63)) & 1u) {
		band.x0 = p_x < band.x0 ? p_x : band.x0;
		band.x1 = p_x > band.x1 ? p_x : band.x1;
		band.z0 = p_z < band.z0 ? p_z : band.z0;
		band.z1 = p_z > band.z1 ? p_z : band.z1;
	} else {
		band.x0 = p_x;
		band.x1 = p_x;
		band.z0 = p_z;
		band.z1 = p_z;
	}
	bands_used[b >> 6] |= uint64_t(1) << (b & 63);
	filed++;
	// At most one spot per two buckets; growing by a quarter keeps the
	// table within 10 bytes per spot.
	if (uint64_t(filed) * 2 > buckets.size()) {
		refile_all(std::max(groups_for(filed), groups + groups / 4)); // files the new spot too
	} else {
		file(index);
	}
	return true;
}

bool OccupancyGrid::scan_all_blocks(float p_x, float p_z, float p_r, const int64_t p_block[4]) const {
	for (uint32_t s = 0; s < spot_count; s++) {
		const Spot &sp = spot_at(s);
		if (spot_blocks(sp.x, sp.z, sp.r, p_x, p_z, p_r) && in_block(sp.x, sp.z, p_block)) {
			return true;
		}
	}
	return false;
}

inline bool OccupancyGrid::band_range(int p_band, float p_x, float p_z, float p_r, const double p_bounds[4], BandRange &r_range) const {
	const Band &band = bands[p_band];
	// The farthest any spot of the band can block: |max(r_spot, r)| is
	// largest at the band's smallest or largest radius, and a NaN radius
	// blocks with r.
	double reach = 0.0;
	if (band.ordered > 0) {
		const float m_hi = band.hi > p_r ? band.hi : p_r;
		const float m_lo = band.lo > p_r ? band.lo : p_r;
		reach = std::max(std::fabs(double(m_hi)), std::fabs(double(m_lo)));
	}
	if (band.has_nan) {
		reach = std::max(reach, std::fabs(double(p_r)));
	}
	if (!(reach > 0.0)) {
		return false; // m = 0 blocks nothing
	}
	// A margin far beyond the rounding of the float distance test and of
	// these sums (below 2^34 their error is under 2^-19; beyond, bound_key
	// rounds outwards to floats, far coarser), so a spot that can block is
	// never left out.
	reach = std::min(reach, FARTHEST_BLOCK) * 1.001 + 0.001;
	const double x0 = std::max(double(p_x) - reach, p_bounds[0]);
	const double x1 = std::min(double(p_x) + reach, p_bounds[1]);
	const double z0 = std::max(double(p_z) - reach, p_bounds[2]);
	const double z1 = std::min(double(p_z) + reach, p_bounds[3]);
	if (x0 > x1 || z0 > z1) {
		return false;
	}
	BandRange &g = r_range;
	if (x0 > -double(FAR) && x1 < double(FAR) && z0 > -double(FAR) && z1 < double(FAR)) {
		// Below 2^34 the keys are the 8 m cells shifted down by the band
		// (floor(v / 8 / 2^b) = floor(v / 8) >> b; from b = 63 on only the
		// sign is left).
		const int shift = p_band < 63 ? p_band : 63;
		g.kx0 = floor_eighth(x0) >> shift;
		g.kx1 = floor_eighth(x1) >> shift;
		g.kz0 = floor_eighth(z0) >> shift;
		g.kz1 = floor_eighth(z1) >> shift;
		g.own_x = floor_eighth(double(p_x)) >> shift;
		g.own_z = floor_eighth(double(p_z)) >> shift;
	} else {
		g.kx0 = bound_key(x0, p_band, false);
		g.kx1 = bound_key(x1, p_band, true);
		g.kz0 = bound_key(z0, p_band, false);
		g.kz1 = bound_key(z1, p_band, true);
		g.own_x = axis_key(p_x, p_band);
		g.own_z = axis_key(p_z, p_band);
	}
	const uint64_t cols = uint64_t(g.kx1 - g.kx0) + 1;
	const uint64_t rows = uint64_t(g.kz1 - g.kz0) + 1;
	g.many = !(cols <= CELL_VISITS && rows <= CELL_VISITS && cols * rows <= CELL_VISITS);
	if (!g.many) {
		g.scan = false;
		return true;
	}
	// Many cells: keys do not decrease with the coordinate, so every spot of
	// the band has a key within those of its box.
	g.kx0 = std::max(g.kx0, axis_key(band.x0, p_band));
	g.kx1 = std::min(g.kx1, axis_key(band.x1, p_band));
	g.kz0 = std::max(g.kz0, axis_key(band.z0, p_band));
	g.kz1 = std::min(g.kz1, axis_key(band.z1, p_band));
	if (g.kx0 > g.kx1 || g.kz0 > g.kz1) {
		return false;
	}
	const uint64_t cut_cols = uint64_t(g.kx1 - g.kx0) + 1;
	const uint64_t cut_rows = uint64_t(g.kz1 - g.kz0) + 1;
	g.scan = cut_cols > (uint64_t(1) << 31) || cut_rows > (uint64_t(1) << 31) || cut_cols * cut_rows * 2 > filed;
	return true;
}

inline bool OccupancyGrid::band_blocks(int p_band, const BandRange &p_range, float p_x, float p_z, float p_r, float p_sure, const int64_t p_block[4], int p_part) const {
	// Whether a spot filed in cell (kx, kz) of this band blocks the point: the
	// exact rule, and the spot's 8 m cell within the query's block.
	const auto cell_blocks = [&](int64_t p_kx, int64_t p_kz) {
		for (uint32_t s = buckets[bucket_of(p_band, p_kx, p_kz)]; s != NONE;) {
			const Spot &sp = spot_at(s);
			if (spot_blocks(sp.x, sp.z, sp.r, p_x, p_z, p_r) && (near_point(sp.x, sp.z, p_x, p_z, p_sure) || in_block(sp.x, sp.z, p_block))) {
				return true;
			}
			s = sp.next;
		}
		return false;
	};
	// The point's own cell first, where a blocking spot is likeliest (when
	// the range holds it).
	const bool own_in = p_range.own_x >= p_range.kx0 && p_range.own_x <= p_range.kx1 && p_range.own_z >= p_range.kz0 && p_range.own_z <= p_range.kz1;
	if (own_in && (p_part & OWN_CELL)) {
		if (cell_blocks(p_range.own_x, p_range.own_z)) {
			return true;
		}
	}
	if (!(p_part & OTHER_CELLS)) {
		return false;
	}
	if (p_range.many) {
		// Many cells: columns and rows outwards from the point's, so that a
		// blocking spot is met soon.
		const int64_t cx = std::min(std::max(p_range.own_x, p_range.kx0), p_range.kx1);
		const int64_t cz = std::min(std::max(p_range.own_z, p_range.kz0), p_range.kz1);
		for (int64_t dx = 0; cx - dx >= p_range.kx0 || cx + dx <= p_range.kx1; dx++) {
			for (int side_x = 0; side_x < 2; side_x++) {
				const int64_t kx = side_x == 0 ? cx - dx : cx + dx;
				if ((side_x == 1 && dx == 0) || kx < p_range.kx0 || kx > p_range.kx1) {
					continue;
				}
				for (int64_t dz = 0; cz - dz >= p_range.kz0 || cz + dz <= p_range.kz1; dz++) {
					for (int side_z = 0; side_z < 2; side_z++) {
						const int64_t kz = side_z == 0 ? cz - dz : cz + dz;
						if ((side_z == 1 && dz == 0) || kz < p_range.kz0 || kz > p_range.kz1 || (own_in && kx == p_range.own_x && kz == p_range.own_z)) {
							continue;
						}
						if (cell_blocks(kx, kz)) {
							return true;
						}
					}
				}
			}
		}
		return false;
	}
	for (int64_t kx = p_range.kx0; kx <= p_range.kx1; kx++) {
		for (int64_t kz = p_range.kz0; kz <= p_range.kz1; kz++) {
			if (own_in && kx == p_range.own_x && kz == p_range.own_z) {
				continue;
			}
			if (cell_blocks(kx, kz)) {
				return true;
			}
		}
	}
	return false;
}

bool OccupancyGrid::is_space_free(float p_x, float p_z, float p_r) const {
	const int32_t k = search_reach(p_r);
	if (k < 0 || filed == 0) {
		return true;
	}
	// From a point with a non-finite coordinate every difference to a spot
	// is infinite or NaN, and so is the squared distance: nothing blocks.
	if (!std::isfinite(p_x) || !std::isfinite(p_z)) {
		return true;
	}
	const int32_t ci = cell_index(p_x);
	const int32_t cj = cell_index(p_z);
	// The block of cells, clipped to the int32 range (no cells beyond).
	const int64_t block[4] = {
		std::max<int64_t>(int64_t(ci) - k, INT32_MIN),
		std::min<int64_t>(int64_t(ci) + k, INT32_MAX),
		std::max<int64_t>(int64_t(cj) - k, INT32_MIN),
		std::min<int64_t>(int64_t(cj) + k, INT32_MAX),
	};
	// A block that the int32 range does not clip, around a point in a regular
	// cell, holds every spot closer than 8 k along both axes: the point lies in
	// [8 ci, 8 ci + 8). The float differences are within a relative 2^-24 of
	// the exact ones, hence the margin.
	const bool whole = ci != INT32_MIN && cj != INT32_MIN && block[0] == int64_t(ci) - k && block[1] == int64_t(ci) + k && block[2] == int64_t(cj) - k && block[3] == int64_t(cj) + k;
	const float sure = whole ? float(double(k) * 8.0 * (1.0 - 1e-6)) : 0.0f;
	// The block's extent in metres, with a metre of margin (a negative
	// subnormal coordinate lies in cell 0), where it stays clear of the cell
	// INT32_MIN (which also holds every coordinate beyond the int32 range).
	const double inf = std::numeric_limits<double>::infinity();
	const double bounds[4] = {
		block[0] > INT32_MIN ? double(block[0]) * 8.0 - 1.0 : -inf,
		block[0] > INT32_MIN ? double(block[1] + 1) * 8.0 + 1.0 : inf,
		block[2] > INT32_MIN ? double(block[2]) * 8.0 - 1.0 : -inf,
		block[2] > INT32_MIN ? double(block[3] + 1) * 8.0 + 1.0 : inf,
	};
	// Bands with few cells to look at first: a blocking spot found there
	// spares the bands with many (a large query among small plants is
	// mostly blocked by the large plants placed before it).
	uint64_t many[2] = { 0, 0 };
	BandRange range;
	for (int word = 0; word < 2; word++) {
		for (uint64_t used = bands_used[word]; used != 0; used &= used - 1) {
			const int b = word * 64 + lowest_bit(used);
			if (!band_range(b, p_x, p_z, p_r, bounds, range)) {
				continue;
			}
			// A band with many cells gets its own cell tested now, unless all
			// spots will be (in insertion order they are mostly found sooner).
			const int part = !range.many ? OWN_CELL | OTHER_CELLS : (range.scan ? 0 : OWN_CELL);
			if (part != 0 && band_blocks(b, range, p_x, p_z, p_r, sure, block, part)) {
				return false;
			}
			if (range.many) {
				many[word] |= uint64_t(1) << (b & 63);
			}
		}
	}
	for (int word = 0; word < 2; word++) {
		for (uint64_t left = many[word]; left != 0; left &= left - 1) {
			const int b = word * 64 + lowest_bit(left);
			band_range(b, p_x, p_z, p_r, bounds, range);
			if (range.scan) {
				// More cells to look at than spots: testing every spot is
				// cheaper, and answers for all bands at once.
				return !scan_all_blocks(p_x, p_z, p_r, block);
			}
			if (band_blocks(b, range, p_x, p_z, p_r, sure, block, OTHER_CELLS)) {
				return false;
			}
		}
	}
	return true;
}

void OccupancyGrid::rank_cells(std::vector<uint32_t> &r_rank, std::vector<uint64_t> &r_keys) const {
	r_rank.assign(spot_count, 0);
	r_keys.clear();
	// Open addressing from cell key to rank, at most half full.
	int bits = 4;
	while ((size_t(1) << bits) < size_t(spot_count) * 2) {
		bits++;
	}
	const size_t mask = (size_t(1) << bits) - 1;
	std::vector<uint64_t> slot_key(mask + 1);
	std::vector<uint32_t> slot_rank(mask + 1, NONE);
	for (uint32_t s = 0; s < spot_count; s++) {
		const Spot &sp = spot_at(s);
		const uint64_t key = cell_key(cell_index(sp.x), cell_index(sp.z));
		size_t h = size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
		while (slot_rank[h] != NONE && slot_key[h] != key) {
			h = (h + 1) & mask;
		}
		if (slot_rank[h] == NONE) {
			slot_key[h] = key;
			slot_rank[h] = uint32_t(r_keys.size());
			r_keys.push_back(key);
		}
		r_rank[s] = slot_rank[h];
	}
}

size_t OccupancyGrid::get_cell_count() const {
	std::vector<uint32_t> rank;
	std::vector<uint64_t> keys;
	rank_cells(rank, keys);
	return keys.size();
}

size_t OccupancyGrid::get_memory_bytes() const {
	size_t spots = 0;
	if (!chunks.empty()) {
		spots = size_t(first_capacity) + (chunks.size() - 1) * size_t(CHUNK);
	}
	return spots * sizeof(Spot) + chunks.capacity() * sizeof(chunks[0]) + buckets.capacity() * sizeof(uint32_t);
}

std::vector<OccupiedSpot> OccupancyGrid::get_cell_spots(int32_t p_i, int32_t p_j) const {
	std::vector<OccupiedSpot> out;
	for (uint32_t s = 0; s < spot_count; s++) {
		const Spot &sp = spot_at(s);
		if (cell_index(sp.x) == p_i && cell_index(sp.z) == p_j) {
			out.push_back({ sp.x, sp.z, sp.r });
		}
	}
	return out;
}

std::vector<uint64_t> OccupancyGrid::get_cell_keys() const {
	std::vector<uint32_t> rank;
	std::vector<uint64_t> keys;
	rank_cells(rank, keys);
	return keys;
}

} // namespace veg
} // namespace godot
