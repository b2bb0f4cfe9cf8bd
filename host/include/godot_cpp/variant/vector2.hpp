/*
 * Defines a two-component real_t vector with dot and cross products, length, normalization,
 * angles, rotation, interpolation, component-wise arithmetic, rounding, comparisons and conversion
 * to and from Vector2i. Apart from operator[], only normalize and the compound assignments change
 * the vector in place.
 */
#pragma once

#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/vector2i.hpp>
#include <host/float_to_int.hpp>

#pragma GCC visibility push(default)

namespace godot {

struct Vector2 {
	static const int AXIS_COUNT = 2;

	enum Axis {
		AXIS_X,
		AXIS_Y,
	};

	real_t x = 0;
	real_t y = 0;

	// Any index other than 0 reads y, so a bad index never leaves the struct.
	_FORCE_INLINE_ real_t &operator[](int p_axis) { return p_axis == 0 ? x : y; }
	_FORCE_INLINE_ const real_t &operator[](int p_axis) const { return p_axis == 0 ? x : y; }

	// Ties go to AXIS_Y here and to AXIS_X in max_axis_index, because both test x < y: for (2, 2)
	// the min axis is Y and the max axis is X.
	_FORCE_INLINE_ Vector2::Axis min_axis_index() const { return x < y ? AXIS_X : AXIS_Y; }
	_FORCE_INLINE_ Vector2::Axis max_axis_index() const { return x < y ? AXIS_Y : AXIS_X; }

	_FORCE_INLINE_ real_t dot(const Vector2 &p_other) const { return x * p_other.x + y * p_other.y; }
	// The z component of the 3D cross product, positive when p_other lies counterclockwise: (1, 0)
	// cross (0, 1) = 1.
	_FORCE_INLINE_ real_t cross(const Vector2 &p_other) const { return x * p_other.y - y * p_other.x; }

	_FORCE_INLINE_ real_t length_squared() const { return x * x + y * y; }
	_FORCE_INLINE_ real_t length() const { return Math::sqrt(x * x + y * y); }

	// Divides by the length (no reciprocal); a zero vector is left as it is.
	void normalize() {
		// The zero test is on the squared length, so the square root runs only for a nonzero
		// vector.
		real_t l = x * x + y * y;
		if (l != 0) {
			l = Math::sqrt(l);
			x /= l;
			y /= l;
		}
	}
	Vector2 normalized() const {
		Vector2 v = *this;
		v.normalize();
		return v;
	}
	// Compares the squared length with 1 using UNIT_EPSILON as the tolerance, which avoids a
	// square root.
	bool is_normalized() const { return Math::is_equal_approx(length_squared(), (real_t)1, (real_t)UNIT_EPSILON); }

	Vector2 limit_length(real_t p_len = 1.0) const {
		const real_t l = length();
		Vector2 v = *this;
		// Only a nonzero vector longer than p_len is scaled: (3, 4) limited to 2 has length 5,
		// divides to (0.6, 0.8) and scales to (1.2, 1.6); otherwise the copy is returned
		// unchanged.
		if (l > 0 && p_len < l) {
			v /= l;
			v *= p_len;
		}
		return v;
	}

	Vector2 min(const Vector2 &p_v) const { return Vector2(MIN(x, p_v.x), MIN(y, p_v.y)); }
	Vector2 max(const Vector2 &p_v) const { return Vector2(MAX(x, p_v.x), MAX(y, p_v.y)); }

	_FORCE_INLINE_ real_t distance_squared_to(const Vector2 &p_to) const {
		return (x - p_to.x) * (x - p_to.x) + (y - p_to.y) * (y - p_to.y);
	}
	_FORCE_INLINE_ real_t distance_to(const Vector2 &p_to) const { return Math::sqrt(distance_squared_to(p_to)); }

	_FORCE_INLINE_ real_t angle() const { return Math::atan2(y, x); }
	static _FORCE_INLINE_ Vector2 from_angle(real_t p_angle) { return Vector2(Math::cos(p_angle), Math::sin(p_angle)); }
	// Signed angle from this to p_to through atan2(cross, dot), with no need to normalize: (1, 0)
	// to (0, 1) gives atan2(1, 0) = pi/2, and the reverse gives -pi/2.
	_FORCE_INLINE_ real_t angle_to(const Vector2 &p_to) const { return Math::atan2(cross(p_to), dot(p_to)); }
	// Angle of the vector from this point to p_to, not the angle between the two position vectors.
	_FORCE_INLINE_ real_t angle_to_point(const Vector2 &p_to) const { return (p_to - *this).angle(); }
	_FORCE_INLINE_ Vector2 direction_to(const Vector2 &p_to) const {
		Vector2 ret(p_to.x - x, p_to.y - y);
		// The same point for both inputs gives the zero vector, since normalize leaves it alone.
		ret.normalize();
		return ret;
	}

	Vector2 rotated(real_t p_by) const {
		const real_t sine = Math::sin(p_by);
		const real_t cosi = Math::cos(p_by);
		// Rotation by p_by radians: (1, 0) rotated by pi/2 gives (cos, sin) = (0, 1).
		return Vector2(x * cosi - y * sine, x * sine + y * cosi);
	}
	// A quarter turn the other way from rotated(pi/2): (1, 0) becomes (0, -1).
	_FORCE_INLINE_ Vector2 orthogonal() const { return Vector2(y, -x); }

	_FORCE_INLINE_ Vector2 lerp(const Vector2 &p_to, real_t p_weight) const {
		return Vector2(Math::lerp(x, p_to.x, p_weight), Math::lerp(y, p_to.y, p_weight));
	}

