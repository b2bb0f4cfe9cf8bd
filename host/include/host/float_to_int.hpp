#pragma once
#pragma GCC visibility push(default)
#include <cstdint>

namespace host {

// Float to integer as the engine's casts behave on x86-64, where they compile to the truncating
// conversion instructions: in range, the value truncated toward zero; NaN and anything outside
// the target's range, the most negative integer (the instruction's "indefinite" result). Written
// out so the host itself has no undefined conversion.
inline int64_t float_to_int64(double p_value) {
	if (p_value >= -9223372036854775808.0 && p_value < 9223372036854775808.0) {
		return (int64_t)p_value;
	}
	return INT64_MIN;
}

inline int32_t float_to_int32(double p_value) {
	if (p_value > -2147483649.0 && p_value < 2147483648.0) {
		return (int32_t)p_value;
	}
	return INT32_MIN;
}

} // namespace host
#pragma GCC visibility pop
