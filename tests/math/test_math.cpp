// Bit-exact checks of the math value types. Every expected value comes from a reference
// evaluation written out below with plain float temporaries, one IEEE single-precision
// operation per step in the documented order, or is a value known exactly by hand.

#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/vector2.hpp>
#include <godot_cpp/variant/vector2i.hpp>
#include <godot_cpp/variant/vector3.hpp>
#include <godot_cpp/variant/vector3i.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <gtest/gtest.h>

#include <math.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <type_traits>
#include <vector>

using namespace godot;

namespace {

// --- layout ------------------------------------------------------------------------------------

static_assert(sizeof(real_t) == 4, "single-precision build");
// Fix sizes and offsets at compile time: Vector3 is three packed floats, Basis nine floats in 36
// bytes, and Transform3D's origin follows its basis at byte 36, so a layout change fails the build
// rather than a test.
static_assert(std::is_standard_layout<Vector3>::value, "Vector3 layout");
static_assert(sizeof(Vector3) == 12 && offsetof(Vector3, x) == 0 && offsetof(Vector3, y) == 4 && offsetof(Vector3, z) == 8, "Vector3 layout");
static_assert(std::is_standard_layout<Basis>::value && sizeof(Basis) == 36, "Basis layout");
static_assert(std::is_standard_layout<Transform3D>::value && sizeof(Transform3D) == 48 && offsetof(Transform3D, origin) == 36, "Transform3D layout");
static_assert(sizeof(Vector2) == 8 && offsetof(Vector2, y) == 4, "Vector2 layout");
static_assert(sizeof(Vector2i) == 8 && offsetof(Vector2i, y) == 4, "Vector2i layout");
static_assert(sizeof(Vector3i) == 12 && offsetof(Vector3i, z) == 8, "Vector3i layout");
static_assert(sizeof(Color) == 16 && offsetof(Color, a) == 12, "Color layout");

// --- helpers -----------------------------------------------------------------------------------

uint32_t bits(float p_f) {
	uint32_t u;
	// memcpy reads the float's bit pattern without breaking aliasing rules; comparing these
	// integers tells +0 from -0 and compares NaN by payload.
	std::memcpy(&u, &p_f, sizeof(u));
	return u;
}

std::string show(float p_f) {
	std::ostringstream s;
	// Prints hexfloat, decimal and raw bits, so a failing comparison shows exactly which bits
	// differ.
	s << std::hexfloat << p_f << " (" << std::defaultfloat << p_f << ", 0x" << std::hex << bits(p_f) << ")";
	return s.str();
}

// Stricter than EXPECT_EQ: +0 against -0 fails, while two NaNs with identical bits pass.
#define EXPECT_BITS(m_actual, m_expected) \
	EXPECT_EQ(bits(m_actual), bits(m_expected)) << #m_actual " = " << show(m_actual) << "\n" #m_expected " = " << show(m_expected)

// Math::PI is rounded to float once; HALF_PI_F halves in double before rounding, and the asin test
// pins the result to 1.57079637f.
const float PI_F = (float)Math::PI;
const float HALF_PI_F = (float)(Math::PI / 2);
const float INF_F = std::numeric_limits<float>::infinity();
const float NAN_F = std::numeric_limits<float>::quiet_NaN();

// Reference values in plain floats, independent of the types under test.
struct F3 {
	// Plain aggregates with no operators, so every reference computation is written out step by
	// step and cannot borrow an operator from the types under test.
	float x, y, z;
};

struct F33 {
	float m[3][3];
};

// Component-by-component copies; no arithmetic, so no rounding.
F3 f3(const Vector3 &p_v) { return { p_v.x, p_v.y, p_v.z }; }
Vector3 v3(const F3 &p_v) { return Vector3(p_v.x, p_v.y, p_v.z); }

F33 f33(const Basis &p_b) {
	F33 r;
	for (int i = 0; i < 3; i++) {
		// Reads rows, so m[i][j] is row i, column j, the same indexing as Basis::rows[i][j].
		r.m[i][0] = p_b.rows[i].x;
		r.m[i][1] = p_b.rows[i].y;
		r.m[i][2] = p_b.rows[i].z;
	}
	return r;
}

Basis basis(const F33 &p_m) {
	// Uses the nine-value constructor, which ConstructorsAndLayout confirms takes rows in reading
	// order.
	return Basis(p_m.m[0][0], p_m.m[0][1], p_m.m[0][2], p_m.m[1][0], p_m.m[1][1], p_m.m[1][2], p_m.m[2][0], p_m.m[2][1], p_m.m[2][2]);
}

void expect_v3(const Vector3 &p_actual, const F3 &p_expected) {
	EXPECT_BITS(p_actual.x, p_expected.x);
	EXPECT_BITS(p_actual.y, p_expected.y);
	EXPECT_BITS(p_actual.z, p_expected.z);
}

void expect_basis(const Basis &p_actual, const F33 &p_expected) {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			// Names the cell in any failure message raised inside this scope.
			SCOPED_TRACE(testing::Message() << "cell [" << i << "][" << j << "]");
			EXPECT_BITS(p_actual.rows[i][j], p_expected.m[i][j]);
		}
	}
}

// Each product is rounded to float, then the sum is grouped (x + y) + z. For (1e8, 3, 3)·(1, 1,
// 1): float spacing near 1e8 is 8, so 1e8 + 3 rounds back to 1e8 twice, giving 1e8; grouping 1e8 +
// (3 + 3) gives 1e8 + 8 instead.
float ref_dot(const F3 &p_a, const F3 &p_b) {
	const float px = p_a.x * p_b.x;
	const float py = p_a.y * p_b.y;
	const float pz = p_a.z * p_b.z;
	const float s = px + py;
	return s + pz;
}

// Both products of each component are rounded to float before the subtraction.
F3 ref_cross(const F3 &p_a, const F3 &p_b) {
	const float p0 = p_a.y * p_b.z;
	const float q0 = p_a.z * p_b.y;
	const float p1 = p_a.z * p_b.x;
	const float q1 = p_a.x * p_b.z;
	const float p2 = p_a.x * p_b.y;
	const float q2 = p_a.y * p_b.x;
	return { p0 - q0, p1 - q1, p2 - q2 };
}

// Same grouping as ref_dot: (xx + yy) + zz.
float ref_length_squared(const F3 &p_v) {
	const float xx = p_v.x * p_v.x;
	const float yy = p_v.y * p_v.y;
	const float zz = p_v.z * p_v.z;
	const float s = xx + yy;
	return s + zz;
}

// Zero squared length gives the zero vector, including tiny inputs whose squares underflow to 0.
// Otherwise each component is divided by the length: (3, 4, 0) gives s = 25, l = 5 and (0.6f,
// 0.8f, 0).
F3 ref_normalize(const F3 &p_v) {
	const float s = ref_length_squared(p_v);
	if (s == 0) {
		return { 0.0f, 0.0f, 0.0f };
	}
	const float l = sqrtf(s);
	return { p_v.x / l, p_v.y / l, p_v.z / l };
}

// a - x * d, each product rounded before the difference.
F3 ref_sub_scaled(const F3 &p_a, const F3 &p_x, float p_d) {
	const float px = p_x.x * p_d;
	const float py = p_x.y * p_d;
	const float pz = p_x.z * p_d;
	return { p_a.x - px, p_a.y - py, p_a.z - pz };
}

// Rotation matrix from a unit axis and an angle: diagonal cells a² + c(1 - a²), off-diagonal cells
// a_i a_j (1 - c) ± a_k s, each step rounded in this order. For axis +Y and angle 0: c = 1, so
// m[0][0] = 0 + 1 = 1, and m[0][1] = 0 - 0 = +0.
F33 ref_axis_angle(const F3 &p_axis, float p_angle) {
	F33 r;
	const float ax2 = p_axis.x * p_axis.x;
	const float ay2 = p_axis.y * p_axis.y;
	const float az2 = p_axis.z * p_axis.z;
	const float c = cosf(p_angle);
	const float ox = 1.0f - ax2;
	const float oy = 1.0f - ay2;
	const float oz = 1.0f - az2;
	const float cx = c * ox;
	const float cy = c * oy;
	const float cz = c * oz;
	r.m[0][0] = ax2 + cx;
	r.m[1][1] = ay2 + cy;
	r.m[2][2] = az2 + cz;
	const float s = sinf(p_angle);
	const float t = 1.0f - c;

	const float xy = p_axis.x * p_axis.y;
	const float xyt = xy * t;
	const float zs = p_axis.z * s;
	r.m[0][1] = xyt - zs;
	r.m[1][0] = xyt + zs;

	const float xz = p_axis.x * p_axis.z;
	const float xzt = xz * t;
	const float ys = p_axis.y * s;
	r.m[0][2] = xzt + ys;
	r.m[2][0] = xzt - ys;

	const float yz = p_axis.y * p_axis.z;
	const float yzt = yz * t;
	const float xs = p_axis.x * s;
	r.m[1][2] = yzt - xs;
	r.m[2][1] = yzt + xs;
	return r;
}

