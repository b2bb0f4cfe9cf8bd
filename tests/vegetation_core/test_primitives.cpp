// Seeded hash, value noise and random stream of the vegetation classes.
// Compared bit for bit: a one-ulp change moves plants.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <godot_cpp/classes/ref.hpp>

#include "vegetation/lattice_table.hpp"
#include "vegetation/scatter_random.hpp"
#include "vegetation/veg_scatter.h"
#include "wide_floats.hpp"

using godot::veg::hash2i;
using godot::veg::lattice_ceil;
using godot::veg::lattice_floor;
using godot::veg::lattice_index;
using godot::veg::scatter_noise;
using godot::veg::ScatterRng;
using godot::veg::value_noise;

namespace {

uint32_t bits(float p_v) {
	uint32_t b;
	std::memcpy(&b, &p_v, sizeof(b));
	return b;
}

float from_bits(uint32_t p_b) {
	float f;
	std::memcpy(&f, &p_b, sizeof(f));
	return f;
}

float k24(uint32_t p_k) {
	return float(p_k) / 16777216.0f;
}

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

} // namespace

TEST(VegHash, KnownValues) {
	struct Case {
		int32_t ix, iz;
		uint32_t seed;
		uint32_t k;
	};
	const Case cases[] = {
		{ 0, 0, 0, 0 },
		{ 1, 0, 0, 1339862 },
		{ 0, 1, 0, 11379749 },
		{ 0, 0, 1, 13842010 },
		{ -1, -1, 7, 1007191 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(bits(hash2i(c.ix, c.iz, c.seed)), bits(k24(c.k))) << c.ix << "," << c.iz << "," << c.seed;
	}
}

TEST(VegHash, ResultIsBelowOneWithTwentyFourBits) {
	// Walk enough points to see large hash values; every one must be k / 2^24.
	float top = 0.0f;
	for (int32_t i = -300; i < 300; i++) {
		for (int32_t j = -300; j < 300; j++) {
			const float h = hash2i(i, j, 12345u);
			ASSERT_GE(h, 0.0f);
			ASSERT_LT(h, 1.0f);
			const float scaled = h * 16777216.0f;
			ASSERT_EQ(scaled, std::floor(scaled));
			top = std::max(top, h);
		}
	}
	EXPECT_GT(top, 0.999f);
}

TEST(VegHash, SignedArgumentsEnterByBitPattern) {
	// The seed is unsigned; callers pass signed seeds by their bit pattern.
	EXPECT_EQ(bits(hash2i(-1, -1, uint32_t(int32_t(7)))), bits(k24(1007191)));
	EXPECT_EQ(bits(hash2i(5, 6, uint32_t(-3))), bits(hash2i(5, 6, 0xFFFFFFFDu)));
}

TEST(VegFloor, Table) {
	struct Case {
		float v;
		float floor_v;
	};
	const Case cases[] = {
		{ 0.0f, 0.0f },
		{ 0.5f, 0.0f },
		{ 0.99999994f, 0.0f },
		{ 1.0f, 1.0f },
		{ -0.5f, -1.0f },
		{ -1.0f, -1.0f },
		{ -1.0000001f, -2.0f },
		{ 8388607.5f, 8388607.0f },
		{ -8388607.5f, -8388608.0f },
		{ 8388608.0f, 8388608.0f },
		{ -8388609.0f, -8388609.0f },
		{ 1.0e10f, 1.0e10f },
		{ -3.0e38f, -3.0e38f },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(bits(lattice_floor(c.v)), bits(c.floor_v)) << c.v;
	}
	// Signed zero is kept, infinities and NaN pass through.
	EXPECT_EQ(bits(lattice_floor(-0.0f)), bits(-0.0f));
	EXPECT_EQ(lattice_floor(INF), INF);
	EXPECT_EQ(lattice_floor(-INF), -INF);
	EXPECT_TRUE(std::isnan(lattice_floor(NaN)));
}

TEST(VegFloor, MatchesLibmFloorOverManyBitPatterns) {
	// A stride through the whole float range, both signs, every exponent.
	for (uint64_t b = 0; b < 0x100000000ull; b += 65537) {
		const float v = from_bits(uint32_t(b));
		if (std::isnan(v)) {
			continue;
		}
		ASSERT_EQ(bits(lattice_floor(v)), bits(std::floor(v))) << std::hex << b;
		ASSERT_EQ(bits(lattice_ceil(v)), bits(std::ceil(v))) << std::hex << b;
	}
}

TEST(VegFloor, LatticeIndexConversion) {
	struct Case {
		float v;
		int32_t index;
	};
	const Case cases[] = {
		{ 0.0f, 0 },
		{ -1.0f, -1 },
		{ 8388608.0f, 8388608 },
		{ 2147483520.0f, 2147483520 }, // largest float below 2^31
		{ 2147483648.0f, INT32_MIN }, // 2^31 is out of range
		{ -2147483648.0f, INT32_MIN }, // -2^31 is in range and equals it
		{ -2147483904.0f, INT32_MIN }, // below -2^31
		{ 1.0e20f, INT32_MIN },
		{ -1.0e20f, INT32_MIN },
		{ INF, INT32_MIN },
		{ -INF, INT32_MIN },
		{ NaN, INT32_MIN },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(lattice_index(c.v), c.index) << c.v;
	}
}

TEST(VegValueNoise, EqualsHashAtIntegerPoints) {
	struct Case {
		float x, z;
		uint32_t seed;
	};
	const Case cases[] = {
		{ 3.0f, 4.0f, 0u },
		{ 0.0f, 0.0f, 0u },
		{ -1.0f, -1.0f, 7u },
		{ -250.0f, 17.0f, 911u },
		{ 1000.0f, -2000.0f, 0xFFFFFFFFu },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(bits(value_noise(c.x, c.z, c.seed)), bits(hash2i(int32_t(c.x), int32_t(c.z), c.seed))) << c.x << "," << c.z;
	}
	EXPECT_EQ(bits(value_noise(3.0f, 4.0f, 0u)), bits(hash2i(3, 4, 0u)));
}

TEST(VegValueNoise, LargeMagnitudesAreLatticePoints) {
	struct Case {
		float x, z;
	};
	const Case cases[] = {
		{ 8388608.0f, 0.0f },
		{ -8388608.0f, 3.0f },
		{ 16777216.0f, -16777216.0f },
		{ 1.0e9f, 2.5e9f }, // z beyond int32: lattice index INT32_MIN
	};
	for (const Case &c : cases) {
		const int32_t ix = lattice_index(c.x);
		const int32_t iz = lattice_index(c.z);
		EXPECT_EQ(bits(value_noise(c.x, c.z, 21u)), bits(hash2i(ix, iz, 21u))) << c.x << "," << c.z;
	}
}

TEST(VegValueNoise, XFeedsTheFirstIndexAndHalfwayIsTheMean) {
	// At a fraction of 0.5 the smoothstep weight is exactly 0.5.
	const uint32_t seed = 99u;
	const float h00 = hash2i(0, 0, seed);
	const float h10 = hash2i(1, 0, seed);
	const float h01 = hash2i(0, 1, seed);
	EXPECT_EQ(bits(value_noise(0.5f, 0.0f, seed)), bits((h10 - h00) * 0.5f + h00));
	EXPECT_EQ(bits(value_noise(0.0f, 0.5f, seed)), bits((h01 - h00) * 0.5f + h00));
	// Negative coordinates use the cell below: floor(-0.5) = -1.
	const float hm = hash2i(-1, 0, seed);
	EXPECT_EQ(bits(value_noise(-0.5f, 0.0f, seed)), bits((h00 - hm) * 0.5f + hm));
}

TEST(VegValueNoise, NaNAndInfinityGiveNaN) {
	EXPECT_TRUE(std::isnan(value_noise(NaN, 0.0f, 1u)));
	EXPECT_TRUE(std::isnan(value_noise(0.0f, NaN, 1u)));
	EXPECT_TRUE(std::isnan(value_noise(INF, 0.0f, 1u)));
	EXPECT_TRUE(std::isnan(scatter_noise(5.0f, 5.0f, 0.0f, 3)));
	EXPECT_TRUE(std::isnan(scatter_noise(0.0f, 0.0f, 0.0f, 3)));
}

TEST(VegNoise, TwoOctavesInTheirOrder) {
	struct Case {
		float x, z, scale;
		int32_t seed;
	};
	const Case cases[] = {
		{ 10.0f, 20.0f, 40.0f, 0 },
		{ -123.25f, 77.5f, 13.0f, -5 },
		{ 1500.0f, -1999.0f, 120.0f, INT32_MAX }, // seed + 17 wraps
	};
	for (const Case &c : cases) {
		const float xs = c.x / c.scale;
		const float zs = c.z / c.scale;
		const float p = value_noise(xs, zs, uint32_t(c.seed));
		const float q = value_noise(xs * 3.1f, zs * 3.1f, uint32_t(c.seed) + 17u);
		const float expected = q * 0.3f + 0.7f * p;
		EXPECT_EQ(bits(scatter_noise(c.x, c.z, c.scale, c.seed)), bits(expected));
	}
	// The second octave's seed wraps modulo 2^32: INT32_MAX + 17 is 0x80000010.
	EXPECT_EQ(bits(value_noise(2.0f, 3.0f, uint32_t(INT32_MAX) + 17u)), bits(hash2i(2, 3, 0x80000010u)));
}

TEST(VegRng, PlaceSeedingStateAndDraws) {
	ScatterRng rng(0, ScatterRng::PLACE_MUL, ScatterRng::PLACE_ADD);
	EXPECT_EQ(rng.get_state(), 0x902EE1CBDAFEF698ull);
	const uint32_t ks[] = { 6742958, 2764755, 2728472, 12370028, 13024674, 4225098 };
	for (uint32_t k : ks) {
		EXPECT_EQ(bits(rng.draw()), bits(k24(k)));
	}
}

TEST(VegRng, DrawTables) {
	struct Stream {
		int32_t seed;
		uint64_t mul, add;
		uint32_t ks[5];
		int n;
	};
	const Stream streams[] = {
		{ 0, ScatterRng::AROUND_MUL, ScatterRng::AROUND_ADD, { 5449655, 12321716, 5807563, 10386634, 6372231 }, 5 },
		{ -1, ScatterRng::PLACE_MUL, ScatterRng::PLACE_ADD, { 1183276, 1988948, 1565785 }, 3 },
	};
	for (const Stream &s : streams) {
		ScatterRng rng(s.seed, s.mul, s.add);
		for (int i = 0; i < s.n; i++) {
			EXPECT_EQ(bits(rng.draw()), bits(k24(s.ks[i]))) << "seed " << s.seed << " draw " << i;
		}
	}
}

TEST(VegRng, SeedIsSignExtended) {
	// -1 sign-extended: s = 2^64 - 977 + 13, then one step.
	ScatterRng rng(-1, 977, 13);
	uint64_t s = uint64_t(0) - 977ull + 13ull;
	s = s * 6364136223846793005ull + 1442695040888963407ull;
	EXPECT_EQ(rng.get_state(), s);
}

TEST(VegRng, RangeAndAngleDraws) {
	ScatterRng a(0, ScatterRng::PLACE_MUL, ScatterRng::PLACE_ADD);
	ScatterRng b(0, ScatterRng::PLACE_MUL, ScatterRng::PLACE_ADD);
	// Range draw: u * (hi - lo) + lo, one step each.
	const float u1 = b.draw();
	EXPECT_EQ(bits(a.draw_range(-2000.0f, 2000.0f)), bits(u1 * 4000.0f + -2000.0f));
	EXPECT_EQ(bits(u1 * 4000.0f + -2000.0f), bits(-392.353515625f));
	// A reversed range is not reordered.
	const float u2 = b.draw();
	EXPECT_EQ(bits(a.draw_range(3.0f, 1.0f)), bits(u2 * -2.0f + 3.0f));
	// Angle: u * 6.2831855 + 0; the constant is 0x40C90FDB.
	EXPECT_EQ(bits(godot::veg::TAU_F), 0x40C90FDBu);
	const float u3 = b.draw();
	EXPECT_EQ(bits(a.draw_angle()), bits(u3 * godot::veg::TAU_F + 0.0f));
	// The largest draw stays below 2*pi.
	EXPECT_LT(k24(16777215) * godot::veg::TAU_F + 0.0f, godot::veg::TAU_F);
}

TEST(VegValueNoise, LatticeTableMatchesHashingInAndOutOfItsRectangle) {
	using godot::veg::LatticeTable;
	using godot::veg::noise_axis;
	using godot::veg::value_noise_blend;
	struct Case {
		double lo_x, hi_x, lo_z, hi_z;
		size_t max_points;
	};
	const Case cases[] = {
		{ -13.4, 13.4, -13.4, 13.4, 100000 }, // covered
		{ -2.0, 3.0, 5.0, 5.5, 100000 }, // a thin strip
		{ -13.4, 13.4, -13.4, 13.4, 10 }, // too many points: nothing kept
		{ NaN, 1.0, 0.0, 1.0, 100000 }, // nothing kept
	};
	ScatterRng rng(5, 977, 13);
	for (const Case &c : cases) {
		LatticeTable table(911u);
		table.cover(c.lo_x, c.hi_x, c.lo_z, c.hi_z, c.max_points);
		for (int k = 0; k < 4000; k++) {
			// Samples over a wider area than the table, both signs.
			const float x = rng.draw_range(-20.0f, 20.0f);
			const float z = rng.draw_range(-20.0f, 20.0f);
			ASSERT_EQ(bits(table.sample(noise_axis(x), noise_axis(z))), bits(value_noise_blend(noise_axis(x), noise_axis(z), 911u))) << x << "," << z;
		}
		EXPECT_TRUE(std::isnan(table.sample(noise_axis(NaN), noise_axis(1.0f))));
	}
}

// The noise, exclusion and biome primitives against plain per-point code, with inputs from the
// whole float range (both signs, zeros, subnormals, huge, infinite and NaN) and every seed.
// Results match bit for bit, NaN apart: where a NaN input meets a NaN the arithmetic made, which
// one comes out depends on the compiler's operand order (see same_or_both_nan).
namespace {

// floor, fraction and index written out with the standard library: an index outside the 32-bit
// range (or of a non-finite value) is INT32_MIN.
float plain_value_noise(float p_x, float p_z, uint32_t p_seed) {
	const float fx = std::floor(p_x);
	const float fz = std::floor(p_z);
	const int32_t ix = (fx >= -2147483648.0f && fx < 2147483648.0f) ? int32_t(fx) : INT32_MIN;
	const int32_t iz = (fz >= -2147483648.0f && fz < 2147483648.0f) ? int32_t(fz) : INT32_MIN;
	const float tx = p_x - fx;
	const float tz = p_z - fz;
	const float wx = (3.0f - (tx + tx)) * (tx * tx);
	const float wz = (3.0f - (tz + tz)) * (tz * tz);
	const float h00 = hash2i(ix, iz, p_seed);
	const float h10 = hash2i(int32_t(uint32_t(ix) + 1u), iz, p_seed);
	const float h01 = hash2i(ix, int32_t(uint32_t(iz) + 1u), p_seed);
	const float h11 = hash2i(int32_t(uint32_t(ix) + 1u), int32_t(uint32_t(iz) + 1u), p_seed);
	const float a = (h10 - h00) * wx + h00;
	const float b = (h11 - h01) * wx + h01;
	return (b - a) * wz + a;
}

float plain_noise(float p_x, float p_z, float p_scale, int32_t p_seed) {
	const float xs = p_x / p_scale;
	const float zs = p_z / p_scale;
	const float p = plain_value_noise(xs, zs, uint32_t(p_seed));
	const float q = plain_value_noise(xs * 3.1f, zs * 3.1f, uint32_t(p_seed) + 17u);
	return q * 0.3f + 0.7f * p;
}

struct PlainShapes {
	float xmin, xmax, zmin, zmax;
	std::vector<float> rects; // cx, cz, hx, hz, angle
	std::vector<float> circles; // cx, cz, r
	float bcx, bcz, r_in, r_out;

	bool excluded(float p_x, float p_z) const {
		// Outside when a comparison says so: NaN is outside no bound.
		if (p_x < xmin || p_x > xmax || p_z < zmin || p_z > zmax) {
			return true;
		}
		for (size_t k = 0; k < rects.size(); k += 5) {
			const float c = std::cos(rects[k + 4]);
			const float s = std::sin(rects[k + 4]);
			const float dx = p_x - rects[k];
			const float dz = p_z - rects[k + 1];
			if (std::fabs(c * dx - s * dz) < rects[k + 2] && std::fabs(s * dx + c * dz) < rects[k + 3]) {
				return true;
			}
		}
		for (size_t k = 0; k < circles.size(); k += 3) {
			const float dx = p_x - circles[k];
			const float dz = p_z - circles[k + 1];
			if (dx * dx + dz * dz < circles[k + 2] * circles[k + 2]) {
				return true;
			}
		}
		return false;
	}

	float biome(float p_x, float p_z) const {
		const float n = plain_value_noise(p_x / 380.0f, p_z / 380.0f, 911u);
		const float dx = p_x - bcx;
		const float dz = p_z - bcz;
		const float d = std::sqrt(dx * dx + dz * dz);
		const float w = r_out - r_in;
		float t = (((n - 0.5f) * 0.7f) * w + d) - r_in;
		t = t / (w < 1.0f ? 1.0f : w);
		if (t < 0.0f) {
			t = 0.0f;
		} else if (t > 1.0f) {
			t = 1.0f;
		}
		return 1.0f - (t * t) * (3.0f - (t + t));
	}
};

// Points mostly near the shapes' scale, with the whole range mixed in.
float wide_point(testenv::WideFloats &r_rng) {
	return r_rng.below(2) ? r_rng.any() : r_rng.any(true, -20, 12);
}

} // namespace

TEST(VegPrimitivesWide, NoiseMatchesPlainCodeOverTheWholeRange) {
	for (const uint64_t seed : testenv::WIDE_SEEDS) {
		testenv::WideFloats rng(seed);
		for (int k = 0; k < 20000; k++) {
			const float x = wide_point(rng);
			const float z = wide_point(rng);
			const uint32_t s = rng.next();
			ASSERT_TRUE(testenv::same_or_both_nan(value_noise(x, z, s), plain_value_noise(x, z, s))) << "seed " << seed << ": " << x << ", " << z << ", " << s;
			const float scale = rng.any();
			ASSERT_TRUE(testenv::same_or_both_nan(scatter_noise(x, z, scale, int32_t(s)), plain_noise(x, z, scale, int32_t(s)))) << "seed " << seed << ": " << x << ", " << z << ", scale " << scale;
		}
	}
}

TEST(VegPrimitivesWide, ExclusionAndBiomeMatchPlainCodeOverTheWholeRange) {
	for (const uint64_t seed : testenv::WIDE_SEEDS) {
		testenv::WideFloats rng(seed);
		for (int scene = 0; scene < 40; scene++) {
			godot::Ref<godot::VegScatter> s;
			s.instantiate();
			PlainShapes plain;
			plain.xmin = wide_point(rng);
			plain.xmax = wide_point(rng);
			plain.zmin = wide_point(rng);
			plain.zmax = wide_point(rng);
			if (rng.below(2)) {
				// Mostly an ordinary area, so points reach the shapes.
				plain.xmin = -std::fabs(plain.xmin);
				plain.zmin = -std::fabs(plain.zmin);
				plain.xmax = std::fabs(plain.xmax);
				plain.zmax = std::fabs(plain.zmax);
			}
			s->set_bounds(plain.xmin, plain.xmax, plain.zmin, plain.zmax);
			const int rects = (int)rng.below(4);
			for (int k = 0; k < rects; k++) {
				const float v[5] = { wide_point(rng), wide_point(rng), wide_point(rng), wide_point(rng), wide_point(rng) };
				s->add_exclusion_rect(v[0], v[1], v[2], v[3], v[4]);
				plain.rects.insert(plain.rects.end(), v, v + 5);
			}
			const int circles = (int)rng.below(4);
			for (int k = 0; k < circles; k++) {
				const float v[3] = { wide_point(rng), wide_point(rng), wide_point(rng) };
				s->add_exclusion_circle(v[0], v[1], v[2]);
				plain.circles.insert(plain.circles.end(), v, v + 3);
			}
			plain.bcx = wide_point(rng);
			plain.bcz = wide_point(rng);
			plain.r_in = wide_point(rng);
			plain.r_out = rng.below(2) ? plain.r_in + std::fabs(wide_point(rng)) : wide_point(rng);
			s->set_biome(plain.bcx, plain.bcz, plain.r_in, plain.r_out);
			for (int k = 0; k < 300; k++) {
				float x = wide_point(rng);
				float z = wide_point(rng);
				if (k % 3 == 0 && !plain.circles.empty()) {
					// Near a circle's rim.
					x = plain.circles[0] + x * 1e-3f;
					z = plain.circles[1] + z * 1e-3f;
				}
				ASSERT_EQ(s->is_excluded(x, z), plain.excluded(x, z)) << "seed " << seed << " scene " << scene << ": " << x << ", " << z;
				ASSERT_TRUE(testenv::same_or_both_nan(s->biome_weight(x, z), plain.biome(x, z))) << "seed " << seed << " scene " << scene << ": " << x << ", " << z;
			}
		}
	}
}

TEST(VegPrimitivesWide, PlacementBiomeTestKeepsANaNWeightAtAnInfiniteDistance) {
	// Candidates whose squared distance to a NaN ring overflows have a NaN weight, which no
	// draw exceeds: every candidate passes the biome test, as biome_weight says.
	godot::Ref<godot::VegScatter> s;
	s.instantiate();
	s->set_bounds(1e20f, 2e20f, 0.0f, 1.0f);
	s->set_biome(0.0f, 0.0f, 0.0f, NaN);
	ASSERT_TRUE(std::isnan(s->biome_weight(1.5e20f, 0.5f)));
	EXPECT_EQ(s->place(3, 10, 0.0f, 50.0f, 0.0f, 1.0f, 1.0f, 1).size(), 40);
}
