// GrassField::rebuild: the grid walk, the tests per candidate, the instance records, the
// capacity stop and what a rebuild leaves behind. Floats are compared by bit pattern.
#include "grass_reference.hpp"
#include "host_env.hpp"

#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/memory.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "vegetation/grass_field.h"
#include "vegetation/scatter_random.hpp"
#include "vegetation/veg_scatter.h"

using namespace godot;

namespace {

// Owns a GrassField made with memnew for the length of one test and frees it with memdelete on
// scope exit; operator-> lets the tests write field->method() as if holding the pointer.
struct FieldHolder {
	GrassField *field = memnew(GrassField);
	~FieldHolder() { memdelete(field); }
	GrassField *operator->() const { return field; }
};

// Rounds to five decimals, as the documented figures are given.
double five(float p_v) {
	// Works in double so the rounding to five places adds no float error of its own; for example
	// 0.6813849f becomes 68138.49, rounds to 68138 and gives 0.68138.
	return std::round((double)p_v * 100000.0) / 100000.0;
}

} // namespace

TEST(GrassRebuild, DefaultBuildAtTheOrigin) {
	// Builds the expected carpet with the reference model and default parameters, so the engine
	// build below can be checked against it slot by slot.
	const grass_ref::Build ref = grass_ref::build(grass_ref::Params(), Vector3());
	EXPECT_EQ(ref.visited, 6561); // (2 * 40 + 1)^2
	EXPECT_EQ(ref.inside, 4843);
	ASSERT_EQ(ref.blades.size(), 1913u);
	// The first blade in visiting order sits in x column -39, so its x lies in [-39 * 1.4, -38 *
	// 1.4) = [-54.6, -53.2); buffer[3] below, -53.91436, falls in that span.
	EXPECT_EQ(ref.blades[0].i, -39);
	EXPECT_EQ(ref.blades[0].k, -7);

	FieldHolder field;
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	Ref<MultiMesh> mm = field->get_multimesh();
	// The upload counter is read before the rebuild, so the check that follows proves the rebuild
	// sent exactly one whole-buffer upload.
	const uint64_t uploads = mm->_host_buffer_uploads();
	field->rebuild(Vector3());

	EXPECT_EQ(mm->_host_buffer_uploads(), uploads + 1);
	EXPECT_EQ(mm->get_visible_instance_count(), 1913);
	// The capacity comes from setup with the defaults: 3.1416 * 55 * 55 / (1.4 * 1.4) = 4848.6,
	// truncated to 4848, plus 64 gives 4912 slots, of which only the 1913 placed blades are
	// visible.
	EXPECT_EQ(mm->get_instance_count(), 4912);
	EXPECT_TRUE(field->is_built());
	EXPECT_EQ(field->get_last_center(), Vector3());
	// The whole buffer was uploaded, and it is the field's own buffer.
	ASSERT_EQ(mm->get_buffer().size(), 4912 * 16);
	EXPECT_EQ(mm->get_buffer(), field->get_instance_buffer());

	const PackedFloat32Array buffer = mm->get_buffer();
	// Index 3 is the origin x of slot 0 and index 11 its origin z, that is, the position of the
	// first blade.
	EXPECT_NEAR(buffer[3], -53.91436, 0.000005);
	EXPECT_NEAR(buffer[11], -9.68085, 0.000005);
	grass_ref::expect_slots(mm, ref, 1913);
	// Slots after the placed ones keep what the MultiMesh was created with.
	for (int64_t n = 1913 * 16; n < buffer.size(); n++) {
		// Bit comparison, so a stray -0.0 would fail here even though it compares equal to 0.0.
		ASSERT_EQ(testenv::bits(buffer[n]), 0u) << n;
	}
}