// Row i is multiplied by s[i], i.e. diag(s) times B; ScaledTable's hand-known case confirms rows,
// not columns, are scaled.
F33 ref_scaled(const F33 &p_b, const F3 &p_s) {
	const float s[3] = { p_s.x, p_s.y, p_s.z };
	F33 r;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			r.m[i][j] = p_b.m[i][j] * s[i];
		}
	}
	return r;
}

// Copies out a column or a row as an F3 without arithmetic.
F3 column(const F33 &p_b, int p_j) { return { p_b.m[0][p_j], p_b.m[1][p_j], p_b.m[2][p_j] }; }
F3 row(const F33 &p_b, int p_i) { return { p_b.m[p_i][0], p_b.m[p_i][1], p_b.m[p_i][2] }; }

void set_column(F33 &r_b, int p_j, const F3 &p_v) {
	r_b.m[0][p_j] = p_v.x;
	r_b.m[1][p_j] = p_v.y;
	r_b.m[2][p_j] = p_v.z;
}

// Gram-Schmidt; both projections of z use the ORIGINAL z.
F33 ref_orthonormalize(const F33 &p_b) {
	F3 x = column(p_b, 0);
	F3 y = column(p_b, 1);
	const F3 z0 = column(p_b, 2);
	x = ref_normalize(x);
	const float dxy = ref_dot(x, y);
	y = ref_sub_scaled(y, x, dxy);
	y = ref_normalize(y);
	const float dxz = ref_dot(x, z0);
	const float dyz = ref_dot(y, z0);
	const F3 zt = ref_sub_scaled(z0, x, dxz);
	F3 z = ref_sub_scaled(zt, y, dyz);
	z = ref_normalize(z);
	// r starts as a copy of the input only for storage; all three columns are overwritten below.
	F33 r = p_b;
	set_column(r, 0, x);
	set_column(r, 1, y);
	set_column(r, 2, z);
	return r;
}

// (A*B)[i][j] = (B[0][j]*A[i][0] + B[1][j]*A[i][1]) + B[2][j]*A[i][2]
F33 ref_mul(const F33 &p_a, const F33 &p_b) {
	F33 r;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			// Float multiplication is commutative, so the operand order in each product does not
			// matter; only the (p0 + p1) + p2 grouping is pinned.
			const float p0 = p_b.m[0][j] * p_a.m[i][0];
			const float p1 = p_b.m[1][j] * p_a.m[i][1];
			const float p2 = p_b.m[2][j] * p_a.m[i][2];
			const float s = p0 + p1;
			r.m[i][j] = s + p2;
		}
	}
	return r;
}

F3 ref_xform(const F33 &p_b, const F3 &p_v) {
	// Each result component is a row of B dotted with v, i.e. B times v with ref_dot's grouping.
	return { ref_dot(row(p_b, 0), p_v), ref_dot(row(p_b, 1), p_v), ref_dot(row(p_b, 2), p_v) };
}

F3 ref_xform(const F33 &p_b, const F3 &p_o, const F3 &p_v) {
	const F3 d = ref_xform(p_b, p_v);
	// The origin is added after the full basis product, one rounding per addition.
	return { d.x + p_o.x, d.y + p_o.y, d.z + p_o.z };
}

// Deterministic stream of awkward floats: mixed signs and magnitudes from 1e-3 to 1e3.
struct FloatStream {
	// A 64-bit linear congruential generator; next_u32 takes the high 32 bits of each new state,
	// so a given seed always yields the same stream.
	uint64_t state;
	explicit FloatStream(uint64_t p_seed) :
			state(p_seed) {}
	uint32_t next_u32() {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		return (uint32_t)(state >> 32);
	}
	// Keeps the top 24 bits and scales by 2^-24, giving values in [0, 1) that are exact in float:
	// 0xFFFFFFFF gives 16777215 / 16777216.
	float unit() { return (float)(next_u32() >> 8) * (1.0f / 16777216.0f); }
	// A mantissa in [-1, 1) times 2^(3k) with k from -3 to 3, so magnitudes reach up to 2^9 = 512
	// and down as far as 2^-9 times the mantissa; e.g. a draw of 5 gives k = 2 and scales by 64.
	float value() {
		const float mantissa = unit() * 2.0f - 1.0f;
		const int exponent = (int)(next_u32() % 7) - 3;
		return ldexpf(mantissa, exponent * 3);
	}
	// Angles in [-7, 7) radians, more than a full turn either way.
	float angle() { return (unit() * 2.0f - 1.0f) * 7.0f; }
	F3 vec() { return { value(), value(), value() }; }
	F33 mat() {
		F33 r;
		for (int i = 0; i < 3; i++) {
			for (int j = 0; j < 3; j++) {
				r.m[i][j] = value();
			}
		}
		return r;
	}
};

// Number of random cases in each sweep; sweeps use ASSERT so the first mismatch stops the test and
// reports its index.
const int SWEEP = 2000;

// Unit axes used by the rotation tables.
std::vector<F3> rotation_axes() {
	// Exact unit axes including a negative one, two axes normalized with ref_normalize so both
	// sides use identical float components, and one written directly.
	return {
		{ 0, 1, 0 },
		{ 1, 0, 0 },
		{ 0, 0, 1 },
		{ 0, -1, 0 },
		ref_normalize({ 1, 2, 3 }),
		ref_normalize({ 0.3f, -0.7f, 0.2f }),
		{ -0.6f, 0.0f, 0.8f },
	};
}

// Includes ±pi/2 and pi, whose float values are not exact so sine and cosine give tiny nonzero
// values, a very small angle, and 100 to exercise large arguments.
const float ANGLES[] = { 0.0f, HALF_PI_F, -HALF_PI_F, 0.3f, -0.7f, 1.0f, 2.5f, PI_F, -3.0f, 1e-4f, 100.0f };

// --- Math --------------------------------------------------------------------------------------

TEST(MathFunctions, FloatOverloadsAreTheSinglePrecisionLibmRoutines) {
	const float args[] = { 0.0f, 1e-6f, 0.5f, 1.0f, HALF_PI_F, PI_F, -2.75f, 10.0f, 123.456f, -1e4f };
	for (float a : args) {
		SCOPED_TRACE(show(a));
		EXPECT_BITS(Math::sin(a), sinf(a));
		EXPECT_BITS(Math::cos(a), cosf(a));
		EXPECT_BITS(Math::tan(a), tanf(a));
		EXPECT_BITS(Math::atan2(a, 0.75f), atan2f(a, 0.75f));
		EXPECT_BITS(Math::exp(a / 100.0f), expf(a / 100.0f));
		// Takes the absolute value first so negative arguments do not produce NaN.
		EXPECT_BITS(Math::sqrt(Math::abs(a)), sqrtf(fabsf(a)));
		EXPECT_BITS(Math::floor(a), floorf(a));
		EXPECT_BITS(Math::ceil(a), ceilf(a));
		EXPECT_BITS(Math::fmod(a, 0.7f), fmodf(a, 0.7f));
	}
	// The double overloads stay in double.
	EXPECT_EQ(Math::sin(0.5), sin(0.5));
	EXPECT_EQ(Math::sqrt(2.0), sqrt(2.0));
}

