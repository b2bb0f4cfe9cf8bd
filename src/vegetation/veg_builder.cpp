#include "veg_builder.h"

#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/vector2i.hpp>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

using namespace godot;

namespace {

// floor(p_num / p_den) as a 32-bit chunk index. Returns false when the quotient is NaN or its
// floor lies outside the 32-bit range, where converting it to an integer would be undefined.
bool chunk_index(float p_num, float p_den, int32_t &r_index) {
	const float q = std::floor(p_num / p_den);
	if (!(q >= -2147483648.0f && q < 2147483648.0f)) {
		return false;
	}
	r_index = (int32_t)q;
	return true;
}

// Orders keys by kx, then kz, both as signed integers.
int64_t chunk_key(int32_t p_kx, int32_t p_kz) {
	return (int64_t)p_kx * INT64_C(4294967296) + ((int64_t)p_kz + INT64_C(2147483648));
}

struct ChunkRows {
	int32_t kx = 0;
	int32_t kz = 0;
	std::vector<float> rows;
};

} // namespace

void VegBuilder::_bind_methods() {
	ClassDB::bind_static_method(get_class_static(), D_METHOD("buffers", "pts", "chunk", "part", "y"), &VegBuilder::buffers);
}

Dictionary VegBuilder::buffers(const PackedFloat32Array &p_pts, float p_chunk, const Transform3D &p_part, float p_y) {
	Dictionary result;
	ERR_FAIL_COND_V_MSG(!(p_chunk > 0.0f) || !std::isfinite(p_chunk), result, "VegBuilder.buffers: the chunk size must be a positive finite number.");

	// Rows are gathered in plain vectors and copied into packed arrays once at the end.
	std::map<int64_t, ChunkRows> table;
	std::map<int64_t, ChunkRows>::iterator last = table.end();
	int64_t last_key = 0;

	const Vector3 up(0.0f, 1.0f, 0.0f);
	const int64_t groups = p_pts.size() / 4;
	const float *pts = p_pts.ptr();
	int64_t skipped = 0;
	for (int64_t g = 0; g < groups; g++) {
		const float x = pts[4 * g];
		const float z = pts[4 * g + 1];
		const float a = pts[4 * g + 2];
		const float s = pts[4 * g + 3];

		int32_t kx, kz;
		if (!chunk_index(x, p_chunk, kx) || !chunk_index(z, p_chunk, kz)) {
			skipped++;
			continue;
		}

		Basis basis;
		basis.set_axis_angle(up, a);
		const Transform3D plant(basis.scaled(Vector3(s, s, s)), Vector3(x, p_y, z));
		const Transform3D m = plant * p_part;

		// Neighbouring placements often share a chunk: reuse the last lookup when they do.
		const int64_t key = chunk_key(kx, kz);
		if (last == table.end() || last_key != key) {
			last = table.try_emplace(key).first;
			last->second.kx = kx;
			last->second.kz = kz;
			last_key = key;
		}
		std::vector<float> &rows = last->second.rows;
		const float row[12] = {
			m.basis.rows[0].x, m.basis.rows[0].y, m.basis.rows[0].z, m.origin.x,
			m.basis.rows[1].x, m.basis.rows[1].y, m.basis.rows[1].z, m.origin.y,
			m.basis.rows[2].x, m.basis.rows[2].y, m.basis.rows[2].z, m.origin.z
		};
		rows.insert(rows.end(), row, row + 12);
	}

	if (skipped > 0) {
		ERR_PRINT(String("VegBuilder.buffers: skipped ") + itos(skipped) + " placement(s) whose chunk is not a number or lies outside the 32-bit range.");
	}

	// The dictionary keeps insertion order, so filling it from the sorted table orders its keys.
	for (const std::pair<const int64_t, ChunkRows> &entry : table) {
		const ChunkRows &chunk = entry.second;
		PackedFloat32Array buffer;
		buffer.resize((int64_t)chunk.rows.size());
		std::memcpy(buffer.ptrw(), chunk.rows.data(), chunk.rows.size() * sizeof(float));
		result[Vector2i(chunk.kx, chunk.kz)] = buffer;
	}
	return result;
}
