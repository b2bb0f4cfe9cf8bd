// add, update and remove_near against a plain model of the chunks, with placements, part
// transforms, chunk sizes, centres and radii drawn from the whole float range: both signs, zeros,
// subnormal and huge values, infinities and NaN (placements whose cell is not a 32-bit integer are
// skipped with a report; a chunk size that is not positive and finite is refused).
#include "host_env.hpp"
#include "vegetation/trunk_field.h"
#include "wide_floats.hpp"

#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <host/error_channel.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

using namespace godot;

namespace {

// The chunks as the documented steps build them, one placement and one chunk at a time.
struct PlainField {
	struct Chunk {
		float cx, cz, half;
		std::vector<Transform3D> xforms;
		std::vector<bool> removed;
		bool body = false;
	};
	std::vector<Chunk> chunks;

	// floor(v / chunk) as a 32-bit integer, or false when it is not one.
	static bool cell(float p_v, float p_chunk, int32_t &r_k) {
		const float q = std::floor(p_v / p_chunk);
		if (!(q >= -2147483648.0f && q < 2147483648.0f)) {
			return false;
		}
		r_k = (int32_t)q;
		return true;
	}

	int32_t add(const PackedFloat32Array &p_pts, const Transform3D &p_xform, float p_chunk) {
		std::map<std::pair<int32_t, int32_t>, size_t> map;
		for (size_t i = 0; i < chunks.size(); i++) {
			int32_t kx, kz;
			if (cell(chunks[i].cx, p_chunk, kx) && cell(chunks[i].cz, p_chunk, kz)) {
				map[{ kx, kz }] = i;
			}
		}
		int32_t added = 0;
		for (int64_t k = 0; 4 * (k + 1) <= p_pts.size(); k++) {
			const float x = p_pts[4 * k], z = p_pts[4 * k + 1], angle = p_pts[4 * k + 2], scale = p_pts[4 * k + 3];
			int32_t kx, kz;
			if (!cell(x, p_chunk, kx) || !cell(z, p_chunk, kz)) {
				continue;
			}
			auto it = map.find({ kx, kz });
			size_t index;
			if (it != map.end()) {
				index = it->second;
			} else {
				index = chunks.size();
				chunks.push_back({ ((float)kx + 0.5f) * p_chunk, ((float)kz + 0.5f) * p_chunk, 0.5f * p_chunk, {}, {}, false });
				map[{ kx, kz }] = index;
			}
			Basis rotation;
			rotation.set_axis_angle(Vector3(0.0f, 1.0f, 0.0f), angle);
			chunks[index].xforms.push_back(Transform3D(rotation, Vector3(x, 0.0f, z)) * Transform3D(p_xform.basis.orthonormalized(), p_xform.origin * scale));
			chunks[index].removed.push_back(false);
			added++;
		}
		return added;
	}

	int32_t update(const Vector3 &p_center, float p_radius) {
		int32_t count = 0;
		for (Chunk &c : chunks) {
			float dx = std::fabs(p_center.x - c.cx) - c.half;
			float dz = std::fabs(p_center.z - c.cz) - c.half;
			dx = dx < 0.0f ? 0.0f : dx;
			dz = dz < 0.0f ? 0.0f : dz;
			c.body = p_radius * p_radius > dx * dx + dz * dz;
			count += c.body;
		}
		return count;
	}

	int32_t remove_near(float p_x, float p_z, float p_r) {
		int32_t count = 0;
		for (Chunk &c : chunks) {
			if (std::fabs(p_x - c.cx) > c.half + p_r || std::fabs(p_z - c.cz) > c.half + p_r) {
				continue;
			}
			for (size_t i = 0; i < c.xforms.size(); i++) {
				const float ex = c.xforms[i].origin.x - p_x;
				const float ez = c.xforms[i].origin.z - p_z;
				if (!c.removed[i] && p_r * p_r > ex * ex + ez * ez) {
					c.removed[i] = true;
					count++;
				}
			}
		}
		return count;
	}
};

// The trunk transforms are compared by bit pattern, NaN apart: a NaN placement or part meets
// NaNs the arithmetic makes itself (see same_or_both_nan).
void expect_same(const TrunkField *p_field, const PlainField &p_plain) {
	const std::vector<TrunkChunk> &chunks = p_field->get_chunks();
	ASSERT_EQ(chunks.size(), p_plain.chunks.size());
	for (size_t i = 0; i < chunks.size(); i++) {
		const TrunkChunk &a = chunks[i];
		const PlainField::Chunk &b = p_plain.chunks[i];
		ASSERT_EQ(testenv::bits(a.center_x), testenv::bits(b.cx)) << "chunk " << i;
		ASSERT_EQ(testenv::bits(a.center_z), testenv::bits(b.cz)) << "chunk " << i;
		ASSERT_EQ(testenv::bits(a.half_size), testenv::bits(b.half)) << "chunk " << i;
		ASSERT_EQ(a.body.is_valid(), b.body) << "chunk " << i;
		ASSERT_EQ(a.removed, b.removed) << "chunk " << i;
		ASSERT_EQ(a.xforms.size(), b.xforms.size()) << "chunk " << i;
		for (size_t t = 0; t < a.xforms.size(); t++) {
			for (int r = 0; r < 3; r++) {
				for (int c = 0; c < 3; c++) {
					ASSERT_TRUE(testenv::same_or_both_nan(a.xforms[t].basis.rows[r][c], b.xforms[t].basis.rows[r][c])) << "chunk " << i << " trunk " << t << ": " << a.xforms[t].basis.rows[r][c] << " against " << b.xforms[t].basis.rows[r][c];
				}
				ASSERT_TRUE(testenv::same_or_both_nan(a.xforms[t].origin[r], b.xforms[t].origin[r])) << "chunk " << i << " trunk " << t << ": " << a.xforms[t].origin[r] << " against " << b.xforms[t].origin[r];
			}
		}
	}
}

} // namespace

