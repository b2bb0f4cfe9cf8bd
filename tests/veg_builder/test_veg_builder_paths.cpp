// VegBuilder.buffers gives the same bits at every width and as the engine's own basis arithmetic
// (Basis::set_axis_angle, Basis::scaled, Transform3D::operator*), and the dense chunk table the
// same as the hash table used for scattered keys.
#include "host_env.hpp"
#include "vegetation/simd_dispatch.hpp"
#include "vegetation/veg_builder.h"
#include "wide_floats.hpp"

#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/vector2i.hpp>
#include <host/error_channel.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace godot;

namespace {

struct Rng {
	uint64_t state;
	uint32_t next() {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		return (uint32_t)(state >> 32);
	}
	float uniform(float p_lo, float p_hi) { return p_lo + (p_hi - p_lo) * ((float)(next() >> 8) / 16777216.0f); }
	template <size_t N>
	float pick(const float (&p_values)[N]) { return p_values[next() % N]; }
};

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kDenormal = std::numeric_limits<float>::denorm_min();

// Placements mixing ordinary values with the edges: chunk boundaries from both sides, signed
// zeros, keys past the 32-bit range, NaN and infinities. Only one field of a placement is made
// special at a time, so a NaN meets no NaN of another input (which of two NaNs an operation
// returns depends on the operand order the compiler chose, not on the arithmetic).
PackedFloat32Array edge_placements(Rng &r_rng, int64_t p_count, float p_chunk) {
	const float coords[] = { 0.0f, -0.0f, p_chunk, -p_chunk, 3 * p_chunk, -7 * p_chunk, std::nextafter(p_chunk, 0.0f), std::nextafter(-p_chunk, 0.0f),
		std::nextafter(-p_chunk, -kInf), kDenormal, -kDenormal, 1e10f, -1e10f, kNaN, kInf, -kInf };
	const float angles[] = { 0.0f, -0.0f, 1.5707964f, -1.5707964f, 3.1415927f, 6.2831855f, 1e30f, -1e30f, kDenormal, kNaN, kInf, -kInf };
	const float scales[] = { 0.0f, -0.0f, 1.0f, -1.0f, 2.5f, kDenormal, 1e38f, kNaN, kInf, -kInf };
	PackedFloat32Array pts;
	pts.resize(p_count * 4);
	float *w = pts.ptrw();
	for (int64_t g = 0; g < p_count; g++) {
		float x = r_rng.uniform(-40.0f, 40.0f) * p_chunk;
		float z = r_rng.uniform(-40.0f, 40.0f) * p_chunk;
		float a = r_rng.uniform(-20.0f, 20.0f);
		float s = r_rng.uniform(-3.0f, 3.0f);
		switch (r_rng.next() % 6) {
			case 0:
				x = r_rng.pick(coords);
				break;
			case 1:
				z = r_rng.pick(coords);
				break;
			case 2:
				a = r_rng.pick(angles);
				break;
			case 3:
				s = r_rng.pick(scales);
				break;
			default:
				break;
		}
		w[4 * g] = x;
		w[4 * g + 1] = z;
		w[4 * g + 2] = a;
		w[4 * g + 3] = s;
	}
	return pts;
}

// The two results have the same keys in the same order and the same bits in every buffer; with
// p_any_nan, two NaNs count as the same whatever their bits (with NaN drawn into several inputs of
// one row, two NaNs meet and which comes out is the compiler's operand order: see same_or_both_nan).
void expect_same_chunks(const Dictionary &p_a, const Dictionary &p_b, bool p_any_nan) {
	const Array keys_a = p_a.keys();
	const Array keys_b = p_b.keys();
	ASSERT_EQ(keys_a.size(), keys_b.size());
	for (int64_t i = 0; i < keys_a.size(); i++) {
		const Vector2i key = keys_a[i];
		ASSERT_EQ(key, Vector2i(keys_b[i])) << "key " << i;
		const PackedFloat32Array a = p_a[key];
		const PackedFloat32Array b = p_b[key];
		ASSERT_EQ(a.size(), b.size()) << "chunk " << key.x << ", " << key.y;
		for (int64_t n = 0; n < a.size(); n++) {
			const bool same = p_any_nan ? testenv::same_or_both_nan(a[n], b[n]) : testenv::bits(a[n]) == testenv::bits(b[n]);
			ASSERT_TRUE(same) << "chunk " << key.x << ", " << key.y << ", float " << n << " (row " << n / 12 << ", value " << n % 12 << "): " << a[n] << " against " << b[n];
		}
	}
}

void expect_same_bits(const Dictionary &p_a, const Dictionary &p_b) {
	expect_same_chunks(p_a, p_b, false);
}

void expect_same_values(const Dictionary &p_a, const Dictionary &p_b) {
	expect_same_chunks(p_a, p_b, true);
}

// The buffers as the engine's basis arithmetic gives them, plant by plant, keyed and ordered as
// VegBuilder.buffers keys them.
Dictionary engine_buffers(const PackedFloat32Array &p_pts, float p_chunk, const Transform3D &p_part, float p_y) {
	std::map<std::pair<int32_t, int32_t>, std::vector<float>> chunks;
	for (int64_t g = 0; g + 4 <= p_pts.size(); g += 4) {
		const float x = p_pts[g];
		const float z = p_pts[g + 1];
		const float qx = std::floor(x / p_chunk);
		const float qz = std::floor(z / p_chunk);
		if (!(qx >= -2147483648.0f && qx < 2147483648.0f) || !(qz >= -2147483648.0f && qz < 2147483648.0f)) {
			continue;
		}
		const float s = p_pts[g + 3];
		Basis basis;
		basis.set_axis_angle(Vector3(0.0f, 1.0f, 0.0f), p_pts[g + 2]);
		const Transform3D m = Transform3D(basis.scaled(Vector3(s, s, s)), Vector3(x, p_y, z)) * p_part;
		const float row[12] = { m.basis.rows[0].x, m.basis.rows[0].y, m.basis.rows[0].z, m.origin.x,
			m.basis.rows[1].x, m.basis.rows[1].y, m.basis.rows[1].z, m.origin.y,
			m.basis.rows[2].x, m.basis.rows[2].y, m.basis.rows[2].z, m.origin.z };
		std::vector<float> &rows = chunks[{ (int32_t)qx, (int32_t)qz }];
		rows.insert(rows.end(), row, row + 12);
	}
	Dictionary result;
	for (const auto &entry : chunks) {
		PackedFloat32Array rows;
		rows.resize((int64_t)entry.second.size());
		for (size_t k = 0; k < entry.second.size(); k++) {
			rows.set((int64_t)k, entry.second[k]);
		}
		result[Vector2i(entry.first.first, entry.first.second)] = rows;
	}
	return result;
}

Dictionary build(veg::Width p_width, const PackedFloat32Array &p_pts, float p_chunk, const Transform3D &p_part, float p_y) {
	const testenv::ScopedWidth width(p_width);
	host::ErrorCapture capture; // skipped placements are reported; that is not under test here
	return VegBuilder::buffers(p_pts, p_chunk, p_part, p_y);
}

} // namespace

