// Whole rebuilds against the plain cell-by-cell reference, with every tuning value drawn from the
// whole range GrassField accepts: cells from subnormal to 3e38, radii from 0 up, centres near and
// far (and non-finite, which are refused), densities and patch scales of any sign, zero, infinite
// or NaN, any seed, finite scale ranges of either order, and scatters with shapes and biome rings
// of any size. The suite runs at every kernel width, so every path meets the same reference.
#include "grass_reference.hpp"
#include "host_env.hpp"
#include "wide_floats.hpp"

#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/memory.hpp>
#include <host/error_channel.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vegetation/grass_field.h"
#include "vegetation/veg_scatter.h"

using namespace godot;

namespace {

// Near values for most draws, so carpets are not all empty; the whole range for the rest.
float mixed(testenv::WideFloats &r_rng, int p_min_exp, int p_max_exp) {
	return r_rng.below(3) ? r_rng.any(true, p_min_exp, p_max_exp) : r_rng.any();
}

Ref<VegScatter> wide_scatter(testenv::WideFloats &r_rng) {
	Ref<VegScatter> s;
	s.instantiate();
	// Every draw in its own statement, so the order of draws is fixed.
	float v[5];
	if (r_rng.below(2)) {
		for (float &x : v) {
			x = std::fabs(mixed(r_rng, -4, 10));
		}
		s->set_bounds(-v[0], v[1], -v[2], v[3]);
	}
	const int shapes = (int)r_rng.below(5);
	for (int k = 0; k < shapes; k++) {
		const bool rect = r_rng.below(2);
		for (int n = 0; n < 5; n++) {
			v[n] = mixed(r_rng, -4, n < 2 ? 8 : 6);
		}
		if (rect) {
			s->add_exclusion_rect(v[0], v[1], v[2], v[3], v[4]);
		} else {
			s->add_exclusion_circle(v[0], v[1], v[2]);
		}
	}
	for (int n = 0; n < 3; n++) {
		v[n] = mixed(r_rng, -4, 8);
	}
	v[3] = r_rng.below(2) ? v[2] + std::fabs(mixed(r_rng, -4, 8)) : mixed(r_rng, -4, 8);
	s->set_biome(v[0], v[1], v[2], v[3]);
	return s;
}

} // namespace

TEST(GrassWide, RebuildsMatchTheReferenceOverTheWholeRange) {
	int64_t compared = 0;
	int64_t blades = 0;
	int64_t refused = 0;
	for (const uint64_t seed : testenv::WIDE_SEEDS) {
		testenv::WideFloats rng(seed);
		for (int scene = 0; scene < 60; scene++) {
			grass_ref::Params p;
			p.cell = rng.below(2) ? rng.magnitude(-149, 127) : rng.magnitude(-3, 3);
			// Radii a few dozen cells wide (the reference walks the whole grid), sometimes zero
			// or drawn freely (mostly refused for reaching too far).
			const uint32_t radius_kind = rng.below(8);
			p.radius = radius_kind == 0 ? 0.0f : (radius_kind == 1 ? rng.non_negative(true) : p.cell * rng.uniform(0.0f, 30.0f));
			p.density = rng.below(2) ? rng.any() : rng.uniform(-0.2f, 1.5f);
			p.patch_scale = rng.below(2) ? rng.any() : p.cell * rng.uniform(-40.0f, 40.0f);
			p.seed = int32_t(rng.next());
			p.scale_min = rng.below(2) ? rng.any(true) : rng.uniform(-2.0f, 2.0f);
			p.scale_max = rng.below(2) ? rng.any(true) : rng.uniform(-2.0f, 2.0f);
			p.biome = int32_t(rng.below(4)) - 1;
			Ref<VegScatter> scatter;
			if (rng.below(3)) {
				scatter = wide_scatter(rng);
			}
			p.scatter = scatter.ptr();
			Vector3 center;
			center.x = rng.below(3) ? p.cell * rng.uniform(-1e4f, 1e4f) : rng.any();
			center.y = rng.any();
			center.z = rng.below(3) ? p.cell * rng.uniform(-1e4f, 1e4f) : rng.any();

			GrassField *field = memnew(GrassField);
			field->set_radius(p.radius);
			field->set_cell(p.cell);
			field->set_density(p.density);
			field->set_patch_scale(p.patch_scale);
			field->set_seed(p.seed);
			field->set_scale_range(p.scale_min, p.scale_max);
			field->set_biome(p.biome);
			{
				host::ErrorCapture capture; // a carpet too large for the cap is reported and left empty
				field->setup(Ref<Mesh>(), scatter);
			}
			Ref<MultiMesh> mm = field->get_multimesh();
			const int64_t capacity = mm->get_instance_count();

			// The grid must fit: a reach of at most 4096 cells, and both ends of each index range
			// in 32 bits. Anything else leaves the carpet empty with a report.
			const double reach = std::ceil((double)(p.radius / p.cell));
			const double ix0 = std::floor((double)(center.x / p.cell));
			const double iz0 = std::floor((double)(center.z / p.cell));
			const bool fits = reach <= 4096.0 && std::fabs(ix0) < 2147483648.0 - 8192.0 && std::fabs(iz0) < 2147483648.0 - 8192.0;
			host::ErrorCapture capture;
			field->rebuild(center);
			SCOPED_TRACE(testing::Message() << "seed " << seed << " scene " << scene << ": cell " << p.cell << " radius " << p.radius << " density " << p.density
												<< " patch " << p.patch_scale << " scale " << p.scale_min << ".." << p.scale_max << " biome " << p.biome << " centre "
												<< center.x << ", " << center.z);
			if (!fits) {
				EXPECT_EQ(capture.count(), 1u);
				EXPECT_EQ(mm->get_visible_instance_count(), 0);
				refused++;
				memdelete(field);
				continue;
			}
			EXPECT_EQ(capture.count(), 0u);
			const grass_ref::Build ref = grass_ref::build(p, center);
			const int64_t expected = std::min<int64_t>(capacity, (int64_t)ref.blades.size());
			ASSERT_EQ(mm->get_visible_instance_count(), expected);
			grass_ref::expect_slots(mm, ref, expected);
			if (HasFailure()) {
				memdelete(field);
				return;
			}
			compared++;
			blades += expected;
			memdelete(field);
		}
	}
	// Most scenes build a carpet, many of them with blades.
	EXPECT_GT(compared, 200);
	EXPECT_GT(refused, 50);
	EXPECT_GT(blades, 10000);
}
