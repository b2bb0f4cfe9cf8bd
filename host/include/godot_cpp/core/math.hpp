/*
 * Wraps the C++ math library in godot::Math as float and double overload pairs and adds helpers
 * built on them: angle conversion, interpolation, snapping, positive modulo and approximate
 * comparison against CMP_EPSILON. Apart from the clamped asin and acos, the wrappers add no
 * argument checks, so results outside a function's domain are whatever std returns. clamp, min and
 * max are templates that work on any type with < and >.
 */
#pragma once

#include <godot_cpp/core/defs.hpp>
#include <godot_cpp/core/math_defs.hpp>

#include <cmath>
#include <cstdint>

#pragma GCC visibility push(default)

namespace godot {

// Every function has a float and a double overload that calls the std:: function of the
// same precision, so a float argument always goes through the single-precision libm
// routine (sinf, cosf, sqrtf, ...) and never through a double round trip.
namespace Math {

inline float sin(float p_x) { return std::sin(p_x); }
inline double sin(double p_x) { return std::sin(p_x); }

inline float cos(float p_x) { return std::cos(p_x); }
inline double cos(double p_x) { return std::cos(p_x); }

inline float tan(float p_x) { return std::tan(p_x); }
inline double tan(double p_x) { return std::tan(p_x); }

inline float sinh(float p_x) { return std::sinh(p_x); }
inline double sinh(double p_x) { return std::sinh(p_x); }

inline float cosh(float p_x) { return std::cosh(p_x); }
inline double cosh(double p_x) { return std::cosh(p_x); }

inline float tanh(float p_x) { return std::tanh(p_x); }
inline double tanh(double p_x) { return std::tanh(p_x); }

// Out-of-range arguments clamp to the end of the range instead of giving NaN.
inline float asin(float p_x) {
	return p_x < -1 ? (float)(-PI / 2) : (p_x > 1 ? (float)(PI / 2) : std::asin(p_x));
}
inline double asin(double p_x) {
	return p_x < -1 ? (-PI / 2) : (p_x > 1 ? (PI / 2) : std::asin(p_x));
}

inline float acos(float p_x) {
	// acos clamps the same way: below -1 gives PI, above 1 gives 0.
	return p_x < -1 ? (float)PI : (p_x > 1 ? 0.0f : std::acos(p_x));
}
inline double acos(double p_x) {
	return p_x < -1 ? PI : (p_x > 1 ? 0.0 : std::acos(p_x));
}

inline float atan(float p_x) { return std::atan(p_x); }
inline double atan(double p_x) { return std::atan(p_x); }

inline float atan2(float p_y, float p_x) { return std::atan2(p_y, p_x); }
inline double atan2(double p_y, double p_x) { return std::atan2(p_y, p_x); }

inline float sqrt(float p_x) { return std::sqrt(p_x); }
inline double sqrt(double p_x) { return std::sqrt(p_x); }

inline float pow(float p_x, float p_y) { return std::pow(p_x, p_y); }
inline double pow(double p_x, double p_y) { return std::pow(p_x, p_y); }

inline float log(float p_x) { return std::log(p_x); }
inline double log(double p_x) { return std::log(p_x); }

inline float log2(float p_x) { return std::log2(p_x); }
inline double log2(double p_x) { return std::log2(p_x); }

inline float exp(float p_x) { return std::exp(p_x); }
inline double exp(double p_x) { return std::exp(p_x); }

inline float fmod(float p_x, float p_y) { return std::fmod(p_x, p_y); }
inline double fmod(double p_x, double p_y) { return std::fmod(p_x, p_y); }

inline float floor(float p_x) { return std::floor(p_x); }
inline double floor(double p_x) { return std::floor(p_x); }

inline float ceil(float p_x) { return std::ceil(p_x); }
inline double ceil(double p_x) { return std::ceil(p_x); }

inline float round(float p_x) { return std::round(p_x); }
inline double round(double p_x) { return std::round(p_x); }

inline bool is_nan(float p_x) { return std::isnan(p_x); }
inline bool is_nan(double p_x) { return std::isnan(p_x); }

inline bool is_inf(float p_x) { return std::isinf(p_x); }
inline bool is_inf(double p_x) { return std::isinf(p_x); }

inline bool is_finite(float p_x) { return std::isfinite(p_x); }
inline bool is_finite(double p_x) { return std::isfinite(p_x); }

inline int32_t abs(int32_t p_x) { return p_x < 0 ? -p_x : p_x; }
inline int64_t abs(int64_t p_x) { return p_x < 0 ? -p_x : p_x; }
inline float abs(float p_x) { return std::fabs(p_x); }
inline double abs(double p_x) { return std::fabs(p_x); }

inline float absf(float p_x) { return std::fabs(p_x); }
inline double absd(double p_x) { return std::fabs(p_x); }

// SIGN yields a float 0, -1 or +1, and the double overload widens that float.
inline float sign(float p_x) { return SIGN(p_x); }
inline double sign(double p_x) { return SIGN(p_x); }

// Remainder with the sign of the divisor. Adding zero turns a -0 result into +0.
inline float fposmod(float p_x, float p_y) {
	float value = std::fmod(p_x, p_y);
	// Example: fmod(-1, 3) is -1, which is negative with a positive divisor, so 3 is added to give
	// 2; fmod(1, -3) is 1 and becomes -2.
	if ((value < 0 && p_y > 0) || (value > 0 && p_y < 0)) {
		value += p_y;
	}
	value += 0.0f;
	return value;
}
inline double fposmod(double p_x, double p_y) {
	double value = std::fmod(p_x, p_y);
	if ((value < 0 && p_y > 0) || (value > 0 && p_y < 0)) {
		value += p_y;
	}
	value += 0.0;
	return value;
}

// Same correction for integers: -7 % 3 is -1 in C++, so posmod(-7, 3) returns 2. p_y must not be
// zero, since % by zero is undefined.
inline int64_t posmod(int64_t p_x, int64_t p_y) {
	int64_t value = p_x % p_y;
	if ((value < 0 && p_y > 0) || (value > 0 && p_y < 0)) {
		value += p_y;
	}
	return value;
}

// The constant is computed in double and rounded to float once, so each call costs a single float
// multiply.
inline float deg_to_rad(float p_y) { return p_y * (float)(PI / 180.0); }
inline double deg_to_rad(double p_y) { return p_y * (PI / 180.0); }

inline float rad_to_deg(float p_y) { return p_y * (float)(180.0 / PI); }
inline double rad_to_deg(double p_y) { return p_y * (180.0 / PI); }

// Weights outside 0 to 1 extrapolate: lerp(2, 6, 0.25) is 3 and lerp(2, 6, 1.5) is 8.
inline float lerp(float p_from, float p_to, float p_weight) { return p_from + (p_to - p_from) * p_weight; }
inline double lerp(double p_from, double p_to, double p_weight) { return p_from + (p_to - p_from) * p_weight; }

// Inverse of lerp: inverse_lerp(2, 6, 3) is 0.25.
inline float inverse_lerp(float p_from, float p_to, float p_value) { return (p_value - p_from) / (p_to - p_from); }
inline double inverse_lerp(double p_from, double p_to, double p_value) { return (p_value - p_from) / (p_to - p_from); }

// Steps p_delta toward p_to and lands exactly on it rather than overshooting: from 0 to 10 with
// delta 3 gives 3, and from 9 to 10 gives 10.
inline float move_toward(float p_from, float p_to, float p_delta) {
	return abs(p_to - p_from) <= p_delta ? p_to : p_from + sign(p_to - p_from) * p_delta;
}
inline double move_toward(double p_from, double p_to, double p_delta) {
	return abs(p_to - p_from) <= p_delta ? p_to : p_from + sign(p_to - p_from) * p_delta;
}

// Rounds to the nearest multiple of p_step, with ties going upward: snapped(7, 5) is 5,
// snapped(2.5, 1) is 3 and snapped(-2.5, 1) is -2. A zero step returns the value unchanged.
inline float snapped(float p_value, float p_step) {
	if (p_step != 0) {
		p_value = std::floor(p_value / p_step + 0.5f) * p_step;
	}
	return p_value;
}
inline double snapped(double p_value, double p_step) {
	if (p_step != 0) {
		p_value = std::floor(p_value / p_step + 0.5) * p_step;
	}
	return p_value;
}

// Relative tolerance, but never tighter than CMP_EPSILON so values near zero compare sanely.
inline bool is_equal_approx(float p_a, float p_b) {
	if (p_a == p_b) {
		return true; // Also covers equal infinities.
	}
	// The tolerance scales with p_a only, so argument order can matter. For p_a 1000 it is 0.01;
	// for p_a 0.5 the product 0.000005 is raised to CMP_EPSILON, 0.00001.
	float tolerance = (float)CMP_EPSILON * abs(p_a);
	if (tolerance < (float)CMP_EPSILON) {
		tolerance = (float)CMP_EPSILON;
	}
	return abs(p_a - p_b) < tolerance;
}
inline bool is_equal_approx(double p_a, double p_b) {
	if (p_a == p_b) {
		return true;
	}
	double tolerance = CMP_EPSILON * abs(p_a);
	if (tolerance < CMP_EPSILON) {
		tolerance = CMP_EPSILON;
	}
	return abs(p_a - p_b) < tolerance;
}

// Fixed absolute tolerance with a strict test, so a tolerance of zero accepts only values that are
// exactly equal.
inline bool is_equal_approx(float p_a, float p_b, float p_tolerance) {
	if (p_a == p_b) {
		return true;
	}
	return abs(p_a - p_b) < p_tolerance;
}
inline bool is_equal_approx(double p_a, double p_b, double p_tolerance) {
	if (p_a == p_b) {
		return true;
	}
	return abs(p_a - p_b) < p_tolerance;
}

// The test is strict, so a magnitude of exactly CMP_EPSILON is not treated as zero.
inline bool is_zero_approx(float p_x) { return abs(p_x) < (float)CMP_EPSILON; }
inline bool is_zero_approx(double p_x) { return abs(p_x) < CMP_EPSILON; }

// A NaN argument passes through clamp unchanged (both comparisons are false).
template <typename T>
inline T clamp(T p_x, T p_min, T p_max) {
	// p_min is tested first, so when p_min exceeds p_max the answer depends on the input: clamp(5,
	// 10, 0) returns 10 but clamp(20, 10, 0) returns 0.
	if (p_x < p_min) {
		return p_min;
	}
	if (p_x > p_max) {
		return p_max;
	}
	return p_x;
}

// When the two arguments compare equal, min and max both return p_b.
template <typename T>
inline T min(T p_a, T p_b) {
	return p_a < p_b ? p_a : p_b;
}

template <typename T>
inline T max(T p_a, T p_b) {
	return p_a > p_b ? p_a : p_b;
}

} // namespace Math

} // namespace godot

#pragma GCC visibility pop