TEST(GrassRebuild, WorkedExampleRecordOfCell_2_3) {
	const grass_ref::Params p;
	// Cell (0, 0) is never placed: h2 is above the largest threshold 0.75.
	float x0, z0;
	// Cell (0, 0) is checked first as the case that is rejected, before cell (2, 3) is traced as
	// one that passes.
	grass_ref::position(p, 0, 0, x0, z0);
	EXPECT_DOUBLE_EQ(five(x0), 1.27124);
	EXPECT_DOUBLE_EQ(five(z0), 0.50862);
	EXPECT_GT(grass_ref::stream(p, 0, 0, 2), 0.75f);

	// Cell (2, 3), step by step.
	float x, z;
	grass_ref::position(p, 2, 3, x, z);
	// The position is the cell index plus a per-cell hash in [0, 1), times the cell size 1.4; for
	// (2, 3) that gives x = 3.908063, inside [2.8, 4.2).
	EXPECT_FLOAT_BITS(x, (2.0f + veg::hash2i(2, 3, 7)) * 1.4f);
	EXPECT_FLOAT_BITS(z, (3.0f + veg::hash2i(2, 3, 8)) * 1.4f);
	EXPECT_NEAR(x, 3.908063, 0.0000005);
	EXPECT_NEAR(z, 5.408085, 0.0000005);
	// Both noise samples are taken in patch units, x / 22; the fine one is sampled at four times
	// that frequency and uses a different third argument than the coarse one.
	const float coarse = veg::value_noise(x / 22.0f, z / 22.0f, 12);
	const float fine = veg::value_noise(4.0f * (x / 22.0f), 4.0f * (z / 22.0f), 16);
	EXPECT_NEAR(coarse, 0.409248, 0.0000005);
	EXPECT_NEAR(fine, 0.814388, 0.0000005);
	// The reference combines the two noise samples and the density into the per-position
	// threshold; a candidate is placed when its h2 is not above it.
	const float threshold = grass_ref::threshold(p, x, z);
	EXPECT_NEAR(threshold, 0.351720, 0.0000005);
	const float h2 = veg::hash2i(2, 3, 9);
	EXPECT_NEAR(h2, 0.293451, 0.0000005);
	EXPECT_LE(h2, threshold);

	// Yaw spans one full turn, tilt lies in [-0.125, 0.125) and s in [0.6, 1.25); for (2, 3) the
	// scale hash is about 0.3116, so s = 0.3116 * 0.65 + 0.6 = 0.802569.
	const float yaw = veg::hash2i(2, 3, 10) * 6.2831855f;
	const float tilt = (veg::hash2i(2, 3, 13) - 0.5f) * 0.25f;
	const float s = veg::hash2i(2, 3, 11) * (1.25f - 0.6f) + 0.6f;
	EXPECT_NEAR(yaw, 0.556718, 0.0000005);
	EXPECT_NEAR(tilt, 0.087309, 0.0000005);
	EXPECT_NEAR(s, 0.802569, 0.0000005);

	// The engine's rounding: yaw basis times tilt basis, then every element times s.
	const float cy = std::cos(yaw), sy = std::sin(yaw);
	const float cx = std::cos(tilt), sx = std::sin(tilt);
	// Rows are basis x, y and z, each followed by its origin component: y is always 0, and the
	// last four floats are two per-cell hashes and two zeros of custom data.
	const float expected[16] = {
		cy * s, (sy * sx) * s, (sy * cx) * s, x,
		0.0f * s, cx * s, (0.0f - sx) * s, 0.0f,
		(0.0f - sy) * s, (cy * sx) * s, (cy * cx) * s, z,
		veg::hash2i(2, 3, 14), veg::hash2i(2, 3, 15), 0.0f, 0.0f
	};
	const double printed[16] = { 0.68138, 0.03698, 0.42246, 3.90806, 0, 0.79951, -0.06998, 0, -0.42408, 0.05941, 0.67878, 5.40809, 0.82382, 0.91949, 0, 0 };
	for (int n = 0; n < 16; n++) {
		// The traced floats, rounded to five places, must match the printed figures, so the hand
		// derivation and the documented record agree.
		EXPECT_DOUBLE_EQ(five(expected[n]) + 0.0, printed[n]) << "float " << n;
	}
	// The field writes exactly these floats into the slot of cell (2, 3).
	FieldHolder field;
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	field->rebuild(Vector3());
	Ref<MultiMesh> mm = field->get_multimesh();
	const PackedFloat32Array buffer = mm->get_buffer();
	int64_t slot = -1;
	for (int64_t j = 0; j < mm->get_visible_instance_count(); j++) {
		// Slots are matched on the exact bit patterns of x and z, not on the index, because the
		// slot number of cell (2, 3) depends on every earlier passing candidate.
		if (testenv::bits(buffer[j * 16 + 3]) == testenv::bits(x) && testenv::bits(buffer[j * 16 + 11]) == testenv::bits(z)) {
			slot = j;
		}
	}
	ASSERT_GE(slot, 0);
	for (int n = 0; n < 16; n++) {
		// Bit-for-bit equality on all 16 floats, so any other grouping of the multiplications
		// would show up here.
		EXPECT_FLOAT_BITS(buffer[slot * 16 + n], expected[n]) << "float " << n;
	}
}

