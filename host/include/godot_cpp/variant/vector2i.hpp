/*
 * Keeps a point or size on an integer grid as two 32-bit coordinates, with every operator working
 * component by component under C++ integer rules, so division truncates toward zero and a
 * remainder keeps the dividend's sign. Lengths come from squares widened to 64 bits, and length()
 * takes a double square root of that sum. Comparison orders by x and then by y, and a scalar may
 * stand on either side of a multiplication.
 */
#pragma once

#include <godot_cpp/core/math.hpp>

#include <cstdint>

#pragma GCC visibility push(default)

namespace godot {

struct Vector2;

struct Vector2i {
	static const int AXIS_COUNT = 2;

	enum Axis {
		AXIS_X,
		AXIS_Y,
	};

	// Both coordinates start at 0, so the default constructor yields the origin.
	int32_t x = 0;
	int32_t y = 0;

	// Any index other than 0 reads y, so a bad index never leaves the struct.
	_FORCE_INLINE_ int32_t &operator[](int p_axis) { return p_axis == 0 ? x : y; }
	_FORCE_INLINE_ const int32_t &operator[](int p_axis) const { return p_axis == 0 ? x : y; }

	// Ties go to AXIS_Y for the minimum and to AXIS_X for the maximum: for (2, 2),
	// min_axis_index() is AXIS_Y and max_axis_index() is AXIS_X.
	_FORCE_INLINE_ Vector2i::Axis min_axis_index() const { return x < y ? AXIS_X : AXIS_Y; }
	_FORCE_INLINE_ Vector2i::Axis max_axis_index() const { return x < y ? AXIS_Y : AXIS_X; }

	Vector2i min(const Vector2i &p_vector2i) const { return Vector2i(MIN(x, p_vector2i.x), MIN(y, p_vector2i.y)); }
	Vector2i max(const Vector2i &p_vector2i) const { return Vector2i(MAX(x, p_vector2i.x), MAX(y, p_vector2i.y)); }

	// Each square is formed after widening to int64_t, so (100000, 0) gives 10000000000 rather
	// than a 32-bit wrapped value; (3, 4) gives 25 and length() gives 5.0.
	_FORCE_INLINE_ int64_t length_squared() const { return (int64_t)x * x + (int64_t)y * y; }
	_FORCE_INLINE_ double length() const { return std::sqrt((double)length_squared()); }

	_FORCE_INLINE_ Vector2i abs() const { return Vector2i(Math::abs(x), Math::abs(y)); }
	_FORCE_INLINE_ Vector2i sign() const { return Vector2i(SIGN(x), SIGN(y)); }
	Vector2i clamp(const Vector2i &p_min, const Vector2i &p_max) const {
		return Vector2i(CLAMP(x, p_min.x, p_max.x), CLAMP(y, p_min.y, p_max.y));
	}

	_FORCE_INLINE_ Vector2i operator+(const Vector2i &p_v) const { return Vector2i(x + p_v.x, y + p_v.y); }
	_FORCE_INLINE_ void operator+=(const Vector2i &p_v) { x += p_v.x; y += p_v.y; }
	_FORCE_INLINE_ Vector2i operator-(const Vector2i &p_v) const { return Vector2i(x - p_v.x, y - p_v.y); }
	_FORCE_INLINE_ void operator-=(const Vector2i &p_v) { x -= p_v.x; y -= p_v.y; }
	_FORCE_INLINE_ Vector2i operator*(const Vector2i &p_v) const { return Vector2i(x * p_v.x, y * p_v.y); }
	_FORCE_INLINE_ void operator*=(const Vector2i &p_v) { x *= p_v.x; y *= p_v.y; }
	// Division truncates toward zero per component: (7, -7) / (2, 2) is (3, -3). Each divisor
	// component must be nonzero.
	_FORCE_INLINE_ Vector2i operator/(const Vector2i &p_v) const { return Vector2i(x / p_v.x, y / p_v.y); }
	_FORCE_INLINE_ void operator/=(const Vector2i &p_v) { x /= p_v.x; y /= p_v.y; }
	// The remainder keeps the dividend's sign: (7, -7) % (3, 3) is (1, -1).
	_FORCE_INLINE_ Vector2i operator%(const Vector2i &p_v) const { return Vector2i(x % p_v.x, y % p_v.y); }
	_FORCE_INLINE_ void operator%=(const Vector2i &p_v) { x %= p_v.x; y %= p_v.y; }

	_FORCE_INLINE_ Vector2i operator*(int32_t p_scalar) const { return Vector2i(x * p_scalar, y * p_scalar); }
	_FORCE_INLINE_ void operator*=(int32_t p_scalar) { x *= p_scalar; y *= p_scalar; }
	_FORCE_INLINE_ Vector2i operator/(int32_t p_scalar) const { return Vector2i(x / p_scalar, y / p_scalar); }
	_FORCE_INLINE_ void operator/=(int32_t p_scalar) { x /= p_scalar; y /= p_scalar; }
	_FORCE_INLINE_ Vector2i operator%(int32_t p_scalar) const { return Vector2i(x % p_scalar, y % p_scalar); }
	_FORCE_INLINE_ void operator%=(int32_t p_scalar) { x %= p_scalar; y %= p_scalar; }

	_FORCE_INLINE_ Vector2i operator-() const { return Vector2i(-x, -y); }

	_FORCE_INLINE_ bool operator==(const Vector2i &p_v) const { return x == p_v.x && y == p_v.y; }
	_FORCE_INLINE_ bool operator!=(const Vector2i &p_v) const { return x != p_v.x || y != p_v.y; }
	// Ordered by x, then y.
	_FORCE_INLINE_ bool operator<(const Vector2i &p_v) const { return (x == p_v.x) ? (y < p_v.y) : (x < p_v.x); }
	// These repeat the x-then-y test, and <= and >= relax only the y comparison: (1, 5) <= (1, 5)
	// holds, and (1, 9) <= (2, 0) holds because x decides first.
	_FORCE_INLINE_ bool operator>(const Vector2i &p_v) const { return (x == p_v.x) ? (y > p_v.y) : (x > p_v.x); }
	_FORCE_INLINE_ bool operator<=(const Vector2i &p_v) const { return (x == p_v.x) ? (y <= p_v.y) : (x < p_v.x); }
	_FORCE_INLINE_ bool operator>=(const Vector2i &p_v) const { return (x == p_v.x) ? (y >= p_v.y) : (x > p_v.x); }

	// Defined in vector2.hpp, which a caller needs anyway to use the result.
	operator Vector2() const;

	_FORCE_INLINE_ Vector2i() {}
	_FORCE_INLINE_ Vector2i(int32_t p_x, int32_t p_y) :
			x(p_x), y(p_y) {}
};

// Lets the scalar come first; 3 * v forwards to v * 3 and gives the same result.
_FORCE_INLINE_ Vector2i operator*(int32_t p_scalar, const Vector2i &p_vector) {
	return p_vector * p_scalar;
}

} // namespace godot

#pragma GCC visibility pop
