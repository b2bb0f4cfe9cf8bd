// Wide floats for the vegetation kernels: one small type per instruction
// set, side by side, with the same handful of operations.
//
//   F1 (plain float, every processor)   the reference
//   F4 (__m128, SSE2, baseline x86-64)   four lanes
//   F8 (__m256, AVX2, chosen at run time) eight lanes
//
// Each has an integer partner (I1, I4, I8: 32-bit lanes, arithmetic modulo
// 2^32) and a mask partner (M1, M4, M8: one truth value per lane). A kernel
// is written once as a template over F (with IntOf<F>, MaskOf<F>) and every
// lane of every width does the same single-precision operations in the same
// order: there is no fused multiply-add here (AVX2 brings none, and the build
// keeps -ffp-contract=off), so every width gives the same bits.
//
// Operations keep the x86 meaning where it matters for NaN: max(a, b) is
// a > b ? a : b and min(a, b) is a < b ? a : b (the second operand comes back
// when either is NaN), trunc_int gives INT32_MIN for NaN and out-of-range
// values. The width-1 type spells the same rules out in plain C++.
//
// Templates that use these types are marked BRINDORF2_WIDE: always inlined,
// so the width-8 instances are compiled inside the AVX2 function that calls
// them (the F8 operations carry the AVX2 target themselves).

#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "vegetation/simd_dispatch.hpp"

#if BRINDORF2_HAVE_SSE2_PATHS
#include <emmintrin.h>
#endif
#if BRINDORF2_HAVE_AVX2_PATHS
#include <immintrin.h>
#endif

#if defined(__GNUC__) || defined(__clang__)
#define BRINDORF2_WIDE inline __attribute__((always_inline))
#else
#define BRINDORF2_WIDE inline
#endif

