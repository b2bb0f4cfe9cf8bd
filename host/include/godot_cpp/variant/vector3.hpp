/*
 * Holds a 3D point or direction as three real_t components and supplies the vector algebra built
 * on them: arithmetic per component, dot and cross products, normalisation, projection, angles,
 * sliding and reflection against a normal, rounding and snapping. Most derived operations compose
 * a few primitives, for example direction_to normalises a difference and angle_to feeds cross and
 * dot into atan2, so their rounding follows from those primitives. Conversion to Vector3i
 * truncates each component through host::float_to_int32, Vector3i's conversion back is defined
 * here, and rotation and outer products go through Basis.
 */
#pragma once

#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/vector3i.hpp>
#include <host/float_to_int.hpp>

#pragma GCC visibility push(default)

namespace godot {

struct Basis;

// Every operation below is a sequence of single-precision operations evaluated left to right
// exactly as written; results are reproducible bit for bit (build with -ffp-contract=off).
struct Vector3 {
	static const int AXIS_COUNT = 3;

	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
	};

	// Components default to 0, so a default-constructed vector is the zero vector.
	real_t x = 0;
	real_t y = 0;
	real_t z = 0;

	// Any index other than 0 or 1 reads z, so a bad index never leaves the struct.
	_FORCE_INLINE_ real_t &operator[](int p_axis) { return p_axis == 0 ? x : (p_axis == 1 ? y : z); }
	_FORCE_INLINE_ const real_t &operator[](int p_axis) const { return p_axis == 0 ? x : (p_axis == 1 ? y : z); }

	// With ties the later axis wins for the minimum: (1, 1, 0) gives AXIS_Z, (0, 0, 1) gives
	// AXIS_Y, and three equal components give AXIS_Z.
	_FORCE_INLINE_ Vector3::Axis min_axis_index() const {
		return x < y ? (x < z ? AXIS_X : AXIS_Z) : (y < z ? AXIS_Y : AXIS_Z);
	}
	// For the maximum, equal x and y fall to the x branch: (2, 2, 0) gives AXIS_X, and three equal
	// components also give AXIS_X.
	_FORCE_INLINE_ Vector3::Axis max_axis_index() const {
		return x < y ? (y < z ? AXIS_Z : AXIS_Y) : (x < z ? AXIS_Z : AXIS_X);
	}

	Vector3 min(const Vector3 &p_v) const { return Vector3(MIN(x, p_v.x), MIN(y, p_v.y), MIN(z, p_v.z)); }
	Vector3 max(const Vector3 &p_v) const { return Vector3(MAX(x, p_v.x), MAX(y, p_v.y), MAX(z, p_v.z)); }

	// (x*x + y*y) + z*z, each square rounded first.
	_FORCE_INLINE_ real_t length_squared() const { return x * x + y * y + z * z; }
	_FORCE_INLINE_ real_t length() const { return Math::sqrt(length_squared()); }

	// A zero vector becomes +0 in every component; any other vector is divided by its length
	// component by component (no reciprocal), so a non-finite vector yields NaN or zeros.
	_FORCE_INLINE_ void normalize() {
		const real_t lengthsq = length_squared();
		if (lengthsq == 0) {
			x = 0;
			y = 0;
			z = 0;
			return;
		}
		const real_t l = Math::sqrt(lengthsq);
		x /= l;
		y /= l;
		z /= l;
	}
	_FORCE_INLINE_ Vector3 normalized() const {
		Vector3 v = *this;
		v.normalize();
		return v;
	}
	_FORCE_INLINE_ bool is_normalized() const {
		// Tests the squared length against 1 within UNIT_EPSILON, which avoids a square root.
		return Math::is_equal_approx(length_squared(), (real_t)1, (real_t)UNIT_EPSILON);
	}
	// A zero component gives an infinity, following IEEE float division.
	_FORCE_INLINE_ Vector3 inverse() const { return Vector3(1 / x, 1 / y, 1 / z); }

