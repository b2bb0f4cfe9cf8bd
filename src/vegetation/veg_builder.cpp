#include "veg_builder.h"

#include "vegetation/builder_avx2.hpp"
#include "vegetation/chunk_grid.hpp"
#include "vegetation/plant_basis.hpp"
#include "vegetation/simd_dispatch.hpp"

#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/vector2i.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace godot;

namespace {

// Finds a chunk's slot by its key: open addressing over a power-of-two table kept at most half
// full. Lookups are the hot part of building buffers, and this avoids both a tree walk and the
// division of a prime-sized hash table.
class SlotTable {
	std::vector<int64_t> keys;
	std::vector<int32_t> slots; // -1: empty
	uint64_t mask = 0;
	int32_t used = 0;

	// Mixes every key bit into the low bits the table uses (kx sits in the high half of a key).
	static uint64_t hash(int64_t p_key) {
		uint64_t h = (uint64_t)p_key;
		h = (h ^ (h >> 30)) * UINT64_C(0xBF58476D1CE4E5B9);
		h = (h ^ (h >> 27)) * UINT64_C(0x94D049BB133111EB);
		return h ^ (h >> 31);
	}

	void grow() {
		std::vector<int64_t> old_keys;
		std::vector<int32_t> old_slots;
		old_keys.swap(keys);
		old_slots.swap(slots);
		const size_t capacity = old_slots.empty() ? 64 : old_slots.size() * 2;
		keys.assign(capacity, 0);
		slots.assign(capacity, -1);
		mask = capacity - 1;
		for (size_t n = 0; n < old_slots.size(); n++) {
			if (old_slots[n] >= 0) {
				uint64_t i = hash(old_keys[n]) & mask;
				while (slots[i] >= 0) {
					i = (i + 1) & mask;
				}
				keys[i] = old_keys[n];
				slots[i] = old_slots[n];
			}
		}
	}

public:
	SlotTable() { grow(); }

	// The slot of p_key, or p_new_slot after entering it when the key is new.
	int32_t find_or_insert(int64_t p_key, int32_t p_new_slot) {
		uint64_t i = hash(p_key) & mask;
		while (slots[i] >= 0) {
			if (keys[i] == p_key) {
				return slots[i];
			}
			i = (i + 1) & mask;
		}
		if ((uint64_t)(used + 1) * 2 > mask + 1) {
			grow();
			return find_or_insert(p_key, p_new_slot);
		}
		keys[i] = p_key;
		slots[i] = p_new_slot;
		used++;
		return p_new_slot;
	}
};

// One chunk's buffer while it is being filled.
struct ChunkRows {
	int64_t key;
	int32_t kx;
	int32_t kz;
	PackedFloat32Array buffer;
};

// A buffer of T left uninitialised: every element is written before it is read.
template <class T>
std::unique_ptr<T[]> scratch(int64_t p_count) {
	return std::unique_ptr<T[]>(new T[(size_t)std::max<int64_t>(p_count, 1)]);
}

// How many placements the row pass handles per round: their sines and cosines are computed
// first, into arrays that stay in the first-level cache.
constexpr int64_t ROW_BATCH = 64;

// Sine and cosine of the angles of p_count groups, by the same library calls as
// Basis::set_axis_angle.
void angle_sin_cos(const float *p_pts, int64_t p_count, float *r_cos, float *r_sin) {
	for (int64_t g = 0; g < p_count; g++) {
		const float a = p_pts[4 * g + 2];
		r_cos[g] = Math::cos(a);
		r_sin[g] = Math::sin(a);
	}
}

} // namespace

void VegBuilder::_bind_methods() {
	ClassDB::bind_static_method(get_class_static(), D_METHOD("buffers", "pts", "chunk", "part", "y"), &VegBuilder::buffers);
}

