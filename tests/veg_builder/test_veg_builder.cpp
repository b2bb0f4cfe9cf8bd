// VegBuilder.buffers: chunk keys, key order, row layout and the exact arithmetic of the
// instance transforms.
#include "host_env.hpp"
#include "vegetation/veg_builder.h"

#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/vector2i.hpp>
#include <host/engine_class_db.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

using namespace godot;

namespace {

// Packs literal floats into the flat array that buffers reads in groups of four: x, z, angle,
// scale.
PackedFloat32Array placements(std::initializer_list<float> p_values) {
	PackedFloat32Array a;
	for (float v : p_values) {
		a.push_back(v);
	}
	return a;
}

// Checks the 12 floats of one instance by bit pattern, so a sign of zero or a last-bit rounding
// difference fails. Each row holds three basis entries and then one origin component, so origin x,
// y and z sit at floats 3, 7 and 11. The size assert stops the loop from reading past the buffer,
// but it only leaves this helper, not the test.
void expect_row_bits(const PackedFloat32Array &p_buffer, int64_t p_instance, const float (&p_row)[12]) {
	ASSERT_GE(p_buffer.size(), (p_instance + 1) * 12);
	for (int i = 0; i < 12; i++) {
		EXPECT_FLOAT_BITS(p_buffer[p_instance * 12 + i], p_row[i]) << " float " << i << " of instance " << p_instance;
	}
}

// Collects the keys in the Dictionary's iteration order, which is the order buffers inserted them.
std::vector<Vector2i> keys_in_order(const Dictionary &p_result) {
	std::vector<Vector2i> keys;
	const Array a = p_result.keys();
	for (int64_t i = 0; i < a.size(); i++) {
		keys.push_back(a[i]);
	}
	return keys;
}

const float kPi2 = 1.5707964f; // pi / 2 in single precision

} // namespace

// Neither an empty array nor three floats makes a full group, so no chunk is made. With seven
// floats, (1, 2, 0, 1) lands in chunk (floor(1/16), floor(2/16)) = (0, 0) as one 12-float row, and
// the trailing 9, 9, 9 are dropped.
TEST(VegBuilder, EmptyShortAndTrailingGroups) {
	EXPECT_TRUE(VegBuilder::buffers(PackedFloat32Array(), 16.0f, Transform3D(), 0.0f).is_empty());
	EXPECT_TRUE(VegBuilder::buffers(placements({ 1, 2, 3 }), 16.0f, Transform3D(), 0.0f).is_empty());
	const Dictionary seven = VegBuilder::buffers(placements({ 1, 2, 0, 1, 9, 9, 9 }), 16.0f, Transform3D(), 0.0f);
	ASSERT_EQ(seven.size(), 1);
	EXPECT_EQ(PackedFloat32Array(seven[Vector2i(0, 0)]).size(), 12);
}

TEST(VegBuilder, IdentityPartGivesThePlantRow) {
	// Key (floor(10/16), floor(20/16)) = (0, 1); the y argument supplies the row's height, 5.
	const Dictionary d = VegBuilder::buffers(placements({ 10, 20, 0, 1 }), 16.0f, Transform3D(), 5.0f);
	ASSERT_EQ(d.size(), 1);
	ASSERT_TRUE(d.has(Vector2i(0, 1)));
	const float row[12] = { 1, 0, 0, 10, 0, 1, 0, 5, 0, 0, 1, 20 };
	expect_row_bits(d[Vector2i(0, 1)], 0, row);
}

// In the other cases the part origin is scaled by the plant: 10 + 3 * 1 = 13 in x, and 5 + 2 * 1 =
// 7 in y.
TEST(VegBuilder, AngleAndScaleAndPartOrigin) {
	const float c = std::cos(kPi2); // -4.371139e-08, not 0
	struct Case {
		const char *what;
		float angle;
		float scale;
		Vector3 part_origin;
		float row[12];
	};
	const Case cases[] = {
		// Rows (s cos a, 0, s sin a), (0, s, 0), (-s sin a, 0, s cos a) at origin (x, y, z).
		{ "quarter turn, scale 2", kPi2, 2.0f, Vector3(), { 2 * c, 0, 2, 10, 0, 2, 0, 5, -2, 0, 2 * c, 20 } },
		// The part origin (1, 0, 0) is turned onto -z; cos(pi/2) vanishes against x = 10.
		{ "quarter turn, part origin +x", kPi2, 1.0f, Vector3(1, 0, 0), { c, 0, 1, 10, 0, 1, 0, 5, -1, 0, c, 19 } },
		{ "scale 3, part origin +x", 0.0f, 3.0f, Vector3(1, 0, 0), { 3, 0, 0, 13, 0, 3, 0, 5, 0, 0, 3, 20 } },
		{ "scale 2, part origin +y", 0.0f, 2.0f, Vector3(0, 1, 0), { 2, 0, 0, 10, 0, 2, 0, 7, 0, 0, 2, 20 } },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.what);
		const Dictionary d = VegBuilder::buffers(placements({ 10, 20, k.angle, k.scale }), 16.0f, Transform3D(Basis(), k.part_origin), 5.0f);
		expect_row_bits(d[Vector2i(0, 1)], 0, k.row);
	}
}