	// Only shrinks: for (3, 4, 0), l is 5, so with p_len 1 the vector is divided by 5 and then
	// multiplied by 1, giving (0.6, 0.8, 0). A zero vector, a NaN length or a vector no longer
	// than p_len comes back unchanged, because the test fails.
	Vector3 limit_length(real_t p_len = 1.0) const {
		const real_t l = length();
		Vector3 v = *this;
		if (l > 0 && p_len < l) {
			v /= l;
			v *= p_len;
		}
		return v;
	}

	_FORCE_INLINE_ void zero() {
		x = 0;
		y = 0;
		z = 0;
	}

	void snap(const Vector3 &p_step) {
		x = Math::snapped(x, p_step.x);
		y = Math::snapped(y, p_step.y);
		z = Math::snapped(z, p_step.z);
	}
	Vector3 snapped(const Vector3 &p_step) const {
		Vector3 v = *this;
		v.snap(p_step);
		return v;
	}

	// Basis(p_axis, p_angle).xform(*this); defined in basis.hpp.
	void rotate(const Vector3 &p_axis, real_t p_angle);
	Vector3 rotated(const Vector3 &p_axis, real_t p_angle) const;

	_FORCE_INLINE_ Vector3 lerp(const Vector3 &p_to, real_t p_weight) const {
		return Vector3(Math::lerp(x, p_to.x, p_weight), Math::lerp(y, p_to.y, p_weight), Math::lerp(z, p_to.z, p_weight));
	}

	// Right-handed: (1, 0, 0) cross (0, 1, 0) gives (0, 0, 1), and swapping the operands negates
	// the result.
	_FORCE_INLINE_ Vector3 cross(const Vector3 &p_with) const {
		return Vector3(
				(y * p_with.z) - (z * p_with.y),
				(z * p_with.x) - (x * p_with.z),
				(x * p_with.y) - (y * p_with.x));
	}
	// (x*b.x + y*b.y) + z*b.z.
	_FORCE_INLINE_ real_t dot(const Vector3 &p_with) const { return x * p_with.x + y * p_with.y + z * p_with.z; }
	Basis outer(const Vector3 &p_with) const;

	_FORCE_INLINE_ Vector3 abs() const { return Vector3(Math::abs(x), Math::abs(y), Math::abs(z)); }
	_FORCE_INLINE_ Vector3 floor() const { return Vector3(Math::floor(x), Math::floor(y), Math::floor(z)); }
	_FORCE_INLINE_ Vector3 ceil() const { return Vector3(Math::ceil(x), Math::ceil(y), Math::ceil(z)); }
	_FORCE_INLINE_ Vector3 round() const { return Vector3(Math::round(x), Math::round(y), Math::round(z)); }
	_FORCE_INLINE_ Vector3 sign() const { return Vector3(SIGN(x), SIGN(y), SIGN(z)); }
	Vector3 clamp(const Vector3 &p_min, const Vector3 &p_max) const {
		return Vector3(CLAMP(x, p_min.x, p_max.x), CLAMP(y, p_min.y, p_max.y), CLAMP(z, p_min.z, p_max.z));
	}
	_FORCE_INLINE_ Vector3 posmod(real_t p_mod) const {
		return Vector3(Math::fposmod(x, p_mod), Math::fposmod(y, p_mod), Math::fposmod(z, p_mod));
	}

