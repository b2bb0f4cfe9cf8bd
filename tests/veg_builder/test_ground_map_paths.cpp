// The ground map of VegScatter gives the same bytes on every path: its
// row-wise noise against value_noise_blend point by point, and the AVX2
// pixel kernel against the portable loops.
#include "host_env.hpp"
#include "vegetation/map_noise.hpp"
#include "vegetation/scatter_random.hpp"
#include "vegetation/simd_dispatch.hpp"
#include "vegetation/veg_scatter.h"

#include <godot_cpp/classes/image.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace godot;

namespace {

const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

} // namespace

TEST(GroundMapPaths, NoiseRowsMatchValueNoisePointByPoint) {
	// Columns out of order, repeated, on lattice lines from both sides, past
	// 2^23 where every float is an integer, and not finite at all.
	const float xs[] = { 0.0f, -0.0f, 0.25f, 0.999999f, 1.0f, 1.5f, -0.5f, -1.0f, -1.000001f, 3.75f, 3.25f, 0.25f, -7.5f,
		8388607.5f, 8388608.0f, -8388609.0f, 1e10f, -1e10f, 3e9f, kInf, -kInf, kNaN, 12.125f, 12.875f, 11.5f };
	// Rows revisit lattice rows they left earlier.
	const float zs[] = { 0.5f, 0.75f, -0.25f, 0.1f, 2.0f, -0.0f, 0.9f, 8388608.0f, -1e10f, kNaN, kInf, 0.3f, -3.5f };
	const uint32_t seeds[] = { 3u, 5u, 911u, 0xFFFFFFFFu };
	std::vector<veg::NoiseAxis> columns;
	for (float x : xs) {
		columns.push_back(veg::noise_axis(x));
	}
	for (uint32_t seed : seeds) {
		veg::NoiseGridRows rows(columns.data(), columns.size(), seed);
		for (float z : zs) {
			const veg::NoiseAxis za = veg::noise_axis(z);
			rows.prepare(za);
			for (size_t j = 0; j < columns.size(); j++) {
				const float expected = veg::value_noise_blend(columns[j], za, seed);
				const float got = rows.sample(j, za.weight);
				// Where two different NaNs meet (a NaN x and a NaN z weight),
				// which one an operation passes on depends on the operand order
				// the compiler picked; the map stores every NaN as 0.
				if (std::isnan(expected)) {
					EXPECT_TRUE(std::isnan(got)) << "seed " << seed << ", x " << xs[j] << ", z " << z;
					continue;
				}
				ASSERT_EQ(testenv::bits(got), testenv::bits(expected)) << "seed " << seed << ", x " << xs[j] << ", z " << z;
			}
		}
	}
}

TEST(GroundMapPaths, VectorKernelGivesThePortableBytes) {
	struct Ring {
		float cx, cz, r_in, r_out;
	};
	const Ring rings[] = {
		{ 1e9f, 1e9f, 0.0f, 1.0f }, // the default, far away
		{ 30.0f, -20.0f, 60.0f, 140.0f }, // across the map
		{ 0.0f, 0.0f, 50.0f, 50.0f }, // no width
		{ -10.0f, 5.0f, 120.0f, 40.0f }, // inside out
		{ 0.0f, 0.0f, -30.0f, 10.0f },
		{ 0.0f, 0.0f, 0.0f, kInf },
		{ kNaN, 0.0f, 10.0f, 20.0f },
		{ 5.0f, 5.0f, kNaN, 20.0f },
	};
	struct Rect {
		float x0, z0, x1, z1;
	};
	const Rect rects[] = {
		{ -200.0f, -150.0f, 180.0f, 210.0f },
		{ 180.0f, 210.0f, -200.0f, -150.0f }, // reversed: steps are negative
		{ -0.003f, 0.001f, 0.004f, 0.002f }, // all in one lattice cell
		{ -1e9f, -2e9f, 1e9f, 1e9f }, // centres past 2^23 lattice units
		{ 59.5f, -60.5f, 60.5f, -59.5f }, // across lattice lines of the 60 m noise
	};
	// Widths around the vector width; the last size has enough pixels on the
	// ring's slopes that a rounding step off somewhere changes some byte.
	const int32_t sizes[][2] = { { 1, 1 }, { 7, 3 }, { 8, 2 }, { 9, 5 }, { 17, 4 }, { 64, 9 }, { 203, 31 }, { 509, 257 } };
	int checked = 0;
	for (const Ring &r : rings) {
		Ref<VegScatter> s = memnew(VegScatter);
		s->set_area(250.0f);
		s->set_biome(r.cx, r.cz, r.r_in, r.r_out);
		for (const Rect &rect : rects) {
			for (const auto &size : sizes) {
				SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]) + " over (" + std::to_string(rect.x0) + ", " + std::to_string(rect.z0) + ") - (" + std::to_string(rect.x1) + ", " + std::to_string(rect.z1) + "), ring " + std::to_string(r.r_in) + " - " + std::to_string(r.r_out));
				Ref<Image> scalar;
				{
					const testenv::ScopedWidth width(veg::Width::SCALAR);
					scalar = s->render_map(rect.x0, rect.z0, rect.x1, rect.z1, size[0], size[1], PackedFloat32Array());
				}
				ASSERT_TRUE(scalar.is_valid());
				const PackedByteArray a = scalar->get_data();
				for (const veg::Width w : testenv::available_widths()) {
					const testenv::ScopedWidth width(w);
					const Ref<Image> wide = s->render_map(rect.x0, rect.z0, rect.x1, rect.z1, size[0], size[1], PackedFloat32Array());
					ASSERT_TRUE(wide.is_valid());
					const PackedByteArray b = wide->get_data();
					ASSERT_EQ(a.size(), b.size());
					for (int64_t k = 0; k < a.size(); k++) {
						ASSERT_EQ(a[k], b[k]) << testenv::width_name(w) << ", byte " << k << " (pixel " << k / 3 << ")";
					}
				}
				checked++;
			}
		}
	}
	EXPECT_EQ(checked, 320);
}