namespace godot {
namespace veg {

// Index of the lowest set bit of a non-zero mask (lane masks, bit sets).
inline int lowest_bit(uint64_t p_mask) {
#if defined(__GNUC__) || defined(__clang__)
	return __builtin_ctzll(p_mask);
#else
	int k = 0;
	while (!((p_mask >> k) & 1u)) {
		k++;
	}
	return k;
#endif
}

template <class F>
using IntOf = typename F::Int;
template <class F>
using MaskOf = typename F::Mask;

// ---------------------------------------------------------------------------
// Width 1: the reference.

struct M1 {
	bool v;
};

struct I1 {
	uint32_t v;
	static I1 splat(uint32_t p_v) { return { p_v }; }
	static I1 load(const uint32_t *p) { return { *p }; }
	static I1 load(const int32_t *p) { return { uint32_t(*p) }; }
};

struct F1 {
	static constexpr int WIDTH = 1;
	using Int = I1;
	using Mask = M1;
	float v;
	static F1 splat(float p_v) { return { p_v }; }
	static F1 load(const float *p) { return { *p }; }
};

inline void store(float *r, F1 p_a) { *r = p_a.v; }
inline void store(uint32_t *r, I1 p_a) { *r = p_a.v; }
inline void store(int32_t *r, I1 p_a) { *r = int32_t(p_a.v); }

inline F1 operator+(F1 a, F1 b) { return { a.v + b.v }; }
inline F1 operator-(F1 a, F1 b) { return { a.v - b.v }; }
inline F1 operator*(F1 a, F1 b) { return { a.v * b.v }; }
inline F1 operator/(F1 a, F1 b) { return { a.v / b.v }; }
inline F1 min(F1 a, F1 b) { return { a.v < b.v ? a.v : b.v }; }
inline F1 max(F1 a, F1 b) { return { a.v > b.v ? a.v : b.v }; }
inline F1 sqrt(F1 a) { return { std::sqrt(a.v) }; }
inline F1 abs(F1 a) { return { std::fabs(a.v) }; }
inline F1 floor(F1 a) { return { std::floor(a.v) }; }

inline M1 cmp_lt(F1 a, F1 b) { return { a.v < b.v }; }
inline M1 cmp_gt(F1 a, F1 b) { return { a.v > b.v }; }
inline M1 cmp_le(F1 a, F1 b) { return { a.v <= b.v }; }
inline M1 cmp_ge(F1 a, F1 b) { return { a.v >= b.v }; }
// !(a > b) and !(a >= b): true where either is NaN.
inline M1 cmp_not_gt(F1 a, F1 b) { return { !(a.v > b.v) }; }
inline M1 cmp_not_ge(F1 a, F1 b) { return { !(a.v >= b.v) }; }

inline M1 operator&(M1 a, M1 b) { return { bool(a.v & b.v) }; }
inline M1 operator|(M1 a, M1 b) { return { bool(a.v | b.v) }; }
// a and not b.
inline M1 and_not(M1 a, M1 b) { return { bool(a.v & !b.v) }; }
inline int mask_bits(M1 a) { return int(a.v); }
inline F1 select(M1 m, F1 p_true, F1 p_false) { return { m.v ? p_true.v : p_false.v }; }
// The same choice by bit masks from the truth value, as the vector widths
// make it: a loop of width 1 over many values then vectorises (a plain
// choice is faster where the loop does not).
inline F1 select_bits(M1 m, F1 p_true, F1 p_false) {
	uint32_t t, f;
	std::memcpy(&t, &p_true.v, sizeof(t));
	std::memcpy(&f, &p_false.v, sizeof(f));
	const uint32_t mask = 0u - uint32_t(m.v);
	const uint32_t r = (t & mask) | (f & ~mask);
	F1 out;
	std::memcpy(&out.v, &r, sizeof(r));
	return out;
}
// p_a where the mask is set, +0 elsewhere: by a bit mask from the truth
// value, as the vector widths do, so loops of width 1 vectorise.
inline F1 keep(F1 p_a, M1 m) {
	uint32_t b;
	std::memcpy(&b, &p_a.v, sizeof(b));
	b &= 0u - uint32_t(m.v);
	F1 out;
	std::memcpy(&out.v, &b, sizeof(b));
	return out;
}

inline I1 operator+(I1 a, I1 b) { return { a.v + b.v }; }
inline I1 operator-(I1 a, I1 b) { return { a.v - b.v }; }
inline I1 operator*(I1 a, I1 b) { return { a.v * b.v }; }
inline I1 operator^(I1 a, I1 b) { return { a.v ^ b.v }; }
inline I1 operator&(I1 a, I1 b) { return { a.v & b.v }; }
inline I1 shift_right(I1 a, int p_bits) { return { a.v >> p_bits }; }
// -1 where the mask is set, else 0.
inline I1 mask_int(M1 m) { return { 0u - uint32_t(m.v) }; }
// Unsigned a <= b.
inline M1 cmp_le_unsigned(I1 a, I1 b) { return { a.v <= b.v }; }
// The lanes as signed integers, converted to float (rounded to nearest).
inline F1 to_float(I1 a) { return { float(int32_t(a.v)) }; }
// Truncation toward zero; NaN and values outside [-2^31, 2^31) give INT32_MIN.
inline I1 trunc_int(F1 a) {
#if BRINDORF2_HAVE_SSE2_PATHS
	// The instruction's own rule, without a range test.
	return { uint32_t(_mm_cvttss_si32(_mm_set_ss(a.v))) };
#else
	const bool in_range = (a.v >= -2147483648.0f) & (a.v < 2147483648.0f);
	const int32_t i = int32_t(in_range ? a.v : 0.0f);
	return { in_range ? uint32_t(i) : uint32_t(INT32_MIN) };
#endif
}
// Truncation of values known to lie inside the 32-bit range.
inline I1 trunc_int_in_range(F1 a) { return { uint32_t(int32_t(a.v)) }; }
// Masked load: p_base[offset] where the mask is set, else 0.
inline F1 gather(const float *p_base, I1 p_offset, M1 p_take) {
	return { p_take.v ? p_base[int32_t(p_offset.v)] : 0.0f };
}

// ---------------------------------------------------------------------------
// Width 4: SSE2.

#if BRINDORF2_HAVE_SSE2_PATHS

struct M4 {
	__m128 v;
};

struct I4 {
	__m128i v;
	static I4 splat(uint32_t p_v) { return { _mm_set1_epi32(int32_t(p_v)) }; }
	static I4 load(const uint32_t *p) { return { _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)) }; }
	static I4 load(const int32_t *p) { return { _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)) }; }
};

struct F4 {
	static constexpr int WIDTH = 4;
	using Int = I4;
	using Mask = M4;
	__m128 v;
	static F4 splat(float p_v) { return { _mm_set1_ps(p_v) }; }
	static F4 load(const float *p) { return { _mm_loadu_ps(p) }; }
};