TEST(MathFunctions, AsinAndAcosClampOutOfRangeArguments) {
	struct Case {
		float x;
		float asin;
		float acos;
	};
	// Arguments just past ±1, well past and infinite give the endpoint angles instead of NaN;
	// in-range ones must match the libm results.
	const Case cases[] = {
		{ 1.5f, HALF_PI_F, 0.0f },
		{ 1.0000001f, HALF_PI_F, 0.0f },
		{ -1.5f, -HALF_PI_F, PI_F },
		{ -INF_F, -HALF_PI_F, PI_F },
		{ INF_F, HALF_PI_F, 0.0f },
		{ 0.5f, asinf(0.5f), acosf(0.5f) },
		{ -1.0f, asinf(-1.0f), acosf(-1.0f) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(show(c.x));
		EXPECT_BITS(Math::asin(c.x), c.asin);
		EXPECT_BITS(Math::acos(c.x), c.acos);
	}
	// NaN is not clamped: it passes through both functions.
	EXPECT_TRUE(Math::is_nan(Math::asin(NAN_F)));
	EXPECT_TRUE(Math::is_nan(Math::acos(NAN_F)));
	EXPECT_BITS(HALF_PI_F, 1.57079637f);
	// The double overload clamps too, returning the double PI / 2.
	EXPECT_EQ(Math::asin(2.0), Math::PI / 2);
}

TEST(MathFunctions, ConstantsAndConversions) {
	// TAU rounds to 6.2831855f; it is exactly 2 * PI in double because doubling is exact.
	EXPECT_BITS((float)Math::TAU, 6.2831855f);
	EXPECT_BITS((float)Math::PI, 3.14159274f);
	EXPECT_EQ(Math::TAU, 2 * Math::PI);
	// Conversions multiply by the factor rounded to float, so the reference uses the same float
	// factor.
	EXPECT_BITS(Math::deg_to_rad(90.0f), 90.0f * (float)(Math::PI / 180.0));
	EXPECT_BITS(Math::rad_to_deg(1.0f), 1.0f * (float)(180.0 / Math::PI));
	// lerp is from + (to - from) * weight.
	const float from = 0.1f, to = 7.3f, w = 0.37f;
	const float d = to - from;
	const float p = d * w;
	// The weight multiplies the rounded difference, and the start is added last.
	EXPECT_BITS(Math::lerp(from, to, w), from + p);
}

TEST(MathFunctions, ClassificationClampMinMax) {
	EXPECT_TRUE(Math::is_nan(NAN_F));
	EXPECT_FALSE(Math::is_nan(INF_F));
	EXPECT_TRUE(Math::is_inf(-INF_F));
	EXPECT_FALSE(Math::is_inf(3.0f));
	EXPECT_TRUE(Math::is_finite(3.0f));
	EXPECT_FALSE(Math::is_finite(NAN_F));
	EXPECT_FALSE(Math::is_finite(INF_F));

	// Integer clamp returns the nearer bound for values outside [0, 3].
	EXPECT_EQ(Math::clamp(5, 0, 3), 3);
	EXPECT_EQ(Math::clamp(-5, 0, 3), 0);
	EXPECT_BITS(Math::clamp(0.25f, 0.0f, 1.0f), 0.25f);
	EXPECT_TRUE(Math::is_nan(Math::clamp(NAN_F, 0.0f, 1.0f))); // NaN passes through.
	EXPECT_EQ(Math::min(2.0f, -1.0f), -1.0f);
	EXPECT_EQ(Math::max(2.0f, -1.0f), 2.0f);
	EXPECT_BITS(Math::abs(-0.0f), 0.0f);
	EXPECT_BITS(Math::absf(-2.5f), 2.5f);
	EXPECT_EQ(Math::abs(-7), 7);
	// The result lies in [0, 3): -1 maps to 2.
	EXPECT_BITS(Math::fposmod(-1.0f, 3.0f), 2.0f);
	EXPECT_BITS(Math::fposmod(-3.0f, 3.0f), 0.0f); // +0, not -0.
	EXPECT_EQ(Math::posmod((int64_t)-1, (int64_t)5), 4);
	// 1.000001 is within the tolerance of 1 and 1.0001 is not; two infinities of the same sign
	// count as equal.
	EXPECT_TRUE(Math::is_equal_approx(1.0f, 1.000001f));
	EXPECT_FALSE(Math::is_equal_approx(1.0f, 1.0001f));
	EXPECT_TRUE(Math::is_equal_approx(INF_F, INF_F));
	// 9e-6 is close enough to zero, 1e-4 is not.
	EXPECT_TRUE(Math::is_zero_approx(-9e-6f));
	EXPECT_FALSE(Math::is_zero_approx(1e-4f));
}

TEST(MathFunctions, DefsMacros) {
	EXPECT_EQ(MIN(3, 7), 3);
	EXPECT_EQ(MAX(3, 7), 7);
	EXPECT_EQ(CLAMP(9, 0, 5), 5);
	EXPECT_EQ(CLAMP(-9, 0, 5), 0);
	EXPECT_EQ(CLAMP(2, 0, 5), 2);
	EXPECT_EQ(ABS(-4), 4);
	// SIGN yields a float and gives 0 for zero, not 1.
	EXPECT_EQ(SIGN(-0.5f), -1.0f);
	EXPECT_EQ(SIGN(0.0f), 0.0f);
	EXPECT_EQ(SIGN(3), 1.0f);
}

// --- Vector3 -----------------------------------------------------------------------------------

TEST(Vector3Math, DotCrossLengthTable) {
	struct Case {
		F3 a, b;
	};
	const Case cases[] = {
		{ { 1, 0, 0 }, { 0, 1, 0 } },
		{ { 1, 2, 3 }, { 4, 5, 6 } },
		{ { 1e8f, 3, 3 }, { 1, 1, 1 } }, // (1e8 + 3) + 3 rounds differently from 1e8 + (3 + 3).
		{ { 0.1f, 0.2f, 0.3f }, { -0.7f, 1.3f, 2.9f } },
		{ { -1e-3f, 4e4f, 17.5f }, { 3.25f, -2e-4f, 0.0625f } },
		{ { -0.0f, 0.0f, -0.0f }, { 1, -1, 1 } },
		{ { INF_F, 1, 0 }, { 1, 0, 0 } },
	};
	// Set when some case gives different bits under the grouping x + (y + z); the 1e8 case does,
	// so the table can detect a wrong grouping.
	bool grouping_matters = false;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "a = (" << c.a.x << ", " << c.a.y << ", " << c.a.z << ")");
		const Vector3 a = v3(c.a), b = v3(c.b);
		EXPECT_BITS(a.dot(b), ref_dot(c.a, c.b));
		expect_v3(a.cross(b), ref_cross(c.a, c.b));
		EXPECT_BITS(a.length_squared(), ref_length_squared(c.a));
		EXPECT_BITS(a.length(), sqrtf(ref_length_squared(c.a)));
		EXPECT_BITS(a.distance_squared_to(b), ref_length_squared({ c.b.x - c.a.x, c.b.y - c.a.y, c.b.z - c.a.z }));
		EXPECT_BITS(a.distance_to(b), sqrtf(ref_length_squared({ c.b.x - c.a.x, c.b.y - c.a.y, c.b.z - c.a.z })));
		const float other = c.a.x * c.b.x + (c.a.y * c.b.y + c.a.z * c.b.z);
		grouping_matters = grouping_matters || bits(other) != bits(ref_dot(c.a, c.b));
	}
	// The table tells the two groupings apart, so it pins the order.
	EXPECT_TRUE(grouping_matters);
	// Hand-known values.
	expect_v3(Vector3(1, 0, 0).cross(Vector3(0, 1, 0)), { 0, 0, 1 });
	expect_v3(Vector3(0, 1, 0).cross(Vector3(1, 0, 0)), { 0, 0, -1 });
	// Worked by hand in ref_dot's comment: 1e8 + 3 rounds back to 1e8 at each step.
	EXPECT_BITS(Vector3(1e8f, 3, 3).dot(Vector3(1, 1, 1)), 1e8f);
	// 9 + 16 = 25, + 144 = 169, whose square root 13 is exact.
	EXPECT_BITS(Vector3(3, 4, 12).length(), 13.0f);
}

TEST(Vector3Math, DotCrossSweep) {
	// Each sweep uses its own seed, so the tests draw separate streams.
	FloatStream s(11);
	for (int i = 0; i < SWEEP; i++) {
		const F3 a = s.vec(), b = s.vec();
		ASSERT_EQ(bits(v3(a).dot(v3(b))), bits(ref_dot(a, b))) << i;
		const Vector3 c = v3(a).cross(v3(b));
		const F3 rc = ref_cross(a, b);
		ASSERT_EQ(bits(c.x), bits(rc.x)) << i;
		ASSERT_EQ(bits(c.y), bits(rc.y)) << i;
		ASSERT_EQ(bits(c.z), bits(rc.z)) << i;
	}
}

