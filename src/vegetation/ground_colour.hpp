// The scatter's ground map and biome ring: their noises, the biome weight and
// the ground colour, written once over the wide types (the portable pixel
// loop is their width-1 instance, the vector rows in map_row.hpp the wider
// width-8 one).

#pragma once

#include <cstdint>

#include "vegetation/wide.hpp"

namespace godot {
namespace veg {

// The ring's noise: one octave of value noise at this length scale and seed.
constexpr float BIOME_NOISE_SCALE = 380.0f;
constexpr uint32_t BIOME_NOISE_SEED = 911u;
// The noise moves the ring's boundary by up to half this share of its width
// either way.
constexpr float BIOME_EDGE_NOISE = 0.7f;

// The ground's noise: 0.6 of an octave at 260 m (seed 3) and 0.4 of one at
// 60 m (seed 5).
constexpr float GROUND_COARSE_SCALE = 260.0f;
constexpr uint32_t GROUND_COARSE_SEED = 3u;
constexpr float GROUND_FINE_SCALE = 60.0f;
constexpr uint32_t GROUND_FINE_SEED = 5u;
constexpr float GROUND_COARSE_SHARE = 0.6f;
constexpr float GROUND_FINE_SHARE = 0.4f;

// The biome weight from the ring's noise n and the distance d to its centre:
// 1 inside the ring's inner radius, 0 beyond the outer one, a smoothstep
// between, with the boundary moved by the noise.
template <class F>
BRINDORF2_WIDE F biome_weight_from(F p_n, F p_d, float p_r_in, float p_r_out) {
	const float w = p_r_out - p_r_in;
	F t = ((p_n - F::splat(0.5f)) * F::splat(BIOME_EDGE_NOISE) * F::splat(w) + p_d) - F::splat(p_r_in);
	t = t / F::splat(w < 1.0f ? 1.0f : w);
	// NaN stays NaN.
	t = clamp01(t);
	return F::splat(1.0f) - (t * t) * (F::splat(3.0f) - (t + t));
}

// The ground's noise from its two octaves.
template <class F>
BRINDORF2_WIDE F ground_noise(F p_coarse, F p_fine) {
	return F::splat(GROUND_COARSE_SHARE) * p_coarse + F::splat(GROUND_FINE_SHARE) * p_fine;
}

// Ground colour from the ground noise P and the biome weight D: a sandy base
// that darkens with P, moved 60 % of the way to the biome colour by D. The
// channels as bytes in the low bits of each lane.
template <class F>
BRINDORF2_WIDE void ground_colour(F p_noise, F p_biome, IntOf<F> &r_r, IntOf<F> &r_g, IntOf<F> &r_b) {
	const F r0 = F::splat(0.78f) - F::splat(0.1f) * p_noise;
	const F g0 = F::splat(0.66f) - F::splat(0.1f) * p_noise;
	const F b0 = F::splat(0.47f) - p_noise * F::splat(0.08f);
	const F pull = F::splat(0.6f);
	r_r = unit_byte((F::splat(0.42f) - r0) * p_biome * pull + r0);
	r_g = unit_byte((F::splat(0.5f) - g0) * p_biome * pull + g0);
	r_b = unit_byte((F::splat(0.28f) - b0) * p_biome * pull + b0);
}

inline void ground_colour(float p_noise, float p_biome, uint8_t *r_rgb) {
	I1 r, g, b;
	ground_colour(F1{ p_noise }, F1{ p_biome }, r, g, b);
	r_rgb[0] = uint8_t(r.v);
	r_rgb[1] = uint8_t(g.v);
	r_rgb[2] = uint8_t(b.v);
}

// Darkening factor of a plant disc: large plants (radius 6 and more) shade more.
inline float plant_shade(float p_r) {
	return p_r >= 6.0f ? 0.55f : 0.8f;
}

// Darkens one pixel under a plant disc, truncating each channel; red and
// blue lose more than green so plants read as green shade.
inline void darken_pixel(uint8_t *r_rgb, float p_shade) {
	r_rgb[0] = uint8_t(float(r_rgb[0]) * p_shade * 0.8f);
	r_rgb[1] = uint8_t(float(r_rgb[1]) * p_shade);
	r_rgb[2] = uint8_t(float(r_rgb[2]) * p_shade * 0.7f);
}

} // namespace veg
} // namespace godot