	_FORCE_INLINE_ real_t distance_to(const Vector3 &p_to) const { return (p_to - *this).length(); }
	_FORCE_INLINE_ real_t distance_squared_to(const Vector3 &p_to) const { return (p_to - *this).length_squared(); }
	// Builds the difference directly and normalises it, so equal points give the zero vector
	// through normalize's zero case.
	_FORCE_INLINE_ Vector3 direction_to(const Vector3 &p_to) const {
		Vector3 ret(p_to.x - x, p_to.y - y, p_to.z - z);
		ret.normalize();
		return ret;
	}
	// Scales p_to by dot / |p_to|^2, so p_to must be nonzero: (2, 3, 0) projected onto (1, 0, 0)
	// gives (2, 0, 0).
	_FORCE_INLINE_ Vector3 project(const Vector3 &p_to) const { return p_to * (dot(p_to) / p_to.length_squared()); }
	// atan2 of the cross length and the dot gives an angle in [0, pi] without normalising either
	// vector: (1, 0, 0) to (0, 1, 0) has cross length 1 and dot 0, so pi/2.
	_FORCE_INLINE_ real_t angle_to(const Vector3 &p_to) const { return Math::atan2(cross(p_to).length(), dot(p_to)); }
	// The sign depends on whether the cross product points along p_axis: for the same pair with
	// p_axis (0, 0, -1), the cross (0, 0, 1) dots to -1, so the result is -pi/2.
	_FORCE_INLINE_ real_t signed_angle_to(const Vector3 &p_to, const Vector3 &p_axis) const {
		const Vector3 cross_to = cross(p_to);
		const real_t unsigned_angle = Math::atan2(cross_to.length(), dot(p_to));
		return cross_to.dot(p_axis) < 0 ? -unsigned_angle : unsigned_angle;
	}
	// Removes the part along p_normal, which must be unit length for this to hold: (1, -1, 0) with
	// normal (0, 1, 0) has dot -1 and slides to (1, 0, 0).
	_FORCE_INLINE_ Vector3 slide(const Vector3 &p_normal) const { return *this - p_normal * dot(p_normal); }
	// Computes (p_normal * 2) * dot - this in that order: (1, -1, 0) with normal (0, 1, 0) gives
	// (-1, -1, 0), and bounce() negates it to (1, 1, 0).
	_FORCE_INLINE_ Vector3 reflect(const Vector3 &p_normal) const { return p_normal * 2.0f * dot(p_normal) - *this; }
	_FORCE_INLINE_ Vector3 bounce(const Vector3 &p_normal) const { return -reflect(p_normal); }

	bool is_equal_approx(const Vector3 &p_v) const {
		return Math::is_equal_approx(x, p_v.x) && Math::is_equal_approx(y, p_v.y) && Math::is_equal_approx(z, p_v.z);
	}
	bool is_zero_approx() const { return Math::is_zero_approx(x) && Math::is_zero_approx(y) && Math::is_zero_approx(z); }
	bool is_finite() const { return Math::is_finite(x) && Math::is_finite(y) && Math::is_finite(z); }

	_FORCE_INLINE_ Vector3 &operator+=(const Vector3 &p_v) {
		x += p_v.x;
		y += p_v.y;
		z += p_v.z;
		return *this;
	}
	_FORCE_INLINE_ Vector3 operator+(const Vector3 &p_v) const { return Vector3(x + p_v.x, y + p_v.y, z + p_v.z); }
	_FORCE_INLINE_ Vector3 &operator-=(const Vector3 &p_v) {
		x -= p_v.x;
		y -= p_v.y;
		z -= p_v.z;
		return *this;
	}
	_FORCE_INLINE_ Vector3 operator-(const Vector3 &p_v) const { return Vector3(x - p_v.x, y - p_v.y, z - p_v.z); }
	_FORCE_INLINE_ Vector3 &operator*=(const Vector3 &p_v) {
		x *= p_v.x;
		y *= p_v.y;
		z *= p_v.z;
		return *this;
	}
	_FORCE_INLINE_ Vector3 operator*(const Vector3 &p_v) const { return Vector3(x * p_v.x, y * p_v.y, z * p_v.z); }
	_FORCE_INLINE_ Vector3 &operator/=(const Vector3 &p_v) {
		x /= p_v.x;
		y /= p_v.y;
		z /= p_v.z;
		return *this;
	}
	_FORCE_INLINE_ Vector3 operator/(const Vector3 &p_v) const { return Vector3(x / p_v.x, y / p_v.y, z / p_v.z); }

