/*
 * Gives a float colour channel indexing, exact and approximate equality, channel-wise arithmetic
 * and per-channel interpolation, and treats alpha like any other channel throughout.
 */
#pragma once

#include <godot_cpp/core/math.hpp>

#pragma GCC visibility push(default)

namespace godot {

// RGBA in 32-bit floats whatever real_t is. Components are not clamped.
struct Color {
	float r = 0;
	float g = 0;
	float b = 0;
	float a = 1;

	// Any index other than 0, 1 or 2 reads a, so a bad index never leaves the struct.
	_FORCE_INLINE_ float &operator[](int p_idx) { return p_idx == 0 ? r : (p_idx == 1 ? g : (p_idx == 2 ? b : a)); }
	_FORCE_INLINE_ const float &operator[](int p_idx) const { return p_idx == 0 ? r : (p_idx == 1 ? g : (p_idx == 2 ? b : a)); }

	// Exact float comparison on all four channels, alpha included; colours that went through
	// arithmetic are better compared with is_equal_approx.
	bool operator==(const Color &p_color) const { return r == p_color.r && g == p_color.g && b == p_color.b && a == p_color.a; }
	bool operator!=(const Color &p_color) const { return !(*this == p_color); }

	Color operator+(const Color &p_color) const { return Color(r + p_color.r, g + p_color.g, b + p_color.b, a + p_color.a); }
	Color operator-(const Color &p_color) const { return Color(r - p_color.r, g - p_color.g, b - p_color.b, a - p_color.a); }
	// Channel-wise product with alpha included: (1, 0.5, 0, 1) * (0.5, 0.5, 0.5, 0.5) gives (0.5,
	// 0.25, 0, 0.5).
	Color operator*(const Color &p_color) const { return Color(r * p_color.r, g * p_color.g, b * p_color.b, a * p_color.a); }
	Color operator*(float p_scalar) const { return Color(r * p_scalar, g * p_scalar, b * p_scalar, a * p_scalar); }
	Color operator/(float p_scalar) const { return Color(r / p_scalar, g / p_scalar, b / p_scalar, a / p_scalar); }

	bool is_equal_approx(const Color &p_color) const {
		return Math::is_equal_approx(r, p_color.r) && Math::is_equal_approx(g, p_color.g) && Math::is_equal_approx(b, p_color.b) && Math::is_equal_approx(a, p_color.a);
	}

	// Every channel, alpha too, is interpolated on its own with the same weight: weight 0.5 from
	// (0, 0, 0, 1) to (1, 1, 1, 0) gives (0.5, 0.5, 0.5, 0.5).
	_FORCE_INLINE_ Color lerp(const Color &p_to, float p_weight) const {
		return Color(Math::lerp(r, p_to.r, p_weight), Math::lerp(g, p_to.g, p_weight), Math::lerp(b, p_to.b, p_weight), Math::lerp(a, p_to.a, p_weight));
	}

	// Default is opaque black.
	_FORCE_INLINE_ Color() {}
	// Alpha defaults to 1, so a colour built from three arguments is opaque.
	_FORCE_INLINE_ Color(float p_r, float p_g, float p_b, float p_a = 1.0) :
			r(p_r), g(p_g), b(p_b), a(p_a) {}
	// Same colour with another alpha.
	_FORCE_INLINE_ Color(const Color &p_c, float p_a) :
			r(p_c.r), g(p_c.g), b(p_c.b), a(p_a) {}
};

} // namespace godot

#pragma GCC visibility pop