TEST(VegBuilderPaths, EveryWidthGivesTheEngineArithmeticBits) {
	Basis turned(Vector3(0.3f, 0.8f, 0.1f).normalized(), 0.9f);
	turned.scale(Vector3(1.2f, 0.7f, -2.5f));
	Basis signed_zeros;
	signed_zeros.rows[0] = Vector3(-0.0f, 1.0f, 0.0f);
	signed_zeros.rows[1] = Vector3(0.0f, -0.0f, -1.0f);
	signed_zeros.rows[2] = Vector3(-1.0f, 0.0f, -0.0f);
	const Transform3D parts[] = {
		Transform3D(),
		Transform3D(turned, Vector3(0.4f, 1.7f, -0.9f)),
		Transform3D(signed_zeros, Vector3(-0.0f, 0.0f, -0.0f)),
		Transform3D(Basis(Vector3(0, 0, 1), 0.1f), Vector3(0, 0.5f, 0)),
		Transform3D(Basis(), Vector3(kInf, 0.0f, -3.0f)),
	};
	const float chunks[] = { 64.0f, 1.0f, 0.3f, 1e-30f };
	const float ys[] = { 2.0f, -0.0f, 0.0f, -1e-3f };
	// Counts around the vector width and the row batch, and some larger runs.
	const int64_t counts[] = { 1, 7, 8, 9, 15, 63, 64, 65, 130, 1000, 5003 };
	Rng rng{ 0x9E3779B97F4A7C15ULL };
	int checked = 0;
	for (const int64_t count : counts) {
		for (size_t p = 0; p < sizeof(parts) / sizeof(parts[0]); p++) {
			const float chunk = chunks[(count + p) % 4];
			const float y = ys[(count * 3 + p) % 4];
			const PackedFloat32Array pts = edge_placements(rng, count, chunk);
			SCOPED_TRACE(std::to_string(count) + " placements, part " + std::to_string(p) + ", chunk " + std::to_string(chunk));
			const Dictionary scalar = build(veg::Width::SCALAR, pts, chunk, parts[p], y);
			{
				SCOPED_TRACE("scalar against the engine's arithmetic");
				expect_same_bits(scalar, engine_buffers(pts, chunk, parts[p], y));
			}
			for (const veg::Width w : testenv::available_widths()) {
				SCOPED_TRACE(testenv::width_name(w));
				expect_same_bits(build(w, pts, chunk, parts[p], y), scalar);
			}
			checked++;
		}
	}
	EXPECT_EQ(checked, 55);
}