TEST(Vector3Math, NormalizeTable) {
	struct Case {
		F3 in;
		F3 out;
	};
	const Case hand[] = {
		{ { 3, 4, 0 }, { 0.6f, 0.8f, 0.0f } },
		{ { 0, 0, -2 }, { 0, 0, -1 } },
		{ { 0, 0, 0 }, { 0, 0, 0 } },
		{ { -0.0f, -0.0f, -0.0f }, { 0, 0, 0 } }, // Becomes +0.
		{ { 1e-30f, 0, -1e-30f }, { 0, 0, 0 } }, // Squares underflow to zero: treated as zero.
		{ { 1e30f, 0, 0 }, { 0, 0, 0 } }, // Length overflows to inf: 1e30 / inf = 0.
	};
	for (const Case &c : hand) {
		SCOPED_TRACE(testing::Message() << "in = (" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")");
		expect_v3(v3(c.in).normalized(), c.out);
		Vector3 v = v3(c.in);
		v.normalize();
		expect_v3(v, c.out);
	}

	// Non-finite input: nothing special, the division gives NaN (or 0 for finite components).
	const Vector3 a = Vector3(INF_F, 2, 0).normalized();
	EXPECT_TRUE(Math::is_nan(a.x));
	// Finite components divided by an infinite length give 0.
	EXPECT_BITS(a.y, 0.0f);
	EXPECT_BITS(a.z, 0.0f);
	const Vector3 b = Vector3(NAN_F, 1, 1).normalized();
	EXPECT_TRUE(Math::is_nan(b.x) && Math::is_nan(b.y) && Math::is_nan(b.z));

	// Division by the length, not multiplication by its reciprocal.
	FloatStream s(5);
	bool reciprocal_differs = false;
	for (int i = 0; i < SWEEP; i++) {
		const F3 in = s.vec();
		const F3 want = ref_normalize(in);
		const Vector3 got = v3(in).normalized();
		ASSERT_EQ(bits(got.x), bits(want.x)) << i;
		ASSERT_EQ(bits(got.y), bits(want.y)) << i;
		ASSERT_EQ(bits(got.z), bits(want.z)) << i;
		// The alternative of multiplying by the reciprocal; the sweep must hit a case where it
		// differs, proving it tells division from reciprocal multiplication.
		const float inv = 1.0f / sqrtf(ref_length_squared(in));
		reciprocal_differs = reciprocal_differs || bits(in.x * inv) != bits(want.x);
	}
	EXPECT_TRUE(reciprocal_differs);
}

TEST(Vector3Math, ScalarAndComponentOperators) {
	const Vector3 v(0.1f, -2.7f, 33.3f);
	const Vector3 w(3.0f, 0.7f, -1.1f);
	expect_v3(v * 3.0f, { 0.1f * 3.0f, -2.7f * 3.0f, 33.3f * 3.0f });
	expect_v3(3.0f * v, { 0.1f * 3.0f, -2.7f * 3.0f, 33.3f * 3.0f });
	// Double and int scalars on the left must give the same bits as the float scalar.
	expect_v3(3.0 * v, { 0.1f * 3.0f, -2.7f * 3.0f, 33.3f * 3.0f });
	expect_v3(3 * v, { 0.1f * 3.0f, -2.7f * 3.0f, 33.3f * 3.0f });
	expect_v3(v / 3.0f, { 0.1f / 3.0f, -2.7f / 3.0f, 33.3f / 3.0f });
	expect_v3(v + w, { 0.1f + 3.0f, -2.7f + 0.7f, 33.3f + -1.1f });
	expect_v3(v - w, { 0.1f - 3.0f, -2.7f - 0.7f, 33.3f - -1.1f });
	expect_v3(v * w, { 0.1f * 3.0f, -2.7f * 0.7f, 33.3f * -1.1f });
	expect_v3(v / w, { 0.1f / 3.0f, -2.7f / 0.7f, 33.3f / -1.1f });
	expect_v3(-v, { -0.1f, 2.7f, -33.3f });
	expect_v3(v.abs(), { 0.1f, 2.7f, 33.3f });

	// Each compound assignment must give exactly what its binary operator gives.
	Vector3 c = v;
	c += w;
	EXPECT_EQ(c, v + w);
	c = v;
	c -= w;
	EXPECT_EQ(c, v - w);
	c = v;
	c *= 3.0f;
	EXPECT_EQ(c, v * 3.0f);
	c = v;
	c /= 3.0f;
	EXPECT_EQ(c, v / 3.0f);
	c = v;
	c *= w;
	EXPECT_EQ(c, v * w);
	c = v;
	c /= w;
	EXPECT_EQ(c, v / w);

	c = Vector3();
	expect_v3(c, { 0, 0, 0 });
	// Index 0, 1 and 2 write x, y and z in that order.
	c[0] = 4;
	c[1] = 5;
	c[2] = 6;
	expect_v3(c, { 4, 5, 6 });
	EXPECT_EQ(c[2], 6.0f);
	EXPECT_TRUE(c == Vector3(4, 5, 6));
	EXPECT_TRUE(c != Vector3(4, 5, 7));
	// Equality compares components, so a NaN component makes two identical vectors unequal.
	EXPECT_FALSE(Vector3(NAN_F, 0, 0) == Vector3(NAN_F, 0, 0));
}

// Lexicographic: y decides only when x ties, z only when x and y tie.
TEST(Vector3Math, OrderingIsByXThenYThenZ) {
	struct Case {
		Vector3 a, b;
		bool less;
	};
	const Case cases[] = {
		{ Vector3(0, 9, 9), Vector3(1, 0, 0), true },
		{ Vector3(1, 0, 9), Vector3(1, 1, 0), true },
		{ Vector3(1, 1, 0), Vector3(1, 1, 1), true },
		{ Vector3(1, 1, 1), Vector3(1, 1, 1), false },
		{ Vector3(2, 0, 0), Vector3(1, 9, 9), false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.a < c.b, c.less);
		EXPECT_EQ(c.b > c.a, c.less);
		EXPECT_EQ(c.a >= c.b, !c.less);
		// <= is true for the strict-less cases and for equal vectors.
		EXPECT_EQ(c.a <= c.b, c.less || c.a == c.b);
	}
}

TEST(Vector3Math, Predicates) {
	EXPECT_TRUE(Vector3(1, 0, 0).is_normalized());
	// 1.0004 is within is_normalized's tolerance, 1.001 is not, and the zero vector is not
	// normalized.
	EXPECT_TRUE(Vector3(1.0004f, 0, 0).is_normalized());
	EXPECT_FALSE(Vector3(1.001f, 0, 0).is_normalized());
	EXPECT_FALSE(Vector3().is_normalized());
	EXPECT_TRUE(Vector3(1, 2, 3).is_finite());
	EXPECT_FALSE(Vector3(1, INF_F, 3).is_finite());
	EXPECT_FALSE(Vector3(1, 2, NAN_F).is_finite());
	// Checked per component: ±9e-6 passes, 2e-5 fails.
	EXPECT_TRUE(Vector3(9e-6f, -9e-6f, 0).is_zero_approx());
	EXPECT_FALSE(Vector3(0, 0, 2e-5f).is_zero_approx());
	// The tolerance grows with magnitude: 100 against 100.0005 passes, while 100 against 100.01
	// fails.
	EXPECT_TRUE(Vector3(1, 100, 0).is_equal_approx(Vector3(1.000001f, 100.0005f, 5e-6f)));
	EXPECT_FALSE(Vector3(1, 100, 0).is_equal_approx(Vector3(1, 100.01f, 0)));
}

TEST(Vector3Math, LimitLength) {
	// Divided by the length, then multiplied by the limit.
	expect_v3(Vector3(3, 4, 0).limit_length(), { 0.6f, 0.8f, 0.0f });
	expect_v3(Vector3(3, 4, 0).limit_length(2.5f), { 0.6f * 2.5f, 0.8f * 2.5f, 0.0f });
	// A vector shorter than the limit is returned unchanged, and the zero vector stays zero; the
	// default limit gives unit length, as the first case shows.
	expect_v3(Vector3(3, 4, 0).limit_length(10), { 3, 4, 0 });
	expect_v3(Vector3().limit_length(), { 0, 0, 0 });
	const F3 v = { 0.7f, -5.1f, 2.2f };
	const float l = sqrtf(ref_length_squared(v));
	// The reference divides each component by the length before multiplying by the limit.
	expect_v3(v3(v).limit_length(1.5f), { (v.x / l) * 1.5f, (v.y / l) * 1.5f, (v.z / l) * 1.5f });
}

