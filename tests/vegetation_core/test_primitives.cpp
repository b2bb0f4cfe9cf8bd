// Seeded hash, value noise and random stream of the vegetation classes.
// Compared bit for bit: a one-ulp change moves plants.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "vegetation/lattice_table.hpp"
#include "vegetation/scatter_random.hpp"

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

// Pins hash2i for a few lattice points and seeds; the origin with seed 0 hashes to exactly 0, and
// the other cases show that each of ix, iz and the seed moves the result on its own.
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
		// Bit comparison against k / 2^24 means the hash must give that exact quotient, not just a
		// value close to it.
		EXPECT_EQ(bits(hash2i(c.ix, c.iz, c.seed)), bits(k24(c.k))) << c.ix << "," << c.iz << "," << c.seed;
	}
}

// Walks 600 x 600 = 360000 lattice points with one seed.
TEST(VegHash, ResultIsBelowOneWithTwentyFourBits) {
	// Walk enough points to see large hash values; every one must be k / 2^24.
	float top = 0.0f;
	for (int32_t i = -300; i < 300; i++) {
		for (int32_t j = -300; j < 300; j++) {
			const float h = hash2i(i, j, 12345u);
			ASSERT_GE(h, 0.0f);
			ASSERT_LT(h, 1.0f);
			const float scaled = h * 16777216.0f;
			// Multiplying by 2^24 only changes the exponent, so scaled is exact, and it equals its
			// own floor only when h is a whole number of 2^-24 steps.
			ASSERT_EQ(scaled, std::floor(scaled));
			top = std::max(top, h);
		}
	}
	// Values must reach above 0.999, so the strict bound below 1 is tested near its edge.
	EXPECT_GT(top, 0.999f);
}

TEST(VegHash, SignedArgumentsEnterByBitPattern) {
	// The seed is unsigned; callers pass signed seeds by their bit pattern.
	EXPECT_EQ(bits(hash2i(-1, -1, uint32_t(int32_t(7)))), bits(k24(1007191)));
	// uint32_t(-3) wraps modulo 2^32 to 0xFFFFFFFD, so both calls must give the same bits.
	EXPECT_EQ(bits(hash2i(5, 6, uint32_t(-3))), bits(hash2i(5, 6, 0xFFFFFFFDu)));
}

// The cases cover the largest float below 1 (0.99999994), just below -1, and values around 2^23
// (8388608), above which every float is already an integer; 8388607.5 still has a fraction and
// floors to 8388607.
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
		// Bits are compared so a floor that returns -0 for +0, or the reverse, fails.
		EXPECT_EQ(bits(lattice_floor(c.v)), bits(c.floor_v)) << c.v;
	}
	// Signed zero is kept, infinities and NaN pass through.
	EXPECT_EQ(bits(lattice_floor(-0.0f)), bits(-0.0f));
	EXPECT_EQ(lattice_floor(INF), INF);
	EXPECT_EQ(lattice_floor(-INF), -INF);
	EXPECT_TRUE(std::isnan(lattice_floor(NaN)));
}

// 65537 is 2^16 + 1, so each step moves both the high and the low half of the pattern; about 65536
// samples reach every exponent and both signs, and ceil is checked along with floor.
TEST(VegFloor, MatchesLibmFloorOverManyBitPatterns) {
	// A stride through the whole float range, both signs, every exponent.
	for (uint64_t b = 0; b < 0x100000000ull; b += 65537) {
		const float v = from_bits(uint32_t(b));
		// NaN inputs are skipped here and checked in the table test.
		if (std::isnan(v)) {
			continue;
		}
		ASSERT_EQ(bits(lattice_floor(v)), bits(std::floor(v))) << std::hex << b;
		ASSERT_EQ(bits(lattice_ceil(v)), bits(std::ceil(v))) << std::hex << b;
	}
}

// Only floats in [-2^31, 2^31) convert to their own value; anything outside that range, both
// infinities and NaN give INT32_MIN, so -2^31 and an out-of-range input get the same index.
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

// At integer coordinates the fraction is 0, so the blend returns the corner's hash; int32_t(c.x)
// can stand for floor because every input is integral.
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

// Past 2^23 every float is an integer, so the fraction is 0 and the noise is the hash at
// lattice_index of each axis; z = 2.5e9 is beyond int32, and the table test shows that such an
// index is INT32_MIN.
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

// The expected values use the lerp (b - a) * w + a in that operand order, because the bit
// comparison catches any other rounding.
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
	// At x = -0.5 the cell runs from -1 to 0 and the fraction is 0.5, so the result is halfway
	// between hash(-1, 0) and hash(0, 0).
	EXPECT_EQ(bits(value_noise(-0.5f, 0.0f, seed)), bits((h00 - hm) * 0.5f + hm));
}

