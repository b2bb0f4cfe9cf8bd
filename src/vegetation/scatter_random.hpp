// Seeded randomness shared by the vegetation classes: an integer hash of a
// lattice point, value noise built on it, and a 64-bit linear congruential
// stream. All of it is a pure function of its inputs, so the same seed gives
// the same vegetation on every run.
//
// Every float operation is single precision and written in the order it must
// be evaluated; the project builds with -ffp-contract=off so no multiply-add
// is fused. Placement compares these values with random draws, so one unit in
// the last place changes which plants are accepted: do not rearrange them.

#pragma once

#include <cmath>
#include <cstdint>

#include <godot_cpp/core/math_defs.hpp>

#include "vegetation/wide.hpp"

namespace godot {
namespace veg {

// Multipliers of the lattice hash's first, linear step.
constexpr uint32_t HASH_MUL_X = 374761393u; // 0x165667B1
constexpr uint32_t HASH_MUL_Z = 668265263u; // 0x27D4EB2F
constexpr uint32_t HASH_MUL_SEED = 2246822519u; // 0x85EBCA77

// Multiplier of the lattice hash's mixing step.
constexpr uint32_t HASH_MIX = 1274126177u; // 0x4BF1D9A1

// Mixing steps of the lattice hash, from the linear sum to [0, 1).
template <class F>
BRINDORF2_WIDE F hash_finish(IntOf<F> p_h) {
	using I = IntOf<F>;
	p_h = p_h ^ shift_right(p_h, 13);
	p_h = p_h * I::splat(HASH_MIX);
	p_h = p_h ^ shift_right(p_h, 16);
	// The low 24 bits convert to float exactly; the scale is a power of two.
	return to_float(p_h & I::splat(0xFFFFFFu)) * F::splat(1.0f / 16777216.0f);
}

inline float hash_finish(uint32_t p_h) {
	return hash_finish<F1>(I1{ p_h }).v;
}

// Integer hash of a lattice point, in [0, 1) with 24 significant bits.
// Arithmetic is modulo 2^32; signed arguments enter by their bit pattern.
// The first step is linear, so neighbours can be formed by adding the
// multipliers to the sum (value_noise_blend does).
inline float hash2i(int32_t p_ix, int32_t p_iz, uint32_t p_seed) {
	return hash_finish(uint32_t(p_ix) * HASH_MUL_X + uint32_t(p_iz) * HASH_MUL_Z + p_seed * HASH_MUL_SEED);
}

// Magnitudes from here on are integers already (and so are infinities).
constexpr float FLOAT_INTEGRAL = 8388608.0f; // 2^23

// Exact floor of a float. Magnitudes of 2^23 and more are integers already
// and come back unchanged, as do infinities and NaN. Written out because a
// plain floorf may be a library call on the baseline x86-64 target.
inline float lattice_floor(float p_v) {
	if (!(std::fabs(p_v) < FLOAT_INTEGRAL)) {
		return p_v;
	}
	// Truncate, then step down when that went up. The comparison feeds an
	// integer subtraction so no branch is taken on it: for noise samples it
	// is a coin toss that a branch predictor cannot learn.
	int32_t i = int32_t(p_v); // Exact: |p_v| < 2^23.
	i -= int32_t(float(i) > p_v);
	// A zero result takes the argument's sign, as floor does (floor(-0) is -0).
	return std::copysign(float(i), p_v);
}

// Exact ceiling, with the same rules as lattice_floor.
inline float lattice_ceil(float p_v) {
	return -lattice_floor(-p_v);
}

// Integral float to a signed 32-bit index. Values outside [-2^31, 2^31)
// and NaN map to INT32_MIN (and never to undefined behaviour).
inline int32_t lattice_index(float p_integral) {
	return int32_t(trunc_int(F1{ p_integral }).v);
}

// One axis of a value-noise lookup: the lattice index of the cell and the
// smoothstep weight of the fraction inside it. Callers that sample a grid of
// points prepare each row and column once; the blend is the same either way.
template <class F>
struct Axis {
	IntOf<F> index;
	F weight;
};

// The lanes whose magnitude is below 2^23 (NaN is not): there noise_axis
// truncates and steps down.
template <class F>
BRINDORF2_WIDE MaskOf<F> noise_small(F p_v) {
	return cmp_lt(abs(p_v), F::splat(FLOAT_INTEGRAL));
}

template <class F>
BRINDORF2_WIDE Axis<F> noise_axis(F p_v) {
	const MaskOf<F> small = noise_small(p_v);
	// Truncation: exact for small magnitudes; an integer already (or
	// infinite, or NaN, which give INT32_MIN as lattice_index does) otherwise.
	IntOf<F> i = trunc_int(p_v);
	// Step down where truncation went up, for small magnitudes only.
	i = i + mask_int(cmp_gt(to_float(i), p_v) & small);
	// Large magnitudes have fraction 0 (or NaN). The sign of a zero floor does
	// not reach the weight: (-0)^2 and 0^2 agree.
	const F f = select(small, p_v - to_float(i), p_v - p_v);
	return { i, (F::splat(3.0f) - (f + f)) * (f * f) };
}

// The scalar axis, as the callers that prepare rows and columns keep it.
struct NoiseAxis {
	int32_t index = 0;
	float weight = 0.0f;
};

inline NoiseAxis noise_axis(float p_v) {
	const Axis<F1> a = noise_axis(F1{ p_v });
	NoiseAxis r;
	r.index = int32_t(a.index.v);
	r.weight = a.weight.v;
	return r;
}

// The smoothstep blend of four corner values: along x first, then along z.
template <class F>
BRINDORF2_WIDE F blend_corners(F p_h00, F p_h10, F p_h01, F p_h11, F p_wx, F p_wz) {
	const F a = (p_h10 - p_h00) * p_wx + p_h00;
	const F b = (p_h11 - p_h01) * p_wx + p_h01;
	return (b - a) * p_wz + a;
}

inline float blend_corners(float p_h00, float p_h10, float p_h01, float p_h11, float p_wx, float p_wz) {
	return blend_corners(F1{ p_h00 }, F1{ p_h10 }, F1{ p_h01 }, F1{ p_h11 }, F1{ p_wx }, F1{ p_wz }).v;
}

// Blends hash2i at the four corners of the cell (x index, z index).
template <class F>
BRINDORF2_WIDE F value_noise_blend(const Axis<F> &p_x, const Axis<F> &p_z, uint32_t p_seed) {
	using I = IntOf<F>;
	// Corner (ix + 1, iz) is the sum plus the x multiplier, and so on; the
	// indices wrap modulo 2^32 like the hash itself.
	const I mul_x = I::splat(HASH_MUL_X);
	const I mul_z = I::splat(HASH_MUL_Z);
	const I s00 = p_x.index * mul_x + p_z.index * mul_z + I::splat(p_seed * HASH_MUL_SEED);
	return blend_corners(hash_finish<F>(s00), hash_finish<F>(s00 + mul_x), hash_finish<F>(s00 + mul_z),
			hash_finish<F>(s00 + mul_x + mul_z), p_x.weight, p_z.weight);
}

inline float value_noise_blend(const NoiseAxis &p_x, const NoiseAxis &p_z, uint32_t p_seed) {
	const Axis<F1> x = { I1{ uint32_t(p_x.index) }, F1{ p_x.weight } };
	const Axis<F1> z = { I1{ uint32_t(p_z.index) }, F1{ p_z.weight } };
	return value_noise_blend(x, z, p_seed).v;
}

// Two-dimensional value noise: a smoothstep blend of hash2i at the four
// corners of the unit lattice cell that holds (x, z). x always feeds the
// first lattice index and z the second. Result in [0, 1) for finite input.
inline float value_noise(float p_x, float p_z, uint32_t p_seed) {
	return value_noise_blend(noise_axis(p_x), noise_axis(p_z), p_seed);
}

// The scatter's noise: 0.7 of a coarse octave plus 0.3 of a fine one at 3.1
// times its frequency, whose seed is 17 further on.
constexpr float SCATTER_COARSE_SHARE = 0.7f;
constexpr float SCATTER_FINE_SHARE = 0.3f;
constexpr float SCATTER_FINE_FREQUENCY = 3.1f;
constexpr uint32_t SCATTER_FINE_SEED_OFFSET = 17u;

// Two octaves of value noise at a length scale: the clump and patch noise
// of the scatter. A scale of 0 gives NaN (0/0 or x/0 feeds the lattice).
inline float scatter_noise(float p_x, float p_z, float p_scale, int32_t p_seed) {
	const float xs = p_x / p_scale;
	const float zs = p_z / p_scale;
	const float p = value_noise(xs, zs, uint32_t(p_seed));
	const float q = value_noise(xs * SCATTER_FINE_FREQUENCY, zs * SCATTER_FINE_FREQUENCY, uint32_t(p_seed) + SCATTER_FINE_SEED_OFFSET);
	return q * SCATTER_FINE_SHARE + SCATTER_COARSE_SHARE * p;
}

// 2*pi rounded to float, 0x40C90FDB.
constexpr float TAU_F = float(Math::TAU);

// 64-bit linear congruential stream (the multiplier and increment of
// Knuth's MMIX generator). Each draw advances the state by exactly one step.
class ScatterRng {
	uint64_t state = 0;

