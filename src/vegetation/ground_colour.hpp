// Colour arithmetic of the scatter's ground map, kept apart so the exact
// byte values can be checked without drawing a whole map.

#pragma once

#include <cstdint>
#include <cstring>

namespace godot {
namespace veg {

// Clamps a colour channel to [0, 1] and stores trunc(value * 255). NaN, which
// only a NaN biome ring can produce, is stored as 0.
inline uint8_t channel_byte(float p_v) {
	// The clamps are bit masks from comparisons rather than branches or
	// selects, so a loop over many channels vectorises (NaN turns into +0 here,
	// as do -0 and negative values).
	uint32_t b;
	std::memcpy(&b, &p_v, sizeof(b));
	b &= 0u - uint32_t(p_v > 0.0f);
	float v;
	std::memcpy(&v, &b, sizeof(v));
	const uint32_t below_one = 0u - uint32_t(v < 1.0f);
	b = (b & below_one) | (0x3F800000u & ~below_one);
	std::memcpy(&v, &b, sizeof(v));
	return uint8_t(int32_t(v * 255.0f));
}

// Ground colour from the patch noise P and the biome weight D: a sandy base
// that darkens with P, moved 60 % of the way to the biome colour by D.
inline void ground_colour_channels(float p_noise, float p_biome, uint8_t &r_r, uint8_t &r_g, uint8_t &r_b) {
	const float r0 = 0.78f - 0.1f * p_noise;
	const float g0 = 0.66f - 0.1f * p_noise;
	const float b0 = 0.47f - p_noise * 0.08f;
	const float r = (0.42f - r0) * p_biome * 0.6f + r0;
	const float g = (0.5f - g0) * p_biome * 0.6f + g0;
	const float b = (0.28f - b0) * p_biome * 0.6f + b0;
	r_r = channel_byte(r);
	r_g = channel_byte(g);
	r_b = channel_byte(b);
}

inline void ground_colour(float p_noise, float p_biome, uint8_t *r_rgb) {
	ground_colour_channels(p_noise, p_biome, r_rgb[0], r_rgb[1], r_rgb[2]);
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