TEST(Vector3Math, RotatedIsAxisAngleBasisTransform) {
	const F3 vectors[] = { { 1, 0, 0 }, { 0.3f, -2.0f, 5.5f }, { -7.25f, 0.01f, 1.0f } };
	for (const F3 &axis : rotation_axes()) {
		for (float angle : ANGLES) {
			for (const F3 &v : vectors) {
				SCOPED_TRACE(testing::Message() << "axis (" << axis.x << ", " << axis.y << ", " << axis.z << ") angle " << angle);
				// rotated must equal the axis-angle basis applied to v, bit for bit; rotate in
				// place must give the same bits.
				const F3 want = ref_xform(ref_axis_angle(axis, angle), v);
				expect_v3(v3(v).rotated(v3(axis), angle), want);
				Vector3 r = v3(v);
				r.rotate(v3(axis), angle);
				expect_v3(r, want);
			}
		}
	}
	// Hand-known: +X about +Y goes to (cos a, 0, -sin a); the last is computed as 0 - sin a,
	// so a zero sine gives +0.
	for (float angle : ANGLES) {
		expect_v3(Vector3(1, 0, 0).rotated(Vector3(0, 1, 0), angle), { cosf(angle), 0.0f, 0.0f - sinf(angle) });
	}
}

// --- Basis -------------------------------------------------------------------------------------

TEST(BasisMath, ConstructorsAndLayout) {
	expect_basis(Basis(), { { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } } });
	// Nine values are the rows in reading order.
	const Basis rows(1, 2, 3, 4, 5, 6, 7, 8, 9);
	expect_basis(rows, { { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } } });
	// Indexing a Basis returns a row, so rows[1] is (4, 5, 6).
	expect_v3(rows[1], { 4, 5, 6 });
	expect_v3(rows.get_column(0), { 1, 4, 7 });
	expect_v3(rows.get_main_diagonal(), { 1, 5, 9 });
	// Three vectors are the columns.
	const Basis cols(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9));
	expect_basis(cols, { { { 1, 4, 7 }, { 2, 5, 8 }, { 3, 6, 9 } } });
	expect_v3(cols.get_column(1), { 4, 5, 6 });

	Basis b;
	// set_column writes one column and leaves the other cells of the identity as they were.
	b.set_column(2, Vector3(-1, -2, -3));
	expect_basis(b, { { { 1, 0, -1 }, { 0, 1, -2 }, { 0, 0, -3 } } });
	// Assigning through [0] replaces the whole first row.
	b[0] = Vector3(7, 7, 7);
	expect_basis(b, { { { 7, 7, 7 }, { 0, 1, -2 }, { 0, 0, -3 } } });

	expect_basis(rows.transposed(), { { { 1, 4, 7 }, { 2, 5, 8 }, { 3, 6, 9 } } });
	EXPECT_EQ(rows, Basis(1, 2, 3, 4, 5, 6, 7, 8, 9));
	EXPECT_NE(rows, cols);
	EXPECT_TRUE(rows.is_finite());
	EXPECT_FALSE(Basis(1, 0, 0, 0, NAN_F, 0, 0, 0, 1).is_finite());
	// 1(50 - 48) - 2(40 - 42) + 3(32 - 35) = 2 + 4 - 9 = -3, exact in float since every step is a
	// small integer.
	EXPECT_BITS(Basis(1, 2, 3, 4, 5, 6, 7, 8, 10).determinant(), -3.0f);
	EXPECT_BITS(Basis().determinant(), 1.0f);
}

TEST(BasisMath, AxisAngleTable) {
	for (const F3 &axis : rotation_axes()) {
		for (float angle : ANGLES) {
			SCOPED_TRACE(testing::Message() << "axis (" << axis.x << ", " << axis.y << ", " << axis.z << ") angle " << show(angle));
			const F33 want = ref_axis_angle(axis, angle);
			expect_basis(Basis(v3(axis), angle), want);
			// Every cell is written: earlier content does not leak through.
			Basis b(NAN_F, NAN_F, NAN_F, NAN_F, NAN_F, NAN_F, NAN_F, NAN_F, NAN_F);
			b.set_axis_angle(v3(axis), angle);
			expect_basis(b, want);
		}
	}
}

TEST(BasisMath, AxisAngleHandKnownCells) {
	// Zero angle about +Y is exactly the identity, with +0 off the diagonal.
	expect_basis(Basis(Vector3(0, 1, 0), 0.0f), { { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } } });
	for (float a : ANGLES) {
		SCOPED_TRACE(show(a));
		// Sine and cosine come from libm's float routines, as MathFunctions shows Math::sin and
		// Math::cos do.
		const float c = cosf(a), s = sinf(a);
		const float ns = 0.0f - s; // -s, but +0 when the sine is zero (cells computed as 0 - s).
		// +Y: rows (c, 0, s), (0, 1, 0), (-s, 0, c); r11 = 1 + c*0 is exactly 1.
		expect_basis(Basis(Vector3(0, 1, 0), a), { { { c, 0, s }, { 0, 1, 0 }, { ns, 0, c } } });
		// +X: rows (1, 0, 0), (0, c, -s), (0, s, c).
		expect_basis(Basis(Vector3(1, 0, 0), a), { { { 1, 0, 0 }, { 0, c, ns }, { 0, s, c } } });
		// +Z: rows (c, -s, 0), (s, c, 0), (0, 0, 1).
		expect_basis(Basis(Vector3(0, 0, 1), a), { { { c, ns, 0 }, { s, c, 0 }, { 0, 0, 1 } } });
	}
	// (float)(pi/2) is not exactly pi/2, so the cosine is a tiny negative number, not 0.
	EXPECT_BITS(Basis(Vector3(0, 1, 0), HALF_PI_F).rows[0][0], -4.37113883e-08f);
}

TEST(BasisMath, ScaledTable) {
	struct Case {
		F33 b;
		F3 s;
	};
	const Case cases[] = {
		{ { { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } } }, { 10, 100, 1000 } },
		{ ref_axis_angle(ref_normalize({ 1, 2, 3 }), 0.8f), { 0.37f, 0.37f, 0.37f } },
		{ ref_axis_angle({ 0, 1, 0 }, -1.3f), { 1.7f, -0.2f, 3.3f } },
		{ { { { 0.1f, -0.0f, INF_F }, { 1e-30f, 2e30f, -3 }, { 0, 0, 0 } } }, { 1e-20f, 1e10f, -0.0f } },
	};
	for (const Case &c : cases) {
		const F33 want = ref_scaled(c.b, c.s);
		expect_basis(basis(c.b).scaled(v3(c.s)), want);
		Basis b = basis(c.b);
		b.scale(v3(c.s));
		expect_basis(b, want);
	}
	// Hand-known: rows scaled separately (left multiplication by diag(s)).
	expect_basis(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9).scaled(Vector3(10, 100, 1000)),
			{ { { 10, 20, 30 }, { 400, 500, 600 }, { 7000, 8000, 9000 } } });
	// A uniform scale multiplies every cell.
	const F33 r = ref_axis_angle(ref_normalize({ 0.3f, -0.7f, 0.2f }), 2.0f);
	// Doubling is exact barring overflow, so a uniform scale of 2 must equal each cell times 2.
	F33 doubled = r;
	for (auto &rw : doubled.m) {
		for (float &v : rw) {
			v *= 2.0f;
		}
	}
	expect_basis(basis(r).scaled(Vector3(2, 2, 2)), doubled);
	// scaled works on a copy.
	const Basis keep(1, 2, 3, 4, 5, 6, 7, 8, 9);
	(void)keep.scaled(Vector3(3, 3, 3));
	EXPECT_EQ(keep, Basis(1, 2, 3, 4, 5, 6, 7, 8, 9));
}