inline void store(float *r, F4 p_a) { _mm_storeu_ps(r, p_a.v); }
inline void store(uint32_t *r, I4 p_a) { _mm_storeu_si128(reinterpret_cast<__m128i *>(r), p_a.v); }
inline void store(int32_t *r, I4 p_a) { _mm_storeu_si128(reinterpret_cast<__m128i *>(r), p_a.v); }

inline F4 operator+(F4 a, F4 b) { return { _mm_add_ps(a.v, b.v) }; }
inline F4 operator-(F4 a, F4 b) { return { _mm_sub_ps(a.v, b.v) }; }
inline F4 operator*(F4 a, F4 b) { return { _mm_mul_ps(a.v, b.v) }; }
inline F4 operator/(F4 a, F4 b) { return { _mm_div_ps(a.v, b.v) }; }
inline F4 min(F4 a, F4 b) { return { _mm_min_ps(a.v, b.v) }; }
inline F4 max(F4 a, F4 b) { return { _mm_max_ps(a.v, b.v) }; }
inline F4 sqrt(F4 a) { return { _mm_sqrt_ps(a.v) }; }
inline F4 abs(F4 a) { return { _mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))) }; }

inline M4 cmp_lt(F4 a, F4 b) { return { _mm_cmplt_ps(a.v, b.v) }; }
inline M4 cmp_gt(F4 a, F4 b) { return { _mm_cmpgt_ps(a.v, b.v) }; }
inline M4 cmp_le(F4 a, F4 b) { return { _mm_cmple_ps(a.v, b.v) }; }
inline M4 cmp_ge(F4 a, F4 b) { return { _mm_cmpge_ps(a.v, b.v) }; }
inline M4 cmp_not_gt(F4 a, F4 b) { return { _mm_cmpngt_ps(a.v, b.v) }; }
inline M4 cmp_not_ge(F4 a, F4 b) { return { _mm_cmpnge_ps(a.v, b.v) }; }

inline M4 operator&(M4 a, M4 b) { return { _mm_and_ps(a.v, b.v) }; }
inline M4 operator|(M4 a, M4 b) { return { _mm_or_ps(a.v, b.v) }; }
inline M4 and_not(M4 a, M4 b) { return { _mm_andnot_ps(b.v, a.v) }; }
inline int mask_bits(M4 a) { return _mm_movemask_ps(a.v); }
// SSE2 has no blend: (m & t) | (~m & f).
inline F4 select(M4 m, F4 p_true, F4 p_false) { return { _mm_or_ps(_mm_and_ps(m.v, p_true.v), _mm_andnot_ps(m.v, p_false.v)) }; }
inline F4 select_bits(M4 m, F4 p_true, F4 p_false) { return select(m, p_true, p_false); }
inline F4 keep(F4 p_a, M4 m) { return { _mm_and_ps(p_a.v, m.v) }; }

inline I4 operator+(I4 a, I4 b) { return { _mm_add_epi32(a.v, b.v) }; }
inline I4 operator-(I4 a, I4 b) { return { _mm_sub_epi32(a.v, b.v) }; }
// The low 32 bits of each lane's product: SSE2 multiplies only the even
// lanes into 64 bits, so the odd ones are shifted down and done apart.
inline I4 operator*(I4 a, I4 b) {
	const __m128i even = _mm_mul_epu32(a.v, b.v);
	const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a.v, 32), _mm_srli_epi64(b.v, 32));
	return { _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)), _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0))) };
}
inline I4 operator^(I4 a, I4 b) { return { _mm_xor_si128(a.v, b.v) }; }
inline I4 operator&(I4 a, I4 b) { return { _mm_and_si128(a.v, b.v) }; }
inline I4 shift_right(I4 a, int p_bits) { return { _mm_srli_epi32(a.v, p_bits) }; }
inline I4 mask_int(M4 m) { return { _mm_castps_si128(m.v) }; }
// Unsigned compare as a signed one with the top bits flipped.
inline M4 cmp_le_unsigned(I4 a, I4 b) {
	const __m128i flip = _mm_set1_epi32(INT32_MIN);
	return { _mm_castsi128_ps(_mm_xor_si128(_mm_cmpgt_epi32(_mm_xor_si128(a.v, flip), _mm_xor_si128(b.v, flip)), _mm_set1_epi32(-1))) };
}
inline F4 to_float(I4 a) { return { _mm_cvtepi32_ps(a.v) }; }
inline I4 trunc_int(F4 a) { return { _mm_cvttps_epi32(a.v) }; }
inline I4 trunc_int_in_range(F4 a) { return { _mm_cvttps_epi32(a.v) }; }
// No rounding instruction before SSE4.1: truncate, step down where that went
// up, keep the sign of a zero; magnitudes of 2^23 and more (and NaN, inf) are
// integral already.
inline F4 floor(F4 a) {
	const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN));
	const __m128 small = _mm_cmplt_ps(_mm_andnot_ps(sign, a.v), _mm_set1_ps(8388608.0f));
	__m128i i = _mm_cvttps_epi32(a.v);
	i = _mm_add_epi32(i, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(i), a.v)));
	const __m128 f = _mm_or_ps(_mm_cvtepi32_ps(i), _mm_and_ps(a.v, sign));
	return { _mm_or_ps(_mm_and_ps(small, f), _mm_andnot_ps(small, a.v)) };
}
inline F4 gather(const float *p_base, I4 p_offset, M4 p_take) {
	alignas(16) int32_t offset[4];
	alignas(16) int32_t take[4];
	_mm_store_si128(reinterpret_cast<__m128i *>(offset), p_offset.v);
	_mm_store_si128(reinterpret_cast<__m128i *>(take), _mm_castps_si128(p_take.v));
	return { _mm_setr_ps(take[0] ? p_base[offset[0]] : 0.0f, take[1] ? p_base[offset[1]] : 0.0f,
			take[2] ? p_base[offset[2]] : 0.0f, take[3] ? p_base[offset[3]] : 0.0f) };
}

