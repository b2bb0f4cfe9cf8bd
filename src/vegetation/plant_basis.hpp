// The engine's basis arithmetic for plants turned about the vertical, written
// once over the wide types: VegBuilder's rows at every width and the grass
// blades' rotation take it from here.
//
// Basis::set_axis_angle about +Y works out squares and pair products of the
// axis (0, 1, 0); here the products that are exact (0 * 0, 0 * 1, 1 * 1, and
// c * 1 and 1 * s, which return c and s, a quiet NaN too: the library's sine
// and cosine never return a signalling one) are folded. Every other operation
// is kept, the zero sums and products too, so signed zeros and NaNs come out
// as the engine's code gives them.

#pragma once

#include "vegetation/wide.hpp"

namespace godot {
namespace veg {

// Basis(Vector3(0, 1, 0), angle) from the angle's cosine p_c and sine p_s.
// The other entries follow: rows[1][2] = r01, rows[2][1] = r10 and
// rows[2][2] = r00, by the same operations.
template <class F>
struct RotationY {
	F r00, r01, r02;
	F r10, r11;
	F r20;
};

template <class F>
BRINDORF2_WIDE RotationY<F> rotation_about_y(F p_c, F p_s) {
	const F zero = F::splat(0.0f);
	const F one = F::splat(1.0f);
	RotationY<F> r;
	r.r00 = zero + p_c; // 0 + c * (1 - 0)
	r.r11 = one + p_c * zero; // 1 + c * (1 - 1)
	const F zt = zero * (one - p_c); // (x*y) * t, (x*z) * t and (y*z) * t
	const F zs = zero * p_s; // z * s and x * s
	r.r01 = zt - zs;
	r.r10 = zt + zs;
	r.r02 = zt + p_s; // y * s = s
	r.r20 = zt - p_s;
	return r;
}

// One plant's MultiMesh row: Transform3D(rotation_about_y(c, s) scaled by
// (scale, scale, scale), (x, y, z)) * p_part, as the engine's
// Basis::scaled and Transform3D::operator* work it out:
//   out[i * 4 + j] = (P[0][j] * B[i][0] + P[1][j] * B[i][1]) + P[2][j] * B[i][2]
//   out[i * 4 + 3] = ((B[i][0] * p.x + B[i][1] * p.y) + B[i][2] * p.z) + origin[i]
template <class F>
BRINDORF2_WIDE void plant_row(F p_x, F p_y, F p_z, F p_scale, F p_c, F p_s, const F (&p_part)[3][3], const F (&p_part_origin)[3], F (&r_out)[12]) {
	const RotationY<F> r = rotation_about_y(p_c, p_s);
	// Each row scaled by s.
	const F b[3][3] = {
		{ r.r00 * p_scale, r.r01 * p_scale, r.r02 * p_scale },
		{ r.r10 * p_scale, r.r11 * p_scale, r.r01 * p_scale },
		{ r.r20 * p_scale, r.r10 * p_scale, r.r00 * p_scale },
	};
	const F origin[3] = { p_x, p_y, p_z };
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			r_out[i * 4 + j] = (p_part[0][j] * b[i][0] + p_part[1][j] * b[i][1]) + p_part[2][j] * b[i][2];
		}
		r_out[i * 4 + 3] = ((b[i][0] * p_part_origin[0] + b[i][1] * p_part_origin[1]) + b[i][2] * p_part_origin[2]) + origin[i];
	}
}

// Basis(Vector3(0, 1, 0), yaw) * Basis(Vector3(1, 0, 0), tilt), row after
// row, from the cosine and sine of a yaw in [0, 2*pi) (p_c, p_s) and of a
// tilt in [-1/8, 1/8) (p_c2, p_s2). The engine's axis-angle and product
// formulas are worked out for these two axes: every term they add is a
// product with an exact 0 or 1, so what is left gives the same bits (zeros
// included; cos of either angle is never 0, the tilt's is positive and
// sin(yaw) is never -0), with a tenth of the operations.
inline void blade_basis(float p_c, float p_s, float p_c2, float p_s2, float *r_m) {
	// The yaw's rotation; with a finite cosine its zero terms are +0, so
	// rows[0][2] is 0 + s and rows[2][0] is 0 - s.
	const RotationY<F1> yaw = rotation_about_y(F1{ p_c }, F1{ p_s });
	const float yc = yaw.r00.v;
	const float ys = yaw.r02.v;
	const float yn = yaw.r20.v;
	const float xc = 0.0f + p_c2;
	const float xs = 0.0f + p_s2;
	const float xn = 0.0f - p_s2;
	r_m[0] = yc;
	r_m[1] = 0.0f + xs * ys;
	r_m[2] = xc * ys;
	r_m[3] = 0.0f;
	r_m[4] = xc;
	r_m[5] = xn;
	r_m[6] = yn;
	r_m[7] = 0.0f + xs * yc;
	r_m[8] = xc * yc;
}

} // namespace veg
} // namespace godot