	_FORCE_INLINE_ Vector3 &operator*=(real_t p_scalar) {
		x *= p_scalar;
		y *= p_scalar;
		z *= p_scalar;
		return *this;
	}
	_FORCE_INLINE_ Vector3 operator*(real_t p_scalar) const { return Vector3(x * p_scalar, y * p_scalar, z * p_scalar); }
	// Each component is divided; no reciprocal is taken.
	_FORCE_INLINE_ Vector3 &operator/=(real_t p_scalar) {
		x /= p_scalar;
		y /= p_scalar;
		z /= p_scalar;
		return *this;
	}
	_FORCE_INLINE_ Vector3 operator/(real_t p_scalar) const { return Vector3(x / p_scalar, y / p_scalar, z / p_scalar); }

	_FORCE_INLINE_ Vector3 operator-() const { return Vector3(-x, -y, -z); }

	_FORCE_INLINE_ bool operator==(const Vector3 &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z; }
	_FORCE_INLINE_ bool operator!=(const Vector3 &p_v) const { return x != p_v.x || y != p_v.y || z != p_v.z; }
	// Ordered by x, then y, then z.
	_FORCE_INLINE_ bool operator<(const Vector3 &p_v) const {
		if (x == p_v.x) {
			if (y == p_v.y) {
				return z < p_v.z;
			}
			return y < p_v.y;
		}
		return x < p_v.x;
	}
	_FORCE_INLINE_ bool operator>(const Vector3 &p_v) const {
		if (x == p_v.x) {
			if (y == p_v.y) {
				return z > p_v.z;
			}
			return y > p_v.y;
		}
		return x > p_v.x;
	}
	// Only the last component is compared with <=; the earlier ones use strict tests, because a
	// differing x or y already decides the order.
	_FORCE_INLINE_ bool operator<=(const Vector3 &p_v) const {
		if (x == p_v.x) {
			if (y == p_v.y) {
				return z <= p_v.z;
			}
			return y < p_v.y;
		}
		return x < p_v.x;
	}
	_FORCE_INLINE_ bool operator>=(const Vector3 &p_v) const {
		if (x == p_v.x) {
			if (y == p_v.y) {
				return z >= p_v.z;
			}
			return y > p_v.y;
		}
		return x > p_v.x;
	}

	// Each component truncates toward zero, and NaN or any value outside the int32 range becomes
	// INT32_MIN: (1.7, -1.7, 3e9) becomes (1, -1, INT32_MIN).
	operator Vector3i() const { return Vector3i(host::float_to_int32(x), host::float_to_int32(y), host::float_to_int32(z)); }

	_FORCE_INLINE_ Vector3() {}
	_FORCE_INLINE_ Vector3(real_t p_x, real_t p_y, real_t p_z) :
			x(p_x), y(p_y), z(p_z) {}
};

// scalar * v is v * scalar: each component times the scalar converted to real_t.
_FORCE_INLINE_ Vector3 operator*(float p_scalar, const Vector3 &p_vector) { return p_vector * p_scalar; }
_FORCE_INLINE_ Vector3 operator*(double p_scalar, const Vector3 &p_vector) { return p_vector * (real_t)p_scalar; }
_FORCE_INLINE_ Vector3 operator*(int32_t p_scalar, const Vector3 &p_vector) { return p_vector * (real_t)p_scalar; }
_FORCE_INLINE_ Vector3 operator*(int64_t p_scalar, const Vector3 &p_vector) { return p_vector * (real_t)p_scalar; }

// Each integer is cast to real_t; with single precision, values above 2^24 can round, so 16777217
// becomes 16777216.
inline Vector3i::operator Vector3() const {
	return Vector3((real_t)x, (real_t)y, (real_t)z);
}

} // namespace godot

#pragma GCC visibility pop

// Vector3::rotate, rotated and outer need Basis; pulling it in here keeps them usable from this
// header alone.
#include <godot_cpp/variant/basis.hpp>