TEST(GrassRebuild, EveryBasisElementHasTheEngineRounding) {
	// Written out, the engine's product of the yaw and tilt bases scaled by s rounds each
	// element as below: float 1 is (sy * sx) * s, which is not (s * sy) * sx for many blades.
	FieldHolder field;
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	field->rebuild(Vector3());
	Ref<MultiMesh> mm = field->get_multimesh();
	const PackedFloat32Array buffer = mm->get_buffer();
	const grass_ref::Build ref = grass_ref::build(grass_ref::Params(), Vector3());
	ASSERT_EQ(mm->get_visible_instance_count(), (int32_t)ref.blades.size());
	int other_grouping_differs = 0;
	for (size_t j = 0; j < ref.blades.size(); j++) {
		const int32_t i = ref.blades[j].i;
		const int32_t k = ref.blades[j].k;
		const float yaw = veg::hash2i(i, k, 10) * 6.2831855f;
		const float tilt = (veg::hash2i(i, k, 13) - 0.5f) * 0.25f;
		const float s = veg::hash2i(i, k, 11) * (1.25f - 0.6f) + 0.6f;
		const float cy = std::cos(yaw), sy = std::sin(yaw);
		const float cx = std::cos(tilt), sx = std::sin(tilt);
		// Floats 3 and 7 are origin x and y and are skipped; z at index 11 is past the end of this
		// 11-float array. That leaves the nine basis elements to check.
		const float expected[11] = { cy * s, (sy * sx) * s, (sy * cx) * s, 0.0f, 0.0f * s, cx * s, (0.0f - sx) * s, 0.0f, (0.0f - sy) * s, (cy * sx) * s, (cy * cx) * s };
		for (int n = 0; n < 11; n++) {
			if (n == 3 || n == 7) {
				continue;
			}
			ASSERT_EQ(testenv::bits(buffer[(int64_t)j * 16 + n]), testenv::bits(expected[n])) << "slot " << j << " float " << n;
		}
		// Counts blades whose float 1 would come out differently with the other grouping; the
		// check below needs more than 100 of them, so this test can actually tell the two orders
		// apart.
		other_grouping_differs += testenv::bits((s * sy) * sx) != testenv::bits(expected[1]);
	}
	EXPECT_GT(other_grouping_differs, 100);
}