TEST(BasisMath, OrthonormalizedTable) {
	const F33 rot = ref_axis_angle(ref_normalize({ 1, 2, 3 }), 0.9f);
	const F33 cases[] = {
		// Rotation stretched along its own axes (columns scaled).
		f33(basis(rot).scaled_local(Vector3(2.0f, 3.0f, 0.5f))),
		// Rotation stretched along world axes (rows scaled).
		ref_scaled(rot, { 1.5f, 0.25f, 4.0f }),
		// Sheared bases.
		{ { { 1, 0.5f, 0.25f }, { 0, 1, 0.3f }, { 0, 0, 1 } } },
		{ { { 2, 0, 0 }, { 0.7f, 1.1f, 0 }, { -0.4f, 0.9f, 0.6f } } },
		// Slightly drifted rotation, the usual use.
		{ { { 0.99f, -0.02f, 0.13f }, { 0.021f, 1.01f, -0.003f }, { -0.128f, 0.006f, 0.995f } } },
		// Degenerate: a zero column stays zero, nothing else breaks.
		{ { { 1, 0, 0.3f }, { 0, 0, 0.2f }, { 0, 0, 1 } } },
	};
	// Set when modified Gram-Schmidt, projecting z on y after x has been removed, gives other bits
	// than the reference; the table must show such a case, so it pins the method.
	bool modified_gram_schmidt_differs = false;
	for (const F33 &c : cases) {
		const F33 want = ref_orthonormalize(c);
		expect_basis(basis(c).orthonormalized(), want);
		Basis b = basis(c);
		b.orthonormalize();
		expect_basis(b, want);

		// Projecting z on y after removing x gives other bits; the table must see that.
		const F3 x = ref_normalize(column(c, 0));
		const F3 y = ref_normalize(ref_sub_scaled(column(c, 1), x, ref_dot(x, column(c, 1))));
		const F3 zt = ref_sub_scaled(column(c, 2), x, ref_dot(x, column(c, 2)));
		// zm projects zt, not the original z, onto y.
		const F3 zm = ref_normalize(ref_sub_scaled(zt, y, ref_dot(y, zt)));
		const F3 zw = column(want, 2);
		modified_gram_schmidt_differs = modified_gram_schmidt_differs || bits(zm.x) != bits(zw.x) || bits(zm.y) != bits(zw.y) || bits(zm.z) != bits(zw.z);
	}
	EXPECT_TRUE(modified_gram_schmidt_differs);

	// Hand-known: a diagonal scale orthonormalizes to the exact identity.
	expect_basis(Basis::from_scale(Vector3(2, 3, 4)).orthonormalized(), { { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } } });
	// Column 1 is zero: its projection off x stays zero and ref_normalize returns zero, while
	// column 2 becomes (0, 0.2, 1) normalized.
	const Basis z = Basis(1, 0, 0.3f, 0, 0, 0.2f, 0, 0, 1).orthonormalized();
	expect_v3(z.get_column(1), { 0, 0, 0 });

	FloatStream s(17);
	for (int i = 0; i < SWEEP; i++) {
		const F33 m = s.mat();
		const F33 want = ref_orthonormalize(m);
		const Basis got = basis(m).orthonormalized();
		for (int r = 0; r < 3; r++) {
			for (int k = 0; k < 3; k++) {
				const float g = got.rows[r][k], w = want.m[r][k];
				// A cell that is NaN on both sides counts as a match, since NaN payloads may
				// differ.
				ASSERT_TRUE(bits(g) == bits(w) || (Math::is_nan(g) && Math::is_nan(w))) << i << " [" << r << "][" << k << "] " << show(g) << " vs " << show(w);
			}
		}
	}
}

TEST(BasisMath, ProductTable) {
	const F33 cases[][2] = {
		{ { { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } } }, { { { 9, 8, 7 }, { 6, 5, 4 }, { 3, 2, 1 } } } },
		{ ref_axis_angle({ 0, 1, 0 }, 0.4f), ref_axis_angle(ref_normalize({ 1, 2, 3 }), -1.2f) },
		{ ref_axis_angle({ -0.6f, 0.0f, 0.8f }, 2.2f), ref_scaled(ref_axis_angle({ 1, 0, 0 }, 0.1f), { 3.5f, 0.2f, 1.0f }) },
		{ { { { 1e8f, 3, 3 }, { 0.1f, 0.2f, 0.3f }, { -1e-3f, 4e4f, 17.5f } } }, { { { 1, 0.7f, -2 }, { 1, 1.3f, 5e-3f }, { 1, 2.9f, 1e3f } } } },
	};
	bool grouping_matters = false;
	for (const auto &c : cases) {
		const F33 want = ref_mul(c[0], c[1]);
		expect_basis(basis(c[0]) * basis(c[1]), want);
		Basis a = basis(c[0]);
		a *= basis(c[1]);
		expect_basis(a, want);
		for (int i = 0; i < 3; i++) {
			for (int j = 0; j < 3; j++) {
				// The other grouping a0 b0 + (a1 b1 + a2 b2); at least one table cell must differ
				// under it.
				const float other = c[0].m[i][0] * c[1].m[0][j] + (c[0].m[i][1] * c[1].m[1][j] + c[0].m[i][2] * c[1].m[2][j]);
				grouping_matters = grouping_matters || bits(other) != bits(want.m[i][j]);
			}
		}
	}
	EXPECT_TRUE(grouping_matters);
	// Hand-known: identity on either side changes nothing; integer cells are exact.
	const Basis m(1, 2, 3, 4, 5, 6, 7, 8, 9);
	EXPECT_EQ(m * Basis(), m);
	EXPECT_EQ(Basis() * m, m);
	// Row 0 of the product: 1*9 + 2*6 + 3*3 = 30, 1*8 + 2*5 + 3*2 = 24, 1*7 + 2*4 + 3*1 = 18; all
	// integer steps are exact.
	expect_basis(m * Basis(9, 8, 7, 6, 5, 4, 3, 2, 1), { { { 30, 24, 18 }, { 84, 69, 54 }, { 138, 114, 90 } } });

	FloatStream s(23);
	for (int i = 0; i < SWEEP; i++) {
		const F33 a = s.mat(), b = s.mat();
		const F33 want = ref_mul(a, b);
		const Basis got = basis(a) * basis(b);
		for (int r = 0; r < 3; r++) {
			for (int k = 0; k < 3; k++) {
				ASSERT_EQ(bits(got.rows[r][k]), bits(want.m[r][k])) << i << " [" << r << "][" << k << "]";
			}
		}
	}
}

TEST(BasisMath, XformAndXformInv) {
	const F33 bases[] = {
		{ { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } } },
		ref_axis_angle(ref_normalize({ 0.3f, -0.7f, 0.2f }), 1.1f),
		{ { { 1e8f, 0.1f, -1e-3f }, { 3, 0.2f, 4e4f }, { 3, 0.3f, 17.5f } } },
	};
	const F3 vectors[] = { { 1, 0, 0 }, { 1, 1, 1 }, { 0.25f, -3.5f, 1e3f }, { -0.0f, 0.0f, -0.0f } };
	for (const F33 &b : bases) {
		for (const F3 &v : vectors) {
			expect_v3(basis(b).xform(v3(v)), ref_xform(b, v));
			// xform_inv dots v with the columns, i.e. multiplies by the transpose; for the
			// non-orthogonal bases this is not the true inverse, and the test checks exactly that.
			const F3 want_inv = { ref_dot(column(b, 0), v), ref_dot(column(b, 1), v), ref_dot(column(b, 2), v) };
			expect_v3(basis(b).xform_inv(v3(v)), want_inv);
		}
	}
}

TEST(BasisMath, InverseAndRotationHelpers) {
	// 1/2, 1/4 and 1/8 are exact in float, so the diagonal inverse compares bit for bit.
	expect_basis(Basis::from_scale(Vector3(2, 4, 8)).inverse(), { { { 0.5f, 0, 0 }, { 0, 0.25f, 0 }, { 0, 0, 0.125f } } });
	// A singular basis has no inverse and is left as it is.
	const Basis singular(1, 2, 3, 2, 4, 6, 0, 0, 1);
	// Rows 0 and 1 are proportional, so the determinant is 1(4 - 0) - 2(2 - 0) + 3(0) = 0 and the
	// original is returned.
	EXPECT_EQ(singular.inverse(), singular);
	const Basis m = Basis(Vector3(0, 0, 1), 0.7f).scaled(Vector3(2, 0.5f, 3));
	// The products round, so identity is checked approximately; for the rotation the transpose
	// alone serves as its inverse.
	EXPECT_TRUE((m * m.inverse()).is_equal_approx(Basis()));
	const Basis r(v3(ref_normalize({ 1, 2, 3 })), 0.6f);
	EXPECT_TRUE((r * r.transposed()).is_equal_approx(Basis()));
	// rotated applies the rotation after (on the left), rotated_local before (on the right).
	expect_basis(m.rotated(Vector3(1, 0, 0), 0.3f), ref_mul(ref_axis_angle({ 1, 0, 0 }, 0.3f), f33(m)));
	expect_basis(m.rotated_local(Vector3(1, 0, 0), 0.3f), ref_mul(f33(m), ref_axis_angle({ 1, 0, 0 }, 0.3f)));
	// Scale as column lengths, negative when mirrored.
	const Vector3 sc = Basis::from_scale(Vector3(2, 3, -4)).get_scale();
	// One negative axis makes the determinant negative, and get_scale then negates all three
	// lengths: (2, 3, -4) reads back as (-2, -3, -4).
	expect_v3(sc, { -2, -3, -4 });
	// With only positive scales, get_scale and get_scale_abs give the same bits.
	expect_v3(Basis(Vector3(0, 1, 0), 0.5f).scaled_local(Vector3(2, 3, 4)).get_scale(),
			f3(Basis(Vector3(0, 1, 0), 0.5f).scaled_local(Vector3(2, 3, 4)).get_scale_abs()));
}