	_FORCE_INLINE_ Vector2 abs() const { return Vector2(Math::abs(x), Math::abs(y)); }
	_FORCE_INLINE_ Vector2 sign() const { return Vector2(SIGN(x), SIGN(y)); }
	_FORCE_INLINE_ Vector2 floor() const { return Vector2(Math::floor(x), Math::floor(y)); }
	_FORCE_INLINE_ Vector2 ceil() const { return Vector2(Math::ceil(x), Math::ceil(y)); }
	_FORCE_INLINE_ Vector2 round() const { return Vector2(Math::round(x), Math::round(y)); }
	Vector2 clamp(const Vector2 &p_min, const Vector2 &p_max) const {
		return Vector2(CLAMP(x, p_min.x, p_max.x), CLAMP(y, p_min.y, p_max.y));
	}

	bool is_equal_approx(const Vector2 &p_v) const { return Math::is_equal_approx(x, p_v.x) && Math::is_equal_approx(y, p_v.y); }
	bool is_zero_approx() const { return Math::is_zero_approx(x) && Math::is_zero_approx(y); }
	bool is_finite() const { return Math::is_finite(x) && Math::is_finite(y); }

	_FORCE_INLINE_ Vector2 operator+(const Vector2 &p_v) const { return Vector2(x + p_v.x, y + p_v.y); }
	_FORCE_INLINE_ void operator+=(const Vector2 &p_v) { x += p_v.x; y += p_v.y; }
	_FORCE_INLINE_ Vector2 operator-(const Vector2 &p_v) const { return Vector2(x - p_v.x, y - p_v.y); }
	_FORCE_INLINE_ void operator-=(const Vector2 &p_v) { x -= p_v.x; y -= p_v.y; }
	// Component-wise product, not a dot product: (2, 3) * (4, 5) = (8, 15).
	_FORCE_INLINE_ Vector2 operator*(const Vector2 &p_v) const { return Vector2(x * p_v.x, y * p_v.y); }
	_FORCE_INLINE_ void operator*=(const Vector2 &p_v) { x *= p_v.x; y *= p_v.y; }
	_FORCE_INLINE_ Vector2 operator/(const Vector2 &p_v) const { return Vector2(x / p_v.x, y / p_v.y); }
	_FORCE_INLINE_ void operator/=(const Vector2 &p_v) { x /= p_v.x; y /= p_v.y; }

	_FORCE_INLINE_ Vector2 operator*(real_t p_scalar) const { return Vector2(x * p_scalar, y * p_scalar); }
	_FORCE_INLINE_ void operator*=(real_t p_scalar) { x *= p_scalar; y *= p_scalar; }
	// Each component is divided; no reciprocal is taken.
	_FORCE_INLINE_ Vector2 operator/(real_t p_scalar) const { return Vector2(x / p_scalar, y / p_scalar); }
	_FORCE_INLINE_ void operator/=(real_t p_scalar) { x /= p_scalar; y /= p_scalar; }

	_FORCE_INLINE_ Vector2 operator-() const { return Vector2(-x, -y); }

	_FORCE_INLINE_ bool operator==(const Vector2 &p_v) const { return x == p_v.x && y == p_v.y; }
	_FORCE_INLINE_ bool operator!=(const Vector2 &p_v) const { return x != p_v.x || y != p_v.y; }
	// Ordered by x, then y.
	_FORCE_INLINE_ bool operator<(const Vector2 &p_v) const { return (x == p_v.x) ? (y < p_v.y) : (x < p_v.x); }
	_FORCE_INLINE_ bool operator>(const Vector2 &p_v) const { return (x == p_v.x) ? (y > p_v.y) : (x > p_v.x); }
	// Lexicographic like operator<, so (1, 5) <= (2, 0) holds because x decides first.
	_FORCE_INLINE_ bool operator<=(const Vector2 &p_v) const { return (x == p_v.x) ? (y <= p_v.y) : (x < p_v.x); }
	_FORCE_INLINE_ bool operator>=(const Vector2 &p_v) const { return (x == p_v.x) ? (y >= p_v.y) : (x > p_v.x); }

	// Each component is converted on its own through host::float_to_int32.
	operator Vector2i() const { return Vector2i(host::float_to_int32(x), host::float_to_int32(y)); }

	_FORCE_INLINE_ Vector2() {}
	_FORCE_INLINE_ Vector2(real_t p_x, real_t p_y) :
			x(p_x), y(p_y) {}
};

// Scalar-first forms for float, double, int32_t and int64_t, so 2 * v and 0.5 * v compile; each
// one defers to the member operator with a real_t scalar.
_FORCE_INLINE_ Vector2 operator*(float p_scalar, const Vector2 &p_vector) { return p_vector * p_scalar; }
_FORCE_INLINE_ Vector2 operator*(double p_scalar, const Vector2 &p_vector) { return p_vector * (real_t)p_scalar; }
_FORCE_INLINE_ Vector2 operator*(int32_t p_scalar, const Vector2 &p_vector) { return p_vector * (real_t)p_scalar; }
_FORCE_INLINE_ Vector2 operator*(int64_t p_scalar, const Vector2 &p_vector) { return p_vector * (real_t)p_scalar; }

// Vector2i's conversion to Vector2 is defined here, once Vector2 is complete; each integer
// component is cast to real_t.
inline Vector2i::operator Vector2() const {
	return Vector2((real_t)x, (real_t)y);
}

} // namespace godot

#pragma GCC visibility pop
