// The scatter's exclusions and biome ring as grass filters, and what the field does with input
// it cannot build from.
#include "grass_reference.hpp"
#include "host_env.hpp"

#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/memory.hpp>
#include <host/error_channel.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vegetation/grass_field.h"
#include "vegetation/scatter_random.hpp"
#include "vegetation/veg_scatter.h"

using namespace godot;

namespace {

// Owns one GrassField from memnew to memdelete, so each test and each table row below starts from
// a fresh field; operator-> forwards calls to it.
struct FieldHolder {
	GrassField *field = memnew(GrassField);
	~FieldHolder() { memdelete(field); }
	GrassField *operator->() const { return field; }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Rebuilds around p_center and returns the MultiMesh's visible instance count, which is how many
// blades that rebuild placed.
int32_t build_count(GrassField *p_field, const Vector3 &p_center) {
	p_field->rebuild(p_center);
	return p_field->get_multimesh()->get_visible_instance_count();
}

} // namespace

TEST(GrassFilters, NoGrassWhereTheScatterExcludes) {
	Ref<VegScatter> scatter;
	scatter.instantiate();
	scatter->add_exclusion_circle(10.0f, 5.0f, 12.0f);
	scatter->add_exclusion_rect(-20.0f, -15.0f, 8.0f, 3.0f, 0.6f);
	scatter->set_bounds(-45.0f, 60.0f, -60.0f, 38.0f);

	FieldHolder field;
	field->setup(Ref<Mesh>(), scatter);
	field->rebuild(Vector3());
	Ref<MultiMesh> mm = field->get_multimesh();
	const PackedFloat32Array buffer = mm->get_buffer();
	const int32_t placed = mm->get_visible_instance_count();
	ASSERT_GT(placed, 500);
	// Each slot holds 16 floats, a 3x4 transform row by row and then four custom values, so floats
	// 3 and 11 are the blade's x and z (as in grass_ref::record).
	for (int64_t j = 0; j < placed; j++) {
		EXPECT_FALSE(scatter->is_excluded(buffer[j * 16 + 3], buffer[j * 16 + 11])) << j;
	}

	// Apart from the scatter these are the reference defaults, and biome -1 skips the biome test,
	// so only the exclusions filter the reference here.
	grass_ref::Params p;
	p.scatter = scatter.ptr();
	const grass_ref::Build ref = grass_ref::build(p, Vector3());
	EXPECT_EQ(placed, (int32_t)ref.blades.size());
	grass_ref::expect_slots(mm, ref, placed);
	// Without the scatter the same carpet has more blades, some of them in the excluded places.
	grass_ref::Params open;
	EXPECT_GT(grass_ref::build(open, Vector3()).blades.size(), ref.blades.size() + 300);
}

TEST(GrassFilters, BiomeFilterKeepsHighOrLowWeight) {
	Ref<VegScatter> scatter;
	scatter.instantiate();
	scatter->set_biome(8.0f, -6.0f, 15.0f, 45.0f);

	grass_ref::Params plain;
	const grass_ref::Build all = grass_ref::build(plain, Vector3());

	struct Row {
		const char *name;
		int32_t biome;
		bool with_scatter;
	};
	const Row rows[] = {
		{ "1 keeps high weight", 1, true },
		{ "0 keeps low weight", 0, true },
		{ "2 keeps low weight", 2, true },
		{ "-1 is off", -1, true },
		{ "no scatter", 1, false },
	};
	// Indexed like rows: 0 and 1 with biome 1 and 0, 2 with biome 2, 3 with biome -1, 4 without a
	// scatter.
	int32_t counts[5] = {};
	for (size_t r = 0; r < std::size(rows); r++) {
		SCOPED_TRACE(rows[r].name);
		FieldHolder field;
		field->set_biome(rows[r].biome);
		field->setup(Ref<Mesh>(), rows[r].with_scatter ? scatter : Ref<VegScatter>());
		field->rebuild(Vector3());
		Ref<MultiMesh> mm = field->get_multimesh();
		counts[r] = mm->get_visible_instance_count();

		grass_ref::Params p;
		p.biome = rows[r].biome;
		p.scatter = rows[r].with_scatter ? scatter.ptr() : nullptr;
		const grass_ref::Build ref = grass_ref::build(p, Vector3());
		EXPECT_EQ(counts[r], (int32_t)ref.blades.size());
		grass_ref::expect_slots(mm, ref, counts[r]);

		// Each kept blade passed its biome test.
		const PackedFloat32Array buffer = mm->get_buffer();
		for (const grass_ref::Blade &b : ref.blades) {
			const float w = scatter->biome_weight(b.record[3], b.record[11]);
			// The reference's stream offset 11 with its default seed 7, computed directly so the
			// check does not rely on grass_ref::stream.
			const float h11 = veg::hash2i(b.i, b.k, 7u + 11u);
			if (rows[r].with_scatter && rows[r].biome == 1) {
				EXPECT_LE(h11, w);
			} else if (rows[r].with_scatter && rows[r].biome >= 0) {
				EXPECT_LE(h11, 1.0f - w);
			}
		}
	}
	// Biome filters only remove blades; 0 and 2 are the same filter; -1 and no scatter are off.
	EXPECT_LT(counts[0], (int32_t)all.blades.size());
	EXPECT_LT(counts[1], (int32_t)all.blades.size());
	EXPECT_GT(counts[0], 100);
	EXPECT_GT(counts[1], 100);
	// The reference compares any biome other than 1 with 1 - w, so 0 and 2 must keep the same
	// blades.
	EXPECT_EQ(counts[1], counts[2]);
	EXPECT_EQ(counts[3], (int32_t)all.blades.size());
	EXPECT_EQ(counts[4], (int32_t)all.blades.size());
}

TEST(GrassFilters, DefaultScatterRingIsFarAway) {
	// A new scatter's biome weight is 0 everywhere near the origin: biome 1 keeps only h11 == 0,
	// any other biome keeps everything.
	Ref<VegScatter> scatter;
	scatter.instantiate();
	const grass_ref::Build all = grass_ref::build(grass_ref::Params(), Vector3());
	for (int32_t biome : { 1, 0, 3 }) {
		SCOPED_TRACE(biome);
		FieldHolder field;
		field->set_biome(biome);
		field->setup(Ref<Mesh>(), scatter);
		// With weight 0, biome 1 needs h11 <= 0, which the test expects no cell here to give;
		// biomes 0 and 3 compare with 1 - 0 = 1, so every blade passes.
		const int32_t expected = biome == 1 ? 0 : (int32_t)all.blades.size();
		EXPECT_EQ(build_count(field.field, Vector3()), expected);
	}
}

TEST(GrassFilters, BadSizesAtSetupLeaveTheCarpetEmpty) {
	struct Row {
		const char *name;
		float radius;
		float cell;
		const char *error;
	};
	// cell 1e-30 squared underflows to 0 in float, so the area divided by it is infinite; radius
	// 2000 with cell 1 gives about 12.57 million, past the cap.
	const Row rows[] = {
		{ "cell 0", 55.0f, 0.0f, "cell must be" },
		{ "cell negative", 55.0f, -1.4f, "cell must be" },
		{ "cell NaN", 55.0f, kNaN, "cell must be" },
		{ "cell infinite", 55.0f, kInf, "cell must be" },
		{ "radius negative", -1.0f, 1.4f, "radius must be" },
		{ "radius NaN", kNaN, 1.4f, "radius must be" },
		{ "radius infinite", kInf, 1.4f, "radius must be" },
		{ "capacity too large", 2000.0f, 1.0f, "more than 4194304 instances" },
		{ "cell squared underflows", 1.0f, 1.0e-30f, "more than 4194304 instances" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		FieldHolder field;
		field->set_radius(r.radius);
		field->set_cell(r.cell);
		host::ErrorCapture capture;
		field->setup(Ref<Mesh>(), Ref<VegScatter>());
		EXPECT_TRUE(capture.contains(r.error));
		Ref<MultiMesh> mm = field->get_multimesh();
		ASSERT_TRUE(mm.is_valid());
		EXPECT_EQ(mm->get_instance_count(), 0);
		EXPECT_EQ(mm->get_visible_instance_count(), 0);
		// The format and custom data stay set even when empty, so the 16-float slot layout holds
		// for any later buffer.
		EXPECT_EQ(mm->get_transform_format(), MultiMesh::TRANSFORM_3D);
		EXPECT_TRUE(mm->is_using_custom_data());

		// A rebuild places nothing.
		field->rebuild(Vector3());
		EXPECT_EQ(mm->get_visible_instance_count(), 0);
		EXPECT_EQ(field->get_instance_buffer().size(), 0);
	}
}

TEST(GrassFilters, CapacityPastTheCapIsRefused) {
	// The smallest radius (cell 1) whose carpet needs more than 4194304 instances. The largest
	// accepted carpet is not built here: it would take half a gigabyte of buffers.
	const float cell = 1.0f;
	// Starts where 3.1416 r^2 / cell^2 is 4194240 and steps up one float at a time until the area
	// reaches 4194241, that is until area + 64 passes 4194304.
	float radius = std::sqrt(4194240.0f / 3.1416f);
	while (((3.1416f * radius) * radius) / (cell * cell) < 4194241.0f) {
		radius = std::nextafter(radius, kInf);
	}
	const float below = std::nextafter(radius, 0.0f);
	// The float just below truncates to 4194240 and 4194240 + 64 lands exactly on MAX_CAPACITY, so
	// the searched radius is the first refused one.
	EXPECT_EQ(int32_t(((3.1416f * below) * below) / (cell * cell)) + 64, GrassField::MAX_CAPACITY);

	FieldHolder field;
	field->set_radius(radius);
	field->set_cell(cell);
	host::ErrorCapture capture;
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	EXPECT_TRUE(capture.contains("more than 4194304 instances"));
	EXPECT_EQ(field->get_multimesh()->get_instance_count(), 0);
}

TEST(GrassFilters, BadValuesAtRebuildReportAndShowNothing) {
	struct Row {
		const char *name;
		float radius;
		float cell;
		Vector3 center;
		const char *error;
	};
	// Both far centres put the cell index past int32: 4e9 / 1.4 is about 2.9e9, -3e6 / 1e-3 is
	// -3e9; radius 1 over cell 1e-3 reaches only 1000 cells, under the 4096 limit.
	const Row rows[] = {
		{ "cell 0", 55.0f, 0.0f, Vector3(), "cell must be" },
		{ "cell NaN", 55.0f, kNaN, Vector3(), "cell must be" },
		{ "radius negative", -3.0f, 1.4f, Vector3(), "radius must be" },
		{ "radius infinite", kInf, 1.4f, Vector3(), "radius must be" },
		{ "grid too wide", 1.0e9f, 1.0f, Vector3(), "reaches more than 4096 cells" },
		{ "centre too far", 55.0f, 1.4f, Vector3(4.0e9f, 0, 0), "too far out" },
		{ "centre far in z", 1.0f, 1.0e-3f, Vector3(0, 0, -3.0e6f), "too far out" },
		{ "centre NaN", 55.0f, 1.4f, Vector3(kNaN, 0, 0), "too far out" },
		{ "centre infinite", 55.0f, 1.4f, Vector3(0, 0, kInf), "too far out" },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		FieldHolder field;
		field->setup(Ref<Mesh>(), Ref<VegScatter>());
		Ref<MultiMesh> mm = field->get_multimesh();
		field->rebuild(Vector3());
		ASSERT_GT(mm->get_visible_instance_count(), 0);
		// A failed rebuild must not upload a buffer; the count taken after the good rebuild must
		// stay unchanged.
		const uint64_t uploads = mm->_host_buffer_uploads();

		field->set_radius(r.radius);
		field->set_cell(r.cell);
		host::ErrorCapture capture;
		field->rebuild(r.center);
		EXPECT_TRUE(capture.contains(r.error));
		EXPECT_EQ(capture.count(), 1u);
		EXPECT_EQ(mm->get_visible_instance_count(), 0);
		EXPECT_EQ(mm->_host_buffer_uploads(), uploads);
		// The capacity stays as setup sized it: int(3.1416 * 55 * 55 / 1.96) = 4848, plus 64,
		// gives 4912.
		EXPECT_EQ(mm->get_instance_count(), 4912);
		// Counted as built, so the frames that follow do not report it again and again.
		EXPECT_TRUE(field->is_built());

		// Good values again: the carpet is back.
		field->set_radius(55.0f);
		field->set_cell(1.4f);
		// The default carpet around the origin, radius 55 and cell 1.4, places 1913 blades.
		EXPECT_EQ(build_count(field.field, Vector3()), 1913);
	}
}

TEST(GrassFilters, PatchScaleZeroFollowsTheFormulas) {
	// x / 0 feeds NaN into the noise; NaN thresholds let every candidate inside the radius pass.
	FieldHolder field;
	field->set_patch_scale(0.0f);
	field->set_radius(20.0f);
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	host::ErrorCapture capture;
	field->rebuild(Vector3());
	EXPECT_EQ(capture.count(), 0u);
	grass_ref::Params p;
	p.patch_scale = 0.0f;
	p.radius = 20.0f;
	const grass_ref::Build ref = grass_ref::build(p, Vector3());
	// In the reference stream > NaN compares false, so the density test never skips a candidate;
	// with no scatter, the blade count equals the inside count.
	EXPECT_EQ((int64_t)ref.blades.size(), ref.inside);
	Ref<MultiMesh> mm = field->get_multimesh();
	EXPECT_EQ(mm->get_visible_instance_count(), (int32_t)ref.blades.size());
	grass_ref::expect_slots(mm, ref, (int64_t)ref.blades.size());
}

TEST(GrassFilters, RadiusZeroVisitsOneCell) {
	// The reach is 0: only the centre's own cell, and its candidate only when it sits exactly
	// on the centre. Nothing is placed, and it completes normally.
	FieldHolder field;
	field->set_radius(0.0f);
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	host::ErrorCapture capture;
	EXPECT_EQ(build_count(field.field, Vector3(3, 0, 3)), 0);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_TRUE(field->is_built());
	// The setup capacity for radius 0 is int(0) + 64 = 64, so an empty carpet still keeps 64
	// slots.
	EXPECT_EQ(field->get_multimesh()->get_instance_count(), 64);
}
