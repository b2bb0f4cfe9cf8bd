#pragma once
// Floats for randomised and differential tests, drawn from the whole float range rather than
// from typical values: a table of special values (signed zeros, subnormals, the smallest normal,
// the largest finite, the infinities, NaN) mixed with log-uniform magnitudes of both signs.
// Every stream is fixed by its seed, so a failure names the seed that shows it.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace testenv {

// The seeds every wide differential test runs through.
constexpr uint64_t WIDE_SEEDS[] = { 1u, 2u, 77u, 1234567u, 0x9E3779B97F4A7C15ull, 0xFFFFFFFFFFFFFFFFull };

class WideFloats {
	uint64_t _state;

public:
	explicit WideFloats(uint64_t p_seed) :
			_state(p_seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}

	uint32_t next() {
		_state = _state * 6364136223846793005ull + 1442695040888963407ull;
		return (uint32_t)(_state >> 32);
	}

	// Uniform in [0, p_n).
	uint32_t below(uint32_t p_n) { return (uint32_t)(((uint64_t)next() * p_n) >> 32); }

	// Uniform in [p_lo, p_hi).
	float uniform(float p_lo, float p_hi) { return p_lo + (p_hi - p_lo) * ((float)(next() >> 8) / 16777216.0f); }

	// A magnitude 2^e with e uniform in [p_min_exp, p_max_exp] and random mantissa bits; subnormal
	// below 2^-126. p_max_exp 127 reaches the largest finite float.
	float magnitude(int p_min_exp, int p_max_exp) {
		const int e = p_min_exp + (int)below((uint32_t)(p_max_exp - p_min_exp + 1));
		const float m = 1.0f + (float)(next() >> 9) / 8388608.0f; // [1, 2)
		return std::ldexp(m, e);
	}

	// A finite or non-finite float of either sign: a quarter from the special table, the rest
	// log-uniform over [2^p_min_exp, 2^p_max_exp]. With p_finite, no infinity and no NaN.
	float any(bool p_finite = false, int p_min_exp = -149, int p_max_exp = 127) {
		if (below(4) == 0) {
			return special(p_finite);
		}
		const float v = magnitude(p_min_exp, p_max_exp);
		return (next() & 1u) ? -v : v;
	}

	// As any(), but only values that are not negative (and not NaN): sizes, radii, counts.
	float non_negative(bool p_finite = false, int p_min_exp = -149, int p_max_exp = 127) {
		const float v = any(p_finite, p_min_exp, p_max_exp);
		return std::isnan(v) ? 0.0f : std::fabs(v);
	}

	float special(bool p_finite) {
		static const float table[] = {
			0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f,
			std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
			std::numeric_limits<float>::min(), -std::numeric_limits<float>::min(),
			1e-30f, -1e-30f, 1e30f, -1e30f, 3e38f, -3e38f,
			std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
			std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
			std::numeric_limits<float>::quiet_NaN()
		};
		const uint32_t count = sizeof(table) / sizeof(table[0]) - (p_finite ? 3u : 0u);
		return table[below(count)];
	}
};

// Equal bit patterns, or both NaN. Where two NaNs meet in one operation, which one comes out
// (and so its sign) depends on the operand order the compiler chose, which two copies of the
// same formula need not share; every other value must match bit for bit.
inline bool same_or_both_nan(float p_a, float p_b) {
	uint32_t a, b;
	std::memcpy(&a, &p_a, sizeof(a));
	std::memcpy(&b, &p_b, sizeof(b));
	return a == b || (std::isnan(p_a) && std::isnan(p_b));
}

} // namespace testenv