#endif // BRINDORF2_HAVE_SSE2_PATHS

// ---------------------------------------------------------------------------
// Width 8: AVX2, only inside functions marked BRINDORF2_TARGET_AVX2.

#if BRINDORF2_HAVE_AVX2_PATHS

#define BRINDORF2_W8 BRINDORF2_TARGET_AVX2 inline

struct M8 {
	__m256 v;
};

struct I8 {
	__m256i v;
	BRINDORF2_W8 static I8 splat(uint32_t p_v) { return { _mm256_set1_epi32(int32_t(p_v)) }; }
	BRINDORF2_W8 static I8 load(const uint32_t *p) { return { _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)) }; }
	BRINDORF2_W8 static I8 load(const int32_t *p) { return { _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)) }; }
};

struct F8 {
	static constexpr int WIDTH = 8;
	using Int = I8;
	using Mask = M8;
	__m256 v;
	BRINDORF2_W8 static F8 splat(float p_v) { return { _mm256_set1_ps(p_v) }; }
	BRINDORF2_W8 static F8 load(const float *p) { return { _mm256_loadu_ps(p) }; }
};

BRINDORF2_W8 void store(float *r, F8 p_a) { _mm256_storeu_ps(r, p_a.v); }
BRINDORF2_W8 void store(uint32_t *r, I8 p_a) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(r), p_a.v); }
BRINDORF2_W8 void store(int32_t *r, I8 p_a) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(r), p_a.v); }

BRINDORF2_W8 F8 operator+(F8 a, F8 b) { return { _mm256_add_ps(a.v, b.v) }; }
BRINDORF2_W8 F8 operator-(F8 a, F8 b) { return { _mm256_sub_ps(a.v, b.v) }; }
BRINDORF2_W8 F8 operator*(F8 a, F8 b) { return { _mm256_mul_ps(a.v, b.v) }; }
BRINDORF2_W8 F8 operator/(F8 a, F8 b) { return { _mm256_div_ps(a.v, b.v) }; }
BRINDORF2_W8 F8 min(F8 a, F8 b) { return { _mm256_min_ps(a.v, b.v) }; }
BRINDORF2_W8 F8 max(F8 a, F8 b) { return { _mm256_max_ps(a.v, b.v) }; }
BRINDORF2_W8 F8 sqrt(F8 a) { return { _mm256_sqrt_ps(a.v) }; }
BRINDORF2_W8 F8 abs(F8 a) { return { _mm256_and_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF))) }; }
BRINDORF2_W8 F8 floor(F8 a) { return { _mm256_round_ps(a.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC) }; }