Dictionary VegBuilder::buffers(const PackedFloat32Array &p_pts, float p_chunk, const Transform3D &p_part, float p_y) {
	Dictionary result;
	ERR_FAIL_COND_V_MSG(!(p_chunk > 0.0f) || !std::isfinite(p_chunk), result, "VegBuilder.buffers: the chunk size must be a positive finite number.");

	const int64_t groups = p_pts.size() / 4;
	if (groups == 0) {
		return result;
	}
	const float *pts = p_pts.ptr();
#if BRINDORF2_HAVE_AVX2_PATHS
	const bool avx2 = veg::use_avx2();
	const int64_t vector_groups = avx2 ? (groups & ~INT64_C(7)) : 0;
#endif

	// First pass: the chunk of every plant.
	std::unique_ptr<int32_t[]> kxs = scratch<int32_t>(groups);
	std::unique_ptr<int32_t[]> kzs = scratch<int32_t>(groups);
	std::unique_ptr<uint8_t[]> has_chunk = scratch<uint8_t>(groups);
	int64_t g = 0;
#if BRINDORF2_HAVE_AVX2_PATHS
	veg::builder::chunk_indices(pts, vector_groups, p_chunk, kxs.get(), kzs.get(), has_chunk.get());
	g = vector_groups;
#endif
	for (; g < groups; g++) {
		has_chunk[g] = veg::chunk_index(pts[4 * g], p_chunk, kxs[g]) && veg::chunk_index(pts[4 * g + 1], p_chunk, kzs[g]);
	}

	int64_t skipped = 0;
	int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_z = INT32_MAX, max_z = INT32_MIN;
	for (g = 0; g < groups; g++) {
		if (!has_chunk[g]) {
			skipped++;
			continue;
		}
		min_x = std::min(min_x, kxs[g]);
		max_x = std::max(max_x, kxs[g]);
		min_z = std::min(min_z, kzs[g]);
		max_z = std::max(max_z, kzs[g]);
	}
	if (skipped > 0) {
		ERR_PRINT(String("VegBuilder.buffers: skipped ") + itos(skipped) + " placement(s) whose chunk is not a number or lies outside the 32-bit range.");
	}
	if (skipped == groups) {
		return result;
	}

	// Second pass: the slot of every plant's chunk and the size of every chunk, so each buffer
	// is allocated once at its final size and the rows are written straight into it. Slots are
	// numbered as chunks are first met; they are put in key order once, at the end.
	std::vector<ChunkRows> slots;
	std::vector<int64_t> counts;
	std::unique_ptr<int32_t[]> slot_of = scratch<int32_t>(groups);
	auto new_slot = [&](int32_t p_kx, int32_t p_kz) {
		slots.push_back({ veg::chunk_key(p_kx, p_kz), p_kx, p_kz, PackedFloat32Array() });
		counts.push_back(0);
		return (int32_t)slots.size() - 1;
	};
	const int64_t width = (int64_t)max_x - min_x + 1;
	const int64_t height = (int64_t)max_z - min_z + 1;
	// A table with a cell per chunk of the covered rectangle, when that is no larger than the
	// input: a plant finds its slot with one read. Scattered keys use the hash table instead.
	const int64_t grid_limit = groups + 4096;
	if (width <= grid_limit && height <= grid_limit / width) {
		std::vector<int32_t> grid((size_t)(width * height), -1);
		for (g = 0; g < groups; g++) {
			if (!has_chunk[g]) {
				slot_of[g] = -1;
				continue;
			}
			int32_t &cell = grid[(size_t)(((int64_t)kxs[g] - min_x) * height + ((int64_t)kzs[g] - min_z))];
			if (cell < 0) {
				cell = new_slot(kxs[g], kzs[g]);
			}
			slot_of[g] = cell;
			counts[(size_t)cell]++;
		}
	} else {
		SlotTable table;
		int32_t last_slot = -1;
		int64_t last_key = 0;
		for (g = 0; g < groups; g++) {
			if (!has_chunk[g]) {
				slot_of[g] = -1;
				continue;
			}
			// Neighbouring placements often share a chunk: reuse the last lookup when they do.
			const int64_t key = veg::chunk_key(kxs[g], kzs[g]);
			if (last_slot < 0 || key != last_key) {
				last_slot = table.find_or_insert(key, (int32_t)slots.size());
				if (last_slot == (int32_t)slots.size()) {
					new_slot(kxs[g], kzs[g]);
				}
				last_key = key;
			}
			slot_of[g] = last_slot;
			counts[(size_t)last_slot]++;
		}
	}

	std::vector<float *> cursors(slots.size());
	for (size_t n = 0; n < slots.size(); n++) {
		slots[n].buffer.resize(counts[n] * 12);
		cursors[n] = slots[n].buffer.ptrw();
	}

	// Third pass: M = T * part, where T turns the plant by its angle about +Y, scales it
	// uniformly and puts it at (x, y, z) (see plant_row).
	const veg::F1 y{ p_y };
	veg::F1 part[3][3];
	for (int k = 0; k < 3; k++) {
		for (int j = 0; j < 3; j++) {
			part[k][j] = veg::F1{ p_part.basis.rows[k][j] };
		}
	}
	const veg::F1 part_origin[3] = { { p_part.origin.x }, { p_part.origin.y }, { p_part.origin.z } };
	for (int64_t batch = 0; batch < groups; batch += ROW_BATCH) {
		const int64_t batch_end = std::min(batch + ROW_BATCH, groups);
		g = batch;
#if BRINDORF2_HAVE_AVX2_PATHS
		const int64_t vector_end = std::min(batch_end, vector_groups);
		if (vector_end > batch) {
			float cos_a[ROW_BATCH];
			float sin_a[ROW_BATCH];
			angle_sin_cos(pts + 4 * batch, vector_end - batch, cos_a, sin_a);
			veg::builder::rows(pts + 4 * batch, cos_a, sin_a, slot_of.get() + batch, vector_end - batch, p_part, p_y, cursors.data());
			g = vector_end;
		}
#endif
		for (; g < batch_end; g++) {
			const int32_t slot = slot_of[g];
			if (slot < 0) {
				continue;
			}
			const float a = pts[4 * g + 2];
			veg::F1 row[12];
			veg::plant_row(veg::F1{ pts[4 * g] }, y, veg::F1{ pts[4 * g + 1] }, veg::F1{ pts[4 * g + 3] }, veg::F1{ Math::cos(a) }, veg::F1{ Math::sin(a) }, part, part_origin, row);
			float *out = cursors[(size_t)slot];
			for (int k = 0; k < 12; k++) {
				out[k] = row[k].v;
			}
			cursors[(size_t)slot] = out + 12;
		}
	}

	// The dictionary keeps insertion order, so filling it in ascending key order (kx, then kz)
	// orders its keys.
	std::vector<std::pair<int64_t, int32_t>> order;
	order.reserve(slots.size());
	for (size_t n = 0; n < slots.size(); n++) {
		order.emplace_back(slots[n].key, (int32_t)n);
	}
	std::sort(order.begin(), order.end());
	for (const std::pair<int64_t, int32_t> &entry : order) {
		const ChunkRows &slot = slots[(size_t)entry.second];
		result[Vector2i(slot.kx, slot.kz)] = slot.buffer;
	}
	return result;
}