TEST(TrunkFieldWide, AddUpdateAndRemoveMatchThePlainModel) {
	int64_t trunks = 0;
	int64_t bodies = 0;
	int64_t removed = 0;
	for (const uint64_t seed : testenv::WIDE_SEEDS) {
		testenv::WideFloats rng(seed);
		testenv::Scene scene;
		for (int field_n = 0; field_n < 12; field_n++) {
			TrunkField *field = memnew(TrunkField);
			scene.root()->add_child(field);
			PlainField plain;
			// Chunks mostly a few metres wide, else any positive finite size; sometimes a
			// size add refuses.
			auto chunk_size = [&]() {
				const uint32_t kind = rng.below(8);
				return kind == 0 ? rng.any() : (kind < 3 ? rng.magnitude(-149, 127) : rng.magnitude(0, 6));
			};
			float span = rng.magnitude(2, 12);
			for (int step = 0; step < 24; step++) {
				SCOPED_TRACE(testing::Message() << "seed " << seed << " field " << field_n << " step " << step);
				const uint32_t op = rng.below(3);
				if (op == 0) {
					PackedFloat32Array pts;
					const int count = (int)rng.below(30);
					for (int k = 0; k < 4 * count + (int)rng.below(4); k++) {
						const bool near = rng.below(4) != 0;
						pts.push_back(near && k % 4 < 2 ? rng.uniform(-span, span) : (near ? rng.any(true, -8, 8) : rng.any()));
					}
					Basis basis;
					for (int r = 0; r < 3; r++) {
						for (int c = 0; c < 3; c++) {
							basis.rows[r][c] = rng.below(2) ? rng.uniform(-2.0f, 2.0f) : rng.any();
						}
					}
					Vector3 origin;
					origin.x = rng.any(true, -8, 8);
					origin.y = rng.any();
					origin.z = rng.any(true, -8, 8);
					const float chunk = chunk_size();
					const bool accepted = chunk > 0.0f && std::isfinite(chunk);
					int32_t got;
					{
						host::ErrorCapture capture; // skipped placements and refused sizes are reported
						got = field->add(pts, Vector3(1, 2, 1), Transform3D(basis, origin), chunk);
					}
					ASSERT_EQ(got, accepted ? plain.add(pts, Transform3D(basis, origin), chunk) : 0);
					trunks += got;
				} else if (op == 1) {
					Vector3 center;
					center.x = rng.below(3) ? rng.uniform(-span, span) : rng.any();
					center.y = rng.any();
					center.z = rng.below(3) ? rng.uniform(-span, span) : rng.any();
					const float radius = rng.below(3) ? rng.uniform(-span, span) : rng.any();
					const int32_t got = field->update(center, radius);
					ASSERT_EQ(got, plain.update(center, radius)) << "centre " << center.x << ", " << center.z << " radius " << radius;
					bodies += got;
				} else {
					const float x = rng.below(3) ? rng.uniform(-span, span) : rng.any();
					const float z = rng.below(3) ? rng.uniform(-span, span) : rng.any();
					const float r = rng.below(3) ? rng.uniform(-span, span) * 0.3f : rng.any();
					const int32_t got = field->remove_near(x, z, r);
					ASSERT_EQ(got, plain.remove_near(x, z, r)) << x << ", " << z << " r " << r;
					removed += got;
				}
				expect_same(field, plain);
				if (HasFailure()) {
					return;
				}
			}
		}
	}
	// The operations did something.
	EXPECT_GT(trunks, 3000);
	EXPECT_GT(bodies, 200);
	EXPECT_GT(removed, 200);
}