TEST(VegBuilder, GeneralTransformFollowsTheEngineProductOrder) {
	// A part with a rotation, a stretch and an offset, against the product written out by hand:
	// M.basis[i][j] = (P[0][j] B[i][0] + P[1][j] B[i][1]) + P[2][j] B[i][2] and
	// M.origin[i] = ((B[i][0] p.x + B[i][1] p.y) + B[i][2] p.z) + (x, y, z)[i].
	Basis part_basis(Vector3(0.3f, 0.8f, 0.1f).normalized(), 0.9f);
	// The stretch makes the part basis non-orthonormal. The expected rows use it unchanged, so
	// buffers must not normalize it.
	part_basis.scale(Vector3(1.2f, 0.7f, 2.5f));
	const Transform3D part(part_basis, Vector3(0.4f, 1.7f, -0.9f));
	const PackedFloat32Array pts = placements({ 3.7f, -12.1f, 0.3f, 1.3f, 7.9f, -4.4f, 4.1f, 0.8f, 15.2f, -0.3f, 6.2f, 2.25f });
	const float y = 1.25f;
	const Dictionary d = VegBuilder::buffers(pts, 16.0f, part, y);
	ASSERT_EQ(d.size(), 1);
	// All three x values floor to 0 and all z values to -1 at chunk 16, so one key holds 3 rows of
	// 12 floats.
	const PackedFloat32Array below = d[Vector2i(0, -1)];
	ASSERT_EQ(below.size(), 36);

	for (int g = 0; g < 3; g++) {
		const float x = pts[4 * g], z = pts[4 * g + 1], a = pts[4 * g + 2], s = pts[4 * g + 3];
		const float ca = std::cos(a), sa = std::sin(a);
		// The axis-angle basis about +Y, each row scaled by s.
		const float b[3][3] = {
			{ (0.0f + ca * 1.0f) * s, (0.0f - 0.0f * sa) * s, (0.0f + 1.0f * sa) * s },
			{ (0.0f + 0.0f * sa) * s, (1.0f + ca * 0.0f) * s, (0.0f - 0.0f * sa) * s },
			{ (0.0f - 1.0f * sa) * s, (0.0f + 0.0f * sa) * s, (0.0f + ca * 1.0f) * s },
		};
		const float origin[3] = { x, y, z };
		float row[12];
		for (int i = 0; i < 3; i++) {
			for (int j = 0; j < 3; j++) {
				// The sums are grouped as written so the float rounding matches the engine's
				// product; another grouping can change the last bit and fail the bit comparison.
				row[i * 4 + j] = (part.basis.rows[0][j] * b[i][0] + part.basis.rows[1][j] * b[i][1]) + part.basis.rows[2][j] * b[i][2];
			}
			row[i * 4 + 3] = ((b[i][0] * part.origin.x + b[i][1] * part.origin.y) + b[i][2] * part.origin.z) + origin[i];
		}
		SCOPED_TRACE(g);
		expect_row_bits(below, g, row);
	}
}

TEST(VegBuilder, ChunkKeysFloorTowardsMinusInfinity) {
	struct Case {
		float x;
		int kx;
	};
	const Case cases[] = { { 10.0f, 1 }, { 9.99f, 0 }, { -0.5f, -1 }, { -10.0f, -1 }, { -10.01f, -2 }, { 0.0f, 0 }, { -0.0f, 0 } };
	for (const Case &c : cases) {
		// Checks floor(x / 10): -0.5 gives -0.05, which floors to -1; -10 gives exactly -1; -10.01
		// floors to -2; -0.0 floors to -0, which converts to key 0.
		const Dictionary d = VegBuilder::buffers(placements({ c.x, c.x, 0, 1 }), 10.0f, Transform3D(), 0.0f);
		ASSERT_EQ(d.size(), 1) << c.x;
		EXPECT_TRUE(d.has(Vector2i(c.kx, c.kx))) << c.x;
	}
}