TEST(VegBuilderPaths, ScatteredKeysGiveTheSameChunksAsCloseOnes) {
	// The same forest alone (its keys fill a small rectangle) and with one far plant that
	// spreads the keys over most of the 32-bit range: every chunk of the forest gets the same
	// rows, and the far plant its own chunk.
	Rng rng{ 12345 };
	const int64_t count = 3000;
	PackedFloat32Array pts;
	pts.resize(count * 4);
	float *w = pts.ptrw();
	for (int64_t g = 0; g < count; g++) {
		w[4 * g] = rng.uniform(-300.0f, 300.0f);
		w[4 * g + 1] = rng.uniform(-300.0f, 300.0f);
		w[4 * g + 2] = rng.uniform(-7.0f, 7.0f);
		w[4 * g + 3] = rng.uniform(0.5f, 2.0f);
	}
	const Transform3D part(Basis(Vector3(1, 0, 0), 0.4f), Vector3(0.1f, 0.6f, -0.2f));
	const Dictionary close = VegBuilder::buffers(pts, 16.0f, part, 1.5f);

	PackedFloat32Array with_far = pts;
	const float far[4] = { 3e10f, -3e10f, 0.5f, 1.0f };
	for (float v : far) {
		with_far.push_back(v);
	}
	const Dictionary scattered = VegBuilder::buffers(with_far, 16.0f, part, 1.5f);
	const Vector2i far_key((int32_t)std::floor(3e10f / 16.0f), (int32_t)std::floor(-3e10f / 16.0f));
	ASSERT_TRUE(scattered.has(far_key));
	EXPECT_EQ(PackedFloat32Array(scattered[far_key]).size(), 12);
	// The far key is the largest kx, so it comes last; without it the two results match.
	Dictionary trimmed = scattered.duplicate();
	trimmed.erase(far_key);
	EXPECT_GT(close.size(), 1000);
	expect_same_bits(trimmed, close);
}

TEST(VegBuilderPaths, WideInputsGiveTheEngineArithmeticOnEveryWidth) {
	// Every input from the whole range: placements (both signs, zeros, subnormal, huge, infinite,
	// NaN), angles and scales alike, chunk sizes from subnormal to 3e38 (and ones buffers
	// refuses), heights and part transforms of any value.
	int64_t rows = 0;
	int refused = 0;
	for (const uint64_t seed : testenv::WIDE_SEEDS) {
		testenv::WideFloats rng(seed);
		for (int scene = 0; scene < 25; scene++) {
			const uint32_t kind = rng.below(8);
			const float chunk = kind == 0 ? rng.any() : (kind < 3 ? rng.magnitude(-149, 127) : rng.magnitude(-4, 8));
			const float y = rng.any();
			Basis basis;
			for (int r = 0; r < 3; r++) {
				for (int c = 0; c < 3; c++) {
					basis.rows[r][c] = rng.below(2) ? rng.uniform(-2.0f, 2.0f) : rng.any();
				}
			}
			Vector3 origin;
			origin.x = rng.any();
			origin.y = rng.any();
			origin.z = rng.any();
			const Transform3D part(basis, origin);
			const int64_t count = (int64_t)rng.below(140);
			PackedFloat32Array pts;
			for (int64_t k = 0; k < 4 * count + (int64_t)rng.below(4); k++) {
				// Positions mostly within a few hundred chunks, so chunks fill up.
				const bool near = rng.below(3) != 0;
				pts.push_back(near && k % 4 < 2 && std::isfinite(chunk) ? rng.uniform(-300.0f, 300.0f) * chunk : (near ? rng.any(true, -8, 8) : rng.any()));
			}
			SCOPED_TRACE(testing::Message() << "seed " << seed << " scene " << scene << ": chunk " << chunk << ", " << count << " placements");
			if (!(chunk > 0.0f) || !std::isfinite(chunk)) {
				host::ErrorCapture capture;
				EXPECT_EQ(VegBuilder::buffers(pts, chunk, part, y).size(), 0);
				EXPECT_EQ(capture.count(), 1u);
				refused++;
				continue;
			}
			const Dictionary expected = engine_buffers(pts, chunk, part, y);
			for (const veg::Width w : testenv::available_widths()) {
				SCOPED_TRACE(testenv::width_name(w));
				expect_same_values(build(w, pts, chunk, part, y), expected);
			}
			for (int64_t i = 0; i < expected.size(); i++) {
				rows += PackedFloat32Array(expected.values()[i]).size() / 12;
			}
			if (HasFailure()) {
				return;
			}
		}
	}
	EXPECT_GT(refused, 5);
	EXPECT_GT(rows, 4000);
}