// --- Transform3D -------------------------------------------------------------------------------

TEST(Transform3DMath, ConstructorsAndLayout) {
	const Transform3D identity;
	EXPECT_EQ(identity.basis, Basis());
	expect_v3(identity.origin, { 0, 0, 0 });
	// Twelve values: the basis rows in reading order, then the origin.
	const Transform3D t(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
	expect_basis(t.basis, { { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } } });
	expect_v3(t.origin, { 10, 11, 12 });
	// (1, 0, 0) picks the first column (1, 4, 7), and adding the origin (10, 11, 12) gives (11,
	// 15, 19).
	expect_v3(t.xform(Vector3(1, 0, 0)), { 11, 15, 19 });
	const Transform3D u(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12));
	EXPECT_EQ(t, u);
	EXPECT_NE(t, identity);
	// Four vectors are three columns then the origin, giving the same transform as the
	// twelve-value form.
	const Transform3D cols(Vector3(1, 4, 7), Vector3(2, 5, 8), Vector3(3, 6, 9), Vector3(10, 11, 12));
	EXPECT_EQ(cols, t);
	EXPECT_TRUE(t.is_finite());
	EXPECT_FALSE(Transform3D(Basis(), Vector3(0, INF_F, 0)).is_finite());
	// translated adds to the origin, (10 + 1, 11 + 2, 12 + 3), and leaves the basis unchanged.
	expect_v3(t.translated(Vector3(1, 2, 3)).origin, { 11, 13, 15 });
	EXPECT_EQ(t.translated(Vector3(1, 2, 3)).basis, t.basis);
}

TEST(Transform3DMath, XformAddsOriginLast) {
	struct Case {
		F33 b;
		F3 o;
	};
	const Case cases[] = {
		{ { { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } } }, { 10, 11, 12 } },
		{ ref_axis_angle(ref_normalize({ 1, 2, 3 }), 0.5f), { 0.1f, -1e3f, 7.77f } },
		{ { { { 1e8f, 3, 3 }, { 0.5f, 0.25f, 1e-7f }, { 1, 1, 1 } } }, { 3, 1e-6f, -1e8f } },
	};
	const F3 vectors[] = { { 1, 1, 1 }, { 1, 0, 0 }, { -0.3f, 2.5f, 1e4f }, { 0, 0, 0 } };
	bool grouping_matters = false;
	for (const Case &c : cases) {
		const Transform3D t(basis(c.b), v3(c.o));
		for (const F3 &v : vectors) {
			const F3 want = ref_xform(c.b, c.o, v);
			expect_v3(t.xform(v3(v)), want);
			// The origin joined to the last term instead of added after the full sum; the table
			// must produce a difference under it.
			const float other = c.b.m[0][0] * v.x + c.b.m[0][1] * v.y + (c.b.m[0][2] * v.z + c.o.x);
			grouping_matters = grouping_matters || bits(other) != bits(want.x);
		}
	}
	EXPECT_TRUE(grouping_matters);
	// xform_inv undoes xform for a rigid transform.
	const Transform3D rigid(Basis(v3(ref_normalize({ 0.3f, -0.7f, 0.2f })), 1.3f), Vector3(4, -5, 6));
	EXPECT_TRUE(rigid.xform_inv(rigid.xform(Vector3(1, 2, 3))).is_equal_approx(Vector3(1, 2, 3)));
	// The origin is removed first: (1 - 4, 2 + 5, 3 - 6) = (-3, 7, -3), then each column of the
	// basis is dotted with it.
	const F3 d = { 1 - 4.0f, 2 + 5.0f, 3 - 6.0f };
	const F33 rb = f33(rigid.basis);
	expect_v3(rigid.xform_inv(Vector3(1, 2, 3)), { ref_dot(column(rb, 0), d), ref_dot(column(rb, 1), d), ref_dot(column(rb, 2), d) });
}

TEST(Transform3DMath, ProductTable) {
	struct Case {
		F33 tb;
		F3 to;
		F33 pb;
		F3 po;
	};
	const Case cases[] = {
		{ { { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } } }, { 10, 11, 12 }, { { { 9, 8, 7 }, { 6, 5, 4 }, { 3, 2, 1 } } }, { -1, 0.5f, 2 } },
		{ ref_axis_angle({ 0, 1, 0 }, 0.8f), { 3.5f, 0, -2 }, ref_scaled(ref_axis_angle(ref_normalize({ 1, 2, 3 }), -0.4f), { 1.2f, 1.2f, 1.2f }), { 0.3f, 0.9f, -7.1f } },
		{ ref_axis_angle({ -0.6f, 0.0f, 0.8f }, 2.9f), { 1e3f, -1e-3f, 0.1f }, { { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } } }, { 12.5f, -0.125f, 3 } },
	};
	for (const Case &c : cases) {
		const Transform3D t(basis(c.tb), v3(c.to));
		const Transform3D p(basis(c.pb), v3(c.po));
		// The origin uses T's basis and origin as they were before the product.
		const F3 want_origin = ref_xform(c.tb, c.to, c.po);
		const F33 want_basis = ref_mul(c.tb, c.pb);
		const Transform3D tp = t * p;
		expect_basis(tp.basis, want_basis);
		expect_v3(tp.origin, want_origin);
		Transform3D a = t;
		a *= p;
		expect_basis(a.basis, want_basis);
		expect_v3(a.origin, want_origin);
		// Composition: (T * P).xform(v) is T.xform(P.xform(v)) up to rounding.
		EXPECT_TRUE(tp.xform(Vector3(1, -2, 0.5f)).is_equal_approx(t.xform(p.xform(Vector3(1, -2, 0.5f)))));
	}
	// Hand-known: a quarter turn about +Y (exact cells) then a shift.
	const Transform3D turn(Basis(0, 0, 1, 0, 1, 0, -1, 0, 0), Vector3(1, 2, 3));
	const Transform3D part(Basis(), Vector3(1, 0, 0));
	const Transform3D m = turn * part;
	// The turn basis sends (1, 0, 0) to (0, 0, -1); adding (1, 2, 3) gives (1, 2, 2), and the
	// identity basis of part leaves turn's basis unchanged.
	expect_v3(m.origin, { 1, 2, 2 });
	EXPECT_EQ(m.basis, turn.basis);

	FloatStream s(29);
	for (int i = 0; i < SWEEP; i++) {
		const F33 tb = s.mat(), pb = s.mat();
		const F3 to = s.vec(), po = s.vec();
		// Both bases and both origins are random, so any wrong grouping in the origin or basis
		// product fails at the first case that tells it apart.
		const Transform3D got = Transform3D(basis(tb), v3(to)) * Transform3D(basis(pb), v3(po));
		const F3 wo = ref_xform(tb, to, po);
		const F33 wb = ref_mul(tb, pb);
		ASSERT_EQ(bits(got.origin.x), bits(wo.x)) << i;
		ASSERT_EQ(bits(got.origin.y), bits(wo.y)) << i;
		ASSERT_EQ(bits(got.origin.z), bits(wo.z)) << i;
		for (int r = 0; r < 3; r++) {
			for (int k = 0; k < 3; k++) {
				ASSERT_EQ(bits(got.basis.rows[r][k]), bits(wb.m[r][k])) << i << " [" << r << "][" << k << "]";
			}
		}
	}
}

TEST(Transform3DMath, InversesAndOrthonormalized) {
	const Transform3D rigid(Basis(v3(ref_normalize({ 1, 2, 3 })), 0.75f), Vector3(-3, 8, 0.5f));
	// For a rigid transform, inverse must undo it from either side, up to rounding.
	EXPECT_TRUE((rigid * rigid.inverse()).is_equal_approx(Transform3D()));
	EXPECT_TRUE((rigid.inverse() * rigid).is_equal_approx(Transform3D()));
	// inverse() transposes; its origin is the transposed basis applied to -origin.
	const Transform3D inv = rigid.inverse();
	EXPECT_EQ(inv.basis, rigid.basis.transposed());
	// The reference negates the origin, then applies the transposed basis.
	expect_v3(inv.origin, ref_xform(f33(rigid.basis.transposed()), f3(-rigid.origin)));

	const Transform3D scaled(Basis(Vector3(0, 1, 0), 0.4f).scaled(Vector3(2, 0.5f, 5)), Vector3(1, 2, 3));
	// affine_inverse accounts for scale; inverse only transposes, so with scale its product is not
	// the identity.
	EXPECT_TRUE((scaled * scaled.affine_inverse()).is_equal_approx(Transform3D()));
	EXPECT_FALSE((scaled * scaled.inverse()).is_equal_approx(Transform3D()));

	// Only the basis is orthonormalized, with the same Gram-Schmidt as the reference; the origin
	// is kept as it was.
	const Transform3D o = scaled.orthonormalized();
	expect_basis(o.basis, ref_orthonormalize(f33(scaled.basis)));
	EXPECT_EQ(o.origin, scaled.origin);
}