	void step() {
		state = state * 6364136223846793005ull + 1442695040888963407ull;
	}

public:
	// Multipliers and addends of the two placement streams.
	static constexpr uint64_t PLACE_MUL = 977;
	static constexpr uint64_t PLACE_ADD = 13;
	static constexpr uint64_t AROUND_MUL = 7919;
	static constexpr uint64_t AROUND_ADD = 3;

	ScatterRng() = default;
	ScatterRng(int32_t p_seed, uint64_t p_mul, uint64_t p_add) {
		seed(p_seed, p_mul, p_add);
	}

	// The seed is sign-extended; one step is taken and thrown away so the
	// first draw does not sit next to the raw seed.
	void seed(int32_t p_seed, uint64_t p_mul, uint64_t p_add) {
		state = uint64_t(int64_t(p_seed)) * p_mul + p_add;
		step();
	}

	uint64_t get_state() const { return state; }

	// Top 24 bits of the new state, scaled exactly into [0, 1).
	float draw() {
		step();
		return float(uint32_t(state >> 40)) * (1.0f / 16777216.0f);
	}

	float draw_range(float p_lo, float p_hi) {
		const float u = draw();
		return u * (p_hi - p_lo) + p_lo;
	}

	// An angle in [0, 2*pi).
	float draw_angle() {
		const float u = draw();
		return u * TAU_F + 0.0f;
	}
};

} // namespace veg
} // namespace godot