// An infinite coordinate gives an infinite minus an infinite floor, which is NaN; scatter_noise
// with scale 0 divides 5 by 0 (infinity) or 0 by 0 (NaN), so both cases end as NaN.
TEST(VegValueNoise, NaNAndInfinityGiveNaN) {
	EXPECT_TRUE(std::isnan(value_noise(NaN, 0.0f, 1u)));
	EXPECT_TRUE(std::isnan(value_noise(0.0f, NaN, 1u)));
	EXPECT_TRUE(std::isnan(value_noise(INF, 0.0f, 1u)));
	EXPECT_TRUE(std::isnan(scatter_noise(5.0f, 5.0f, 0.0f, 3)));
	EXPECT_TRUE(std::isnan(scatter_noise(0.0f, 0.0f, 0.0f, 3)));
}

// scatter_noise is 0.7 * p + 0.3 * q, where q samples the coordinates scaled by 3.1 with the seed
// plus 17; the expected expression keeps the implementation's operand order so the bits agree.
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
		// The signed seed enters by its bit pattern: -5 becomes 0xFFFFFFFB.
		const float p = value_noise(xs, zs, uint32_t(c.seed));
		const float q = value_noise(xs * 3.1f, zs * 3.1f, uint32_t(c.seed) + 17u);
		const float expected = q * 0.3f + 0.7f * p;
		EXPECT_EQ(bits(scatter_noise(c.x, c.z, c.scale, c.seed)), bits(expected));
	}
	// The second octave's seed wraps modulo 2^32: INT32_MAX + 17 is 0x80000010.
	EXPECT_EQ(bits(value_noise(2.0f, 3.0f, uint32_t(INT32_MAX) + 17u)), bits(hash2i(2, 3, 0x80000010u)));
}

// Constructing the stream for seed 0 with place's multiplier and addend must leave exactly this
// state; the six draws after it are the ones the scatter tests expect as place's first candidate.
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
	// The place stream for seed -1 checks that negative seeds are handled, and the around stream
	// checks the other pair of constants.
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

// The constructor sign-extends the seed to 64 bits, applies mul and add, and then takes one step
// of the generator's fixed recurrence.
TEST(VegRng, SeedIsSignExtended) {
	// -1 sign-extended: s = 2^64 - 977 + 13, then one step.
	ScatterRng rng(-1, 977, 13);
	// Unsigned arithmetic wraps modulo 2^64, so this is -977 + 13 in two's complement.
	uint64_t s = uint64_t(0) - 977ull + 13ull;
	s = s * 6364136223846793005ull + 1442695040888963407ull;
	EXPECT_EQ(rng.get_state(), s);
}

// a and b share one seed; each plain draw from b predicts the single step that the matching range
// or angle draw takes from a.
TEST(VegRng, RangeAndAngleDraws) {
	ScatterRng a(0, ScatterRng::PLACE_MUL, ScatterRng::PLACE_ADD);
	ScatterRng b(0, ScatterRng::PLACE_MUL, ScatterRng::PLACE_ADD);
	// Range draw: u * (hi - lo) + lo, one step each.
	const float u1 = b.draw();
	EXPECT_EQ(bits(a.draw_range(-2000.0f, 2000.0f)), bits(u1 * 4000.0f + -2000.0f));
	// -392.353515625 is also the x of place's first candidate over the default ±2000 area.
	EXPECT_EQ(bits(u1 * 4000.0f + -2000.0f), bits(-392.353515625f));
	// A reversed range is not reordered.
	const float u2 = b.draw();
	// With lo 3 and hi 1 the result is u * -2 + 3, which lies in (1, 3].
	EXPECT_EQ(bits(a.draw_range(3.0f, 1.0f)), bits(u2 * -2.0f + 3.0f));
	// Angle: u * 6.2831855 + 0; the constant is 0x40C90FDB.
	EXPECT_EQ(bits(godot::veg::TAU_F), 0x40C90FDBu);
	const float u3 = b.draw();
	EXPECT_EQ(bits(a.draw_angle()), bits(u3 * godot::veg::TAU_F + 0.0f));
	// The largest draw stays below 2*pi.
	EXPECT_LT(k24(16777215) * godot::veg::TAU_F + 0.0f, godot::veg::TAU_F);
}

// A LatticeTable that covers a rectangle must give the same bits as value_noise_blend for every
// sample, inside and outside the rectangle, including when cover keeps nothing.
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
	// A separately seeded stream makes the sample points repeat on every run.
	ScatterRng rng(5, 977, 13);
	for (const Case &c : cases) {
		LatticeTable table(911u);
		// With max_points 10 the rectangle needs more points than allowed, and a NaN bound gives
		// no range, so in both cases sample falls back to hashing for every point.
		table.cover(c.lo_x, c.hi_x, c.lo_z, c.hi_z, c.max_points);
		for (int k = 0; k < 4000; k++) {
			// Samples over a wider area than the table, both signs.
			const float x = rng.draw_range(-20.0f, 20.0f);
			const float z = rng.draw_range(-20.0f, 20.0f);
			ASSERT_EQ(bits(table.sample(noise_axis(x), noise_axis(z))), bits(value_noise_blend(noise_axis(x), noise_axis(z), 911u))) << x << "," << z;
		}
		// A NaN axis must still come out as NaN, whether or not the table was filled.
		EXPECT_TRUE(std::isnan(table.sample(noise_axis(NaN), noise_axis(1.0f))));
	}
}