// --- small types -------------------------------------------------------------------------------

TEST(SmallTypes, Vector2) {
	const Vector2 v(3, 4);
	EXPECT_BITS(v.length(), 5.0f);
	EXPECT_BITS(v.length_squared(), 25.0f);
	const Vector2 n = v.normalized();
	EXPECT_BITS(n.x, 0.6f);
	EXPECT_BITS(n.y, 0.8f);
	// The zero vector normalizes to zero rather than NaN.
	EXPECT_EQ(Vector2().normalized(), Vector2());
	const Vector2 a(0.1f, -2.7f), b(3.3f, 0.7f);
	EXPECT_BITS(a.dot(b), 0.1f * 3.3f + -2.7f * 0.7f);
	// x * y' minus y * x', each product rounded before the subtraction.
	EXPECT_BITS(a.cross(b), 0.1f * 0.7f - -2.7f * 3.3f);
	const Vector2 sum = a + b, diff = a - b, prod = a * 2.0f, quot = a / 3.0f;
	EXPECT_BITS(sum.x, 0.1f + 3.3f);
	EXPECT_BITS(diff.y, -2.7f - 0.7f);
	EXPECT_BITS(prod.y, -2.7f * 2.0f);
	EXPECT_BITS(quot.x, 0.1f / 3.0f);
	EXPECT_EQ(2.0f * a, a * 2.0f);
	EXPECT_EQ(-a, Vector2(-0.1f, 2.7f));
	EXPECT_EQ(a[1], -2.7f);
	EXPECT_TRUE(a != b);
	EXPECT_TRUE(a < b);
	// Truncation toward zero: 2.9 gives 2 and -2.9 gives -2.
	EXPECT_EQ((Vector2i)Vector2(2.9f, -2.9f), Vector2i(2, -2));
}

TEST(SmallTypes, Vector2iAndVector3i) {
	Vector2i a(3, -4);
	EXPECT_EQ(a[0], 3);
	EXPECT_EQ(a[1], -4);
	a[1] = 5;
	EXPECT_EQ(a, Vector2i(3, 5));
	EXPECT_EQ(a + Vector2i(1, 1), Vector2i(4, 6));
	EXPECT_EQ(a - Vector2i(1, 1), Vector2i(2, 4));
	EXPECT_EQ(a * 2, Vector2i(6, 10));
	EXPECT_EQ(a / 2, Vector2i(1, 2));
	// Remainder takes the sign of the dividend: -7 % 3 = -1, 7 % 3 = 1.
	EXPECT_EQ(Vector2i(-7, 7) % 3, Vector2i(-1, 1));
	EXPECT_EQ(-a, Vector2i(-3, -5));
	EXPECT_EQ(a.length_squared(), 34);
	// length_squared returns a 64-bit value, so 2 * (2^31 - 1)^2 does not overflow.
	EXPECT_EQ(Vector2i(INT32_MAX, INT32_MAX).length_squared(), 2 * (int64_t)INT32_MAX * INT32_MAX);
	// Ordered by x, then y: what map keys and sorted chunk walks rely on.
	EXPECT_TRUE(Vector2i(0, 9) < Vector2i(1, 0));
	EXPECT_TRUE(Vector2i(1, 0) < Vector2i(1, 1));
	EXPECT_FALSE(Vector2i(1, 1) < Vector2i(1, 1));
	EXPECT_FALSE(Vector2i(-1, 0) == Vector2i(0, -1));
	EXPECT_TRUE(Vector2i(-1, 0) != Vector2i(0, -1));
	EXPECT_EQ((Vector2)Vector2i(-3, 7), Vector2(-3, 7));
	EXPECT_EQ(Vector2i(), Vector2i(0, 0));

	Vector3i c(1, 2, 3);
	EXPECT_EQ(c[2], 3);
	EXPECT_EQ(c + Vector3i(1, 1, 1), Vector3i(2, 3, 4));
	EXPECT_EQ(c * 3, Vector3i(3, 6, 9));
	EXPECT_TRUE(Vector3i(1, 2, 3) < Vector3i(1, 2, 4));
	EXPECT_EQ((Vector3)c, Vector3(1, 2, 3));
	// Truncation toward zero per component: 1.9 gives 1, -1.9 gives -1, 0.5 gives 0.
	EXPECT_EQ((Vector3i)Vector3(1.9f, -1.9f, 0.5f), Vector3i(1, -1, 0));
}

// Float to integer as the engine's casts give it on x86-64: truncation toward zero in range; NaN
// and anything out of range give the most negative integer. The whole float range, both ends
// of each target range and the values just inside and outside them.
TEST(SmallTypes, FloatToIntegerIsDefinedEverywhere) {
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const double inf = std::numeric_limits<double>::infinity();
	struct Case {
		double value;
		int64_t as_int64;
	};
	const Case cases[] = {
		{ 0.0, 0 },
		{ -0.0, 0 },
		{ 2.9, 2 },
		{ -2.9, -2 },
		{ 4.9e-324, 0 },
		{ 2147483647.9, 2147483647 },
		{ 9223372036854774784.0, 9223372036854774784LL }, // largest double below 2^63
		{ 9223372036854775808.0, INT64_MIN }, // 2^63
		{ -9223372036854775808.0, INT64_MIN }, // -2^63 itself is in range
		{ -9223372036854777856.0, INT64_MIN }, // next double below -2^63
		{ 1e300, INT64_MIN },
		{ -1e300, INT64_MIN },
		{ inf, INT64_MIN },
		{ -inf, INT64_MIN },
		{ nan, INT64_MIN },
		{ -nan, INT64_MIN },
	};
	for (const Case &c : cases) {
		// The value goes through a Variant holding a double, then is cast to int64.
		EXPECT_EQ((int64_t)Variant(c.value), c.as_int64) << c.value;
		// Narrower integers keep the low bits of the 64-bit result, as godot-cpp's casts do.
		EXPECT_EQ((int32_t)Variant(c.value), (int32_t)(uint32_t)(uint64_t)c.as_int64) << c.value;
	}

	struct Case32 {
		float value;
		int32_t as_int32;
	};
	const Case32 cases32[] = {
		{ 1.9f, 1 },
		{ -1.9f, -1 },
		{ 2147483520.0f, 2147483520 }, // largest float below 2^31
		{ 2147483648.0f, INT32_MIN }, // 2^31
		{ -2147483648.0f, INT32_MIN }, // -2^31 itself is in range
		{ -2147483904.0f, INT32_MIN }, // next float below -2^31
		{ 3.0e38f, INT32_MIN },
		{ (float)inf, INT32_MIN },
		{ (float)-inf, INT32_MIN },
		{ (float)nan, INT32_MIN },
	};
	for (const Case32 &c : cases32) {
		// The other components (-0.5, 0.5, 7) show each lane converts on its own, whatever the
		// extreme value in its neighbour.
		EXPECT_EQ((Vector2i)Vector2(c.value, -0.5f), Vector2i(c.as_int32, 0)) << c.value;
		EXPECT_EQ((Vector3i)Vector3(0.5f, c.value, 7.0f), Vector3i(0, c.as_int32, 7)) << c.value;
	}
}

TEST(SmallTypes, Color) {
	// A default Color has zero channels and alpha 1; the three-value constructor also sets alpha
	// 1, and Color(c, 0.4f) replaces only the alpha.
	const Color black;
	EXPECT_EQ(black.r, 0.0f);
	EXPECT_EQ(black.g, 0.0f);
	EXPECT_EQ(black.b, 0.0f);
	EXPECT_EQ(black.a, 1.0f);
	const Color c(0.1f, 0.2f, 0.3f);
	EXPECT_EQ(c.a, 1.0f);
	const Color d(0.1f, 0.2f, 0.3f, 0.4f);
	EXPECT_EQ(d[3], 0.4f);
	EXPECT_EQ(Color(c, 0.4f), d);
	EXPECT_NE(c, d);
}

} // namespace