BRINDORF2_W8 M8 cmp_lt(F8 a, F8 b) { return { _mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ) }; }
BRINDORF2_W8 M8 cmp_gt(F8 a, F8 b) { return { _mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ) }; }
BRINDORF2_W8 M8 cmp_le(F8 a, F8 b) { return { _mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ) }; }
BRINDORF2_W8 M8 cmp_ge(F8 a, F8 b) { return { _mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ) }; }
BRINDORF2_W8 M8 cmp_not_gt(F8 a, F8 b) { return { _mm256_cmp_ps(a.v, b.v, _CMP_NGT_UQ) }; }
BRINDORF2_W8 M8 cmp_not_ge(F8 a, F8 b) { return { _mm256_cmp_ps(a.v, b.v, _CMP_NGE_UQ) }; }

BRINDORF2_W8 M8 operator&(M8 a, M8 b) { return { _mm256_and_ps(a.v, b.v) }; }
BRINDORF2_W8 M8 operator|(M8 a, M8 b) { return { _mm256_or_ps(a.v, b.v) }; }
BRINDORF2_W8 M8 and_not(M8 a, M8 b) { return { _mm256_andnot_ps(b.v, a.v) }; }
BRINDORF2_W8 int mask_bits(M8 a) { return _mm256_movemask_ps(a.v); }
BRINDORF2_W8 F8 select(M8 m, F8 p_true, F8 p_false) { return { _mm256_blendv_ps(p_false.v, p_true.v, m.v) }; }
BRINDORF2_W8 F8 select_bits(M8 m, F8 p_true, F8 p_false) { return select(m, p_true, p_false); }
BRINDORF2_W8 F8 keep(F8 p_a, M8 m) { return { _mm256_and_ps(p_a.v, m.v) }; }

BRINDORF2_W8 I8 operator+(I8 a, I8 b) { return { _mm256_add_epi32(a.v, b.v) }; }
BRINDORF2_W8 I8 operator-(I8 a, I8 b) { return { _mm256_sub_epi32(a.v, b.v) }; }
BRINDORF2_W8 I8 operator*(I8 a, I8 b) { return { _mm256_mullo_epi32(a.v, b.v) }; }
BRINDORF2_W8 I8 operator^(I8 a, I8 b) { return { _mm256_xor_si256(a.v, b.v) }; }
BRINDORF2_W8 I8 operator&(I8 a, I8 b) { return { _mm256_and_si256(a.v, b.v) }; }
BRINDORF2_W8 I8 shift_right(I8 a, int p_bits) { return { _mm256_srli_epi32(a.v, p_bits) }; }
BRINDORF2_W8 I8 mask_int(M8 m) { return { _mm256_castps_si256(m.v) }; }
// min(a, b) == a, unsigned.
BRINDORF2_W8 M8 cmp_le_unsigned(I8 a, I8 b) { return { _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_min_epu32(a.v, b.v), a.v)) }; }
BRINDORF2_W8 F8 to_float(I8 a) { return { _mm256_cvtepi32_ps(a.v) }; }
BRINDORF2_W8 I8 trunc_int(F8 a) { return { _mm256_cvttps_epi32(a.v) }; }
BRINDORF2_W8 I8 trunc_int_in_range(F8 a) { return { _mm256_cvttps_epi32(a.v) }; }
BRINDORF2_W8 F8 gather(const float *p_base, I8 p_offset, M8 p_take) {
	return { _mm256_mask_i32gather_ps(_mm256_setzero_ps(), p_base, p_offset.v, p_take.v, 4) };
}

#undef BRINDORF2_W8

#endif // BRINDORF2_HAVE_AVX2_PATHS

// ---------------------------------------------------------------------------
// Shorthands every width shares.

// Clamped to [0, 1] as max(0, t) then min(1, t): NaN stays NaN.
template <class F>
BRINDORF2_WIDE F clamp01(F p_t) {
	return min(F::splat(1.0f), max(F::splat(0.0f), p_t));
}

// A value in [0, 1] as a byte, trunc(value * 255), after clamping: NaN, -0
// and negative values give 0, values above 1 give 255.
template <class F>
BRINDORF2_WIDE IntOf<F> unit_byte(F p_v) {
	// NaN, -0 and below 0 become +0, then above 1 becomes 1; by masks, so the
	// loops over many values vectorise.
	const F one = F::splat(1.0f);
	const F positive = keep(p_v, cmp_gt(p_v, F::splat(0.0f)));
	return trunc_int_in_range(select_bits(cmp_lt(positive, one), positive, one) * F::splat(255.0f));
}

inline uint8_t unit_byte(float p_v) {
	return uint8_t(unit_byte(F1{ p_v }).v);
}

} // namespace veg
} // namespace godot