TEST(GrassRebuild, BuildsMatchTheReferenceForOtherCentresAndTuning) {
	struct Row {
		const char *name;
		Vector3 center;
		// Rows cover an off-origin centre, a negative seed, seed INT32_MAX, a reversed scale range
		// (min 1.0, max 0.5) and zero density.
		float radius, cell, density, patch_scale, scale_min, scale_max;
		int32_t seed;
	};
	const Row rows[] = {
		{ "off-centre", Vector3(-137.3f, 0.0f, 912.8f), 55.0f, 1.4f, 0.75f, 22.0f, 0.6f, 1.25f, 7 },
		{ "negative seed", Vector3(3.0f, 0.0f, -4.0f), 30.0f, 0.9f, 1.0f, 10.0f, 0.8f, 1.1f, -5 },
		{ "seed wraps", Vector3(0.5f, 0.0f, 0.5f), 20.0f, 1.0f, 0.9f, 5.0f, 1.0f, 0.5f, 2147483647 },
		{ "zero density", Vector3(), 40.0f, 1.0f, 0.0f, 22.0f, 0.6f, 1.25f, 7 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		grass_ref::Params p;
		p.radius = r.radius;
		p.cell = r.cell;
		p.density = r.density;
		p.patch_scale = r.patch_scale;
		p.scale_min = r.scale_min;
		p.scale_max = r.scale_max;
		p.seed = r.seed;
		const grass_ref::Build ref = grass_ref::build(p, r.center);

		FieldHolder field;
		field->set_radius(r.radius);
		field->set_cell(r.cell);
		field->set_density(r.density);
		field->set_patch_scale(r.patch_scale);
		field->set_scale_range(r.scale_min, r.scale_max);
		field->set_seed(r.seed);
		field->setup(Ref<Mesh>(), Ref<VegScatter>());
		field->rebuild(r.center);
		Ref<MultiMesh> mm = field->get_multimesh();
		// The reference count must stay below the capacity, so the capacity stop never cuts the
		// walk short and every reference blade has to appear.
		ASSERT_LT((int64_t)ref.blades.size(), mm->get_instance_count());
		EXPECT_EQ(mm->get_visible_instance_count(), (int32_t)ref.blades.size());
		grass_ref::expect_slots(mm, ref, (int64_t)ref.blades.size());
	}
}

TEST(GrassRebuild, DensityZeroStillKeepsCandidatesWhoseH2IsZero) {
	// With density 0 the threshold is 0 and only h2 == 0 passes. hash2i(0, 0, 0) is 0, so with
	// seed -2 the stream of offset 2 is exactly 0 at cell (0, 0).
	grass_ref::Params p;
	p.density = 0.0f;
	p.radius = 8.0f;
	p.cell = 1.0f;
	p.seed = -2;
	// Checks the precondition the comment above relies on before the build is compared.
	ASSERT_EQ(testenv::bits(grass_ref::stream(p, 0, 0, 2)), 0u);
	const grass_ref::Build ref = grass_ref::build(p, Vector3());
	ASSERT_EQ(ref.blades.size(), 1u);
	EXPECT_EQ(ref.blades[0].i, 0);
	EXPECT_EQ(ref.blades[0].k, 0);

	FieldHolder field;
	field->set_radius(8.0f);
	field->set_cell(1.0f);
	field->set_density(0.0f);
	field->set_seed(-2);
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	field->rebuild(Vector3());
	Ref<MultiMesh> mm = field->get_multimesh();
	EXPECT_EQ(mm->get_visible_instance_count(), 1);
	grass_ref::expect_slots(mm, ref, 1);
}

TEST(GrassRebuild, CandidateExactlyOnTheCircleIsKept) {
	// A centre at the candidate of cell (2, 3) shifted by exactly 3 m along x, and radius 3:
	// that candidate lies exactly on the circle (3 * 3 == 9 == radius * radius).
	grass_ref::Params p;
	float x, z;
	grass_ref::position(p, 2, 3, x, z);
	const Vector3 center(x + 3.0f, 0.0f, z);
	// Guards against float rounding: only if the offset is exactly -3 is the squared distance
	// exactly 9.
	ASSERT_EQ(x - center.x, -3.0f);

	FieldHolder field;
	field->set_radius(3.0f);
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	field->rebuild(center);
	Ref<MultiMesh> mm = field->get_multimesh();
	auto placed_here = [&]() {
		const PackedFloat32Array buffer = mm->get_buffer();
		for (int64_t j = 0; j < mm->get_visible_instance_count(); j++) {
			if (buffer[j * 16 + 3] == x && buffer[j * 16 + 11] == z) {
				return true;
			}
		}
		return false;
	};
	EXPECT_TRUE(placed_here());

	// A hair smaller and it is gone.
	field->set_radius(std::nextafter(3.0f, 0.0f));
	field->rebuild(center);
	EXPECT_FALSE(placed_here());
}

TEST(GrassRebuild, CapacityStopsTheWalkAtTheFirstPassingCandidates) {
	// Capacity for radius 5 (104 slots), then the carpet of radius 55: the first 104 passing
	// candidates in visiting order (lowest x index first, then lowest z index) fill the slots.
	FieldHolder field;
	field->set_radius(5.0f);
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	// Capacity at radius 5: 3.1416 * 25 / 1.96 = 40.07, truncated to 40, plus 64 gives 104.
	Ref<MultiMesh> mm = field->get_multimesh();
	ASSERT_EQ(mm->get_instance_count(), 104);
	// Setting the radius does not resize the MultiMesh; only setup does, so the radius-55 walk
	// runs into the 104-slot limit.
	field->set_radius(55.0f);
	field->rebuild(Vector3());
	EXPECT_EQ(mm->get_instance_count(), 104);
	EXPECT_EQ(mm->get_visible_instance_count(), 104);
	EXPECT_EQ(field->get_instance_buffer().size(), 104 * 16);

	const grass_ref::Build ref = grass_ref::build(grass_ref::Params(), Vector3());
	// The default reference build also uses radius 55, so its first 104 blades are exactly what
	// the stopped walk must have written.
	grass_ref::expect_slots(mm, ref, 104);
	// The visiting order: x index ascending, within it z index ascending.
	for (size_t j = 1; j < 104; j++) {
		const grass_ref::Blade &a = ref.blades[j - 1];
		const grass_ref::Blade &b = ref.blades[j];
		EXPECT_TRUE(a.i < b.i || (a.i == b.i && a.k < b.k));
	}
	EXPECT_TRUE(field->is_built());
}

TEST(GrassRebuild, ResizesItsBufferWhenSetupChangesTheCapacity) {
	FieldHolder field;
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	field->rebuild(Vector3());
	EXPECT_EQ(field->get_instance_buffer().size(), 4912 * 16);
	field->set_radius(10.0f);
	field->set_cell(1.0f);
	// A second setup is what recomputes the capacity (10 * 10 * 3.1416 / 1 = 314, plus 64 gives
	// 378), and the next rebuild sizes the field's own buffer to match.
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	field->rebuild(Vector3());
	EXPECT_EQ(field->get_instance_buffer().size(), 378 * 16);
	EXPECT_EQ(field->get_multimesh()->get_buffer().size(), 378 * 16);
}

TEST(GrassRebuild, SlotsPastThePlacedOnesAreLeftAsTheyWere) {
	// A build at the origin, then one far away where fewer blades pass: the later slots still
	// hold the first build's blades (and are not drawn).
	FieldHolder field;
	field->set_radius(20.0f);
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	field->rebuild(Vector3());
	Ref<MultiMesh> mm = field->get_multimesh();
	// At radius 20 the capacity is 3.1416 * 400 / 1.96 = 641, plus 64 gives 705 slots, so both
	// builds share one buffer size.
	const PackedFloat32Array first = mm->get_buffer();
	const int32_t first_count = mm->get_visible_instance_count();

	grass_ref::Params p;
	p.radius = 20.0f;
	Vector3 center;
	int32_t second_count = first_count;
	// Steps the centre along x in 50 m strides until the reference finds fewer blades than at the
	// origin, with 5000 m as a bound.
	for (float cx = 50.0f; cx < 5000.0f && second_count >= first_count; cx += 50.0f) {
		center = Vector3(cx, 0.0f, 0.0f);
		second_count = (int32_t)grass_ref::build(p, center).blades.size();
	}
	ASSERT_LT(second_count, first_count);
	field->rebuild(center);
	EXPECT_EQ(mm->get_visible_instance_count(), second_count);
	const PackedFloat32Array second = mm->get_buffer();
	// Everything from the first unused slot on must keep the first build's bits, so a rebuild
	// writes only the slots it fills.
	for (int64_t n = (int64_t)second_count * 16; n < second.size(); n++) {
		ASSERT_EQ(testenv::bits(second[n]), testenv::bits(first[n])) << n;
	}
}

TEST(GrassRebuild, CentreHeightIsStoredButBladesStandAtZero) {
	FieldHolder field;
	field->set_radius(15.0f);
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	// Goes through the bound method, the way a script would call it, with a nonzero height.
	field->call("rebuild", Vector3(2.5f, 5.0f, -1.0f));
	EXPECT_EQ(field->get_last_center(), Vector3(2.5f, 5.0f, -1.0f));
	Ref<MultiMesh> mm = field->get_multimesh();
	ASSERT_GT(mm->get_visible_instance_count(), 0);
	const PackedFloat32Array buffer = mm->get_buffer();
	for (int64_t j = 0; j < mm->get_visible_instance_count(); j++) {
		// Float 7 is origin y; floats 14 and 15 are the two custom-data floats the field leaves at
		// zero.
		EXPECT_EQ(testenv::bits(buffer[j * 16 + 7]), 0u);
		EXPECT_EQ(testenv::bits(buffer[j * 16 + 14]), 0u);
		EXPECT_EQ(testenv::bits(buffer[j * 16 + 15]), 0u);
	}
	// Same blades as a build at height 0.
	grass_ref::Params p;
	p.radius = 15.0f;
	// The reference is built at height 0, so an identical result shows that the centre's y plays
	// no part in placement.
	grass_ref::expect_slots(mm, grass_ref::build(p, Vector3(2.5f, 0.0f, -1.0f)), mm->get_visible_instance_count());
}

TEST(GrassRebuild, WithoutAMultiMeshNothingHappens) {
	FieldHolder field;
	// No setup was called, so there is no MultiMesh and rebuild returns without recording the
	// centre or marking the field built.
	field->rebuild(Vector3(1, 2, 3));
	EXPECT_FALSE(field->is_built());
	EXPECT_EQ(field->get_last_center(), Vector3());
	EXPECT_EQ(field->get_instance_buffer().size(), 0);
}

TEST(GrassRebuild, ZeroCapacityCompletesWithNothingPlaced) {
	FieldHolder field;
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	Ref<MultiMesh> mm = field->get_multimesh();
	// The MultiMesh is emptied behind the field's back; the rebuild must follow the MultiMesh's
	// current count rather than the capacity setup chose.
	mm->set_instance_count(0);
	const uint64_t uploads = mm->_host_buffer_uploads();
	field->rebuild(Vector3(4, 0, 4));
	EXPECT_EQ(mm->_host_buffer_uploads(), uploads + 1);
	EXPECT_EQ(mm->get_visible_instance_count(), 0);
	EXPECT_EQ(field->get_instance_buffer().size(), 0);
	EXPECT_TRUE(field->is_built());
	EXPECT_EQ(field->get_last_center(), Vector3(4, 0, 4));
}

TEST(GrassRebuild, TwoRebuildsAFewMetresApartAgreeWhereTheyOverlap) {
	FieldHolder field;
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	Ref<MultiMesh> mm = field->get_multimesh();
	const Vector3 a(0.0f, 0.0f, 0.0f);
	const Vector3 b(3.7f, 0.0f, -2.2f);

	auto blades_of = [&](const Vector3 &p_center) {
		field->rebuild(p_center);
		// Keys are the bit patterns of x and z, so equal positions match exactly and no float
		// tolerance is involved.
		std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> out;
		const PackedFloat32Array buffer = mm->get_buffer();
		for (int64_t j = 0; j < mm->get_visible_instance_count(); j++) {
			std::vector<uint32_t> rec;
			for (int n = 0; n < 16; n++) {
				rec.push_back(testenv::bits(buffer[j * 16 + n]));
			}
			out[{ rec[3], rec[11] }] = rec;
		}
		return out;
	};
	const auto in_a = blades_of(a);
	const auto in_b = blades_of(b);
	// Both builds must stay under the 4912 capacity, so neither carpet is cut short and a missing
	// blade means a real difference.
	ASSERT_LT(in_a.size(), 4912u);
	ASSERT_LT(in_b.size(), 4912u);

	// Every blade of A well inside both discs is in B, identical in all 16 floats.
	int overlap = 0;
	for (const auto &[pos, rec] : in_a) {
		const float x = testenv::from_bits(pos.first);
		const float z = testenv::from_bits(pos.second);
		const float da = std::hypot(x - a.x, z - a.z);
		const float db = std::hypot(x - b.x, z - b.z);
		// The 0.1 m margin inside radius 55 keeps rim candidates out of the comparison, leaving
		// blades that must be inside both discs.
		if (da > 54.9f || db > 54.9f) {
			continue;
		}
		overlap++;
		auto it = in_b.find(pos);
		ASSERT_NE(it, in_b.end()) << x << ", " << z;
		EXPECT_EQ(it->second, rec);
	}
	// Requires a large overlap, so the agreement check is not passing on just a handful of blades.
	EXPECT_GT(overlap, 1500);
	// And the other way round.
	for (const auto &[pos, rec] : in_b) {
		const float x = testenv::from_bits(pos.first);
		const float z = testenv::from_bits(pos.second);
		if (std::hypot(x - a.x, z - a.z) > 54.9f || std::hypot(x - b.x, z - b.z) > 54.9f) {
			continue;
		}
		EXPECT_NE(in_a.find(pos), in_a.end()) << x << ", " << z;
	}
}

TEST(GrassRebuild, SeedAndCellChangeTheCarpet) {
	FieldHolder field;
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	Ref<MultiMesh> mm = field->get_multimesh();
	field->rebuild(Vector3());
	const PackedFloat32Array base = mm->get_buffer();
	field->set_seed(8);
	field->rebuild(Vector3());
	// A new seed moves slot 0's blade, showing that set_seed reaches the next rebuild.
	EXPECT_NE(testenv::bits(mm->get_buffer()[3]), testenv::bits(base[3]));
	grass_ref::Params p;
	p.seed = 8;
	grass_ref::expect_slots(mm, grass_ref::build(p, Vector3()), mm->get_visible_instance_count());
	field->set_seed(7);
	field->set_cell(1.5f);
	field->rebuild(Vector3());
	p.seed = 7;
	p.cell = 1.5f;
	// The cell change alters both the grid and the capacity rule, but setup is not rerun, so the
	// 4912 slots stay and only the visible count follows the reference.
	grass_ref::expect_slots(mm, grass_ref::build(p, Vector3()), mm->get_visible_instance_count());
}