TEST(VegBuilder, KeysComeOutInAscendingOrderAndRowsInInputOrder) {
	// Chunks (1, 0), (0, 5), (0, -1), then a second plant of (0, 5).
	const PackedFloat32Array pts = placements({ 15, 5, 0, 1, 5, 55, 0, 1, 5, -5, 0, 1, 6, 57, 0, 2 });
	const Dictionary d = VegBuilder::buffers(pts, 10.0f, Transform3D(), 0.0f);
	const std::vector<Vector2i> keys = keys_in_order(d);
	ASSERT_EQ(keys.size(), 3u);
	EXPECT_EQ(keys[0], Vector2i(0, -1));
	EXPECT_EQ(keys[1], Vector2i(0, 5));
	EXPECT_EQ(keys[2], Vector2i(1, 0));
	// Chunk (0, 5) holds (5, 55) and then (6, 57) in input order, 24 floats. Float 12 is the
	// second row's first basis entry, which equals its scale of 2, and float 15 is its x.
	const PackedFloat32Array two = d[Vector2i(0, 5)];
	ASSERT_EQ(two.size(), 24);
	EXPECT_FLOAT_BITS(two[3], 5.0f);
	EXPECT_FLOAT_BITS(two[11], 55.0f);
	EXPECT_FLOAT_BITS(two[12], 2.0f);
	EXPECT_FLOAT_BITS(two[15], 6.0f);
	EXPECT_FLOAT_BITS(two[23], 57.0f);

	// Negative keys sort below positive ones on both axes, kx first.
	const PackedFloat32Array mixed = placements({ 5, -5, 0, 1, -5, 5, 0, 1, -5, -5, 0, 1, 5, 5, 0, 1, -25, 95, 0, 1 });
	const std::vector<Vector2i> order = keys_in_order(VegBuilder::buffers(mixed, 10.0f, Transform3D(), 0.0f));
	// (5, -5) gives (0, -1), (-5, 5) gives (-1, 0), (-5, -5) gives (-1, -1), (5, 5) gives (0, 0)
	// and (-25, 95) gives (-3, 9). Sorted by kx and then kz, (-3, 9) comes first.
	const Vector2i expected[] = { Vector2i(-3, 9), Vector2i(-1, -1), Vector2i(-1, 0), Vector2i(0, -1), Vector2i(0, 0) };
	ASSERT_EQ(order.size(), 5u);
	for (size_t i = 0; i < 5; i++) {
		EXPECT_EQ(order[i], expected[i]) << i;
	}
}

TEST(VegBuilder, BoundAsAStaticMethodAndCallableOnTheClass) {
	const host::ClassRecord *rec = host::EngineClassDB::find("VegBuilder");
	ASSERT_NE(rec, nullptr);
	ASSERT_EQ(rec->methods.size(), 1u);
	MethodBind *m = rec->methods[0];
	EXPECT_EQ(m->get_name(), StringName("buffers"));
	EXPECT_TRUE(m->is_static());
	EXPECT_TRUE(m->has_return());
	EXPECT_EQ(m->get_default_argument_count(), 0);
	const char *names[] = { "pts", "chunk", "part", "y" };
	ASSERT_EQ(m->get_argument_names().size(), 4u);
	for (size_t i = 0; i < 4; i++) {
		EXPECT_EQ(m->get_argument_names()[i], StringName(names[i]));
	}
	// Argument 1 is the chunk size, bound as a single-precision float.
	EXPECT_EQ(m->get_argument_metadata(1), METADATA_REAL_IS_FLOAT);
	EXPECT_TRUE(rec->properties.empty());

	// Calling through ClassDB with no instance checks that the binding really is static.
	const Dictionary d = ClassDB::class_call_static("VegBuilder", "buffers", placements({ 10, 20, 0, 1 }), 16.0f, Transform3D(), 5.0f);
	EXPECT_TRUE(d.has(Vector2i(0, 1)));
}

TEST(VegBuilder, BadChunkSizeIsRefused) {
	// -0.0 is refused too, since a size must compare greater than zero. Each bad size yields an
	// empty result and exactly one error.
	const float bad[] = { 0.0f, -0.0f, -16.0f, NAN, INFINITY, -INFINITY };
	for (float chunk : bad) {
		host::ErrorCapture capture;
		EXPECT_TRUE(VegBuilder::buffers(placements({ 10, 20, 0, 1 }), chunk, Transform3D(), 0.0f).is_empty()) << chunk;
		EXPECT_EQ(capture.count(), 1u) << chunk;
		EXPECT_TRUE(capture.contains("chunk size")) << chunk;
	}
}

TEST(VegBuilder, PlacementsOutsideTheKeyRangeAreSkippedWithOneReport) {
	host::ErrorCapture capture;
	// 1e10 / 1 and -1e10 leave the 32-bit range and NaN has no key; the edges of the range are kept.
	const PackedFloat32Array pts = placements({ 1e10f, 0, 0, 1, 0, -1e10f, 0, 1, NAN, 0, 0, 1, 0, NAN, 0, 1, -2147483648.0f, 2147483520.0f, 0, 1, 3, 4, 0, 1 });
	const Dictionary d = VegBuilder::buffers(pts, 1.0f, Transform3D(), 0.0f);
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_TRUE(capture.contains("skipped 4 placement"));
	const std::vector<Vector2i> keys = keys_in_order(d);
	ASSERT_EQ(keys.size(), 2u);
	// Written as -2147483647 - 1 because the literal 2147483648 does not fit an int, so it cannot
	// simply be negated.
	EXPECT_EQ(keys[0], Vector2i(-2147483647 - 1, 2147483520));
	EXPECT_EQ(keys[1], Vector2i(3, 4));
}
