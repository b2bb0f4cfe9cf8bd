/*
 * Stores a grid position as three 32-bit integer components with arithmetic per component under
 * C++ integer rules, including truncating division and a remainder that keeps the dividend's sign.
 * Ordering is lexicographic over x, y and z, and >, <= and >= are all derived from operator<, so
 * the four comparisons agree. The squared length is summed in 64 bits, and length() takes a double
 * square root of it.
 */
#pragma once

#include <godot_cpp/core/math.hpp>

#include <cstdint>

#pragma GCC visibility push(default)

namespace godot {

struct Vector3;

struct Vector3i {
	static const int AXIS_COUNT = 3;

	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
	};

	int32_t x = 0;
	int32_t y = 0;
	int32_t z = 0;

	// Any index other than 0 or 1 reads z, so a bad index never leaves the struct.
	_FORCE_INLINE_ int32_t &operator[](int p_axis) { return p_axis == 0 ? x : (p_axis == 1 ? y : z); }
	_FORCE_INLINE_ const int32_t &operator[](int p_axis) const { return p_axis == 0 ? x : (p_axis == 1 ? y : z); }

	// (1, 2, 2) gives 9, and length() gives 3.0; each square is widened to int64_t first, so
	// components around 100000 do not wrap at 32 bits.
	_FORCE_INLINE_ int64_t length_squared() const { return (int64_t)x * x + (int64_t)y * y + (int64_t)z * z; }
	_FORCE_INLINE_ double length() const { return std::sqrt((double)length_squared()); }

	_FORCE_INLINE_ Vector3i abs() const { return Vector3i(Math::abs(x), Math::abs(y), Math::abs(z)); }
	Vector3i min(const Vector3i &p_v) const { return Vector3i(MIN(x, p_v.x), MIN(y, p_v.y), MIN(z, p_v.z)); }
	Vector3i max(const Vector3i &p_v) const { return Vector3i(MAX(x, p_v.x), MAX(y, p_v.y), MAX(z, p_v.z)); }

	_FORCE_INLINE_ Vector3i operator+(const Vector3i &p_v) const { return Vector3i(x + p_v.x, y + p_v.y, z + p_v.z); }
	_FORCE_INLINE_ void operator+=(const Vector3i &p_v) { x += p_v.x; y += p_v.y; z += p_v.z; }
	_FORCE_INLINE_ Vector3i operator-(const Vector3i &p_v) const { return Vector3i(x - p_v.x, y - p_v.y, z - p_v.z); }
	_FORCE_INLINE_ void operator-=(const Vector3i &p_v) { x -= p_v.x; y -= p_v.y; z -= p_v.z; }
	_FORCE_INLINE_ Vector3i operator*(const Vector3i &p_v) const { return Vector3i(x * p_v.x, y * p_v.y, z * p_v.z); }
	_FORCE_INLINE_ void operator*=(const Vector3i &p_v) { x *= p_v.x; y *= p_v.y; z *= p_v.z; }
	// Division truncates toward zero: (7, -7, 0) / (2, 2, 1) is (3, -3, 0). No divisor component
	// may be zero.
	_FORCE_INLINE_ Vector3i operator/(const Vector3i &p_v) const { return Vector3i(x / p_v.x, y / p_v.y, z / p_v.z); }
	_FORCE_INLINE_ void operator/=(const Vector3i &p_v) { x /= p_v.x; y /= p_v.y; z /= p_v.z; }
	// The remainder takes the dividend's sign: (7, -7, 5) % (3, 3, 3) is (1, -1, 2).
	_FORCE_INLINE_ Vector3i operator%(const Vector3i &p_v) const { return Vector3i(x % p_v.x, y % p_v.y, z % p_v.z); }
	_FORCE_INLINE_ void operator%=(const Vector3i &p_v) { x %= p_v.x; y %= p_v.y; z %= p_v.z; }

	// The scalar forms follow the same rules, with one value applied to all three components.
	_FORCE_INLINE_ Vector3i operator*(int32_t p_scalar) const { return Vector3i(x * p_scalar, y * p_scalar, z * p_scalar); }
	_FORCE_INLINE_ void operator*=(int32_t p_scalar) { x *= p_scalar; y *= p_scalar; z *= p_scalar; }
	_FORCE_INLINE_ Vector3i operator/(int32_t p_scalar) const { return Vector3i(x / p_scalar, y / p_scalar, z / p_scalar); }
	_FORCE_INLINE_ void operator/=(int32_t p_scalar) { x /= p_scalar; y /= p_scalar; z /= p_scalar; }
	_FORCE_INLINE_ Vector3i operator%(int32_t p_scalar) const { return Vector3i(x % p_scalar, y % p_scalar, z % p_scalar); }
	_FORCE_INLINE_ void operator%=(int32_t p_scalar) { x %= p_scalar; y %= p_scalar; z %= p_scalar; }

	_FORCE_INLINE_ Vector3i operator-() const { return Vector3i(-x, -y, -z); }

	_FORCE_INLINE_ bool operator==(const Vector3i &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z; }
	_FORCE_INLINE_ bool operator!=(const Vector3i &p_v) const { return x != p_v.x || y != p_v.y || z != p_v.z; }
	// Ordered by x, then y, then z.
	_FORCE_INLINE_ bool operator<(const Vector3i &p_v) const {
		if (x == p_v.x) {
			if (y == p_v.y) {
				return z < p_v.z;
			}
			return y < p_v.y;
		}
		return x < p_v.x;
	}
	// Swapping the operands of operator< gives >, and negating it gives <= and >=, so (1, 2, 3) <=
	// (1, 2, 3) holds because neither is less than the other.
	_FORCE_INLINE_ bool operator>(const Vector3i &p_v) const { return p_v < *this; }
	_FORCE_INLINE_ bool operator<=(const Vector3i &p_v) const { return !(p_v < *this); }
	_FORCE_INLINE_ bool operator>=(const Vector3i &p_v) const { return !(*this < p_v); }

	// Defined in vector3.hpp, which a caller needs anyway to use the result.
	operator Vector3() const;

	_FORCE_INLINE_ Vector3i() {}
	_FORCE_INLINE_ Vector3i(int32_t p_x, int32_t p_y, int32_t p_z) :
			x(p_x), y(p_y), z(p_z) {}
};

// Scalar-first multiplication forwards to v * scalar, so 2 * v equals v * 2.
_FORCE_INLINE_ Vector3i operator*(int32_t p_scalar, const Vector3i &p_vector) {
	return p_vector * p_scalar;
}

} // namespace godot

#pragma GCC visibility pop
