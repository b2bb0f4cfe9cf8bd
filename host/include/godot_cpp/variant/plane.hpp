/*
 * Represents a plane by a normal and an offset d, with a signed distance, a side test, projection
 * and normalization; distance and projection give true lengths only once the normal has unit
 * length.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/vector3.hpp>

namespace godot {

// The points p with normal.dot(p) == d; "over" the plane is the side the normal points to.
class Plane {
public:
	Vector3 normal;
	real_t d = 0;

	// Signed: positive over the plane, zero on it, negative under it.
	_FORCE_INLINE_ real_t distance_to(const Vector3 &p_point) const { return normal.dot(p_point) - d; }
	_FORCE_INLINE_ bool is_point_over(const Vector3 &p_point) const { return normal.dot(p_point) > d; }
	// For a unit normal, this is the point of the plane nearest the world origin.
	_FORCE_INLINE_ Vector3 get_center() const { return normal * d; }
	Vector3 project(const Vector3 &p_point) const { return p_point - normal * distance_to(p_point); }
	void normalize() {
		const real_t l = normal.length();
		// A zero normal has no length to divide by, so the whole plane becomes (0, 0, 0, 0).
		if (l == 0) {
			*this = Plane(0, 0, 0, 0);
			return;
		}
		// Dividing both parts keeps the same points: normal (0, 0, 2) with d 4 becomes (0, 0, 1)
		// with d 2, still the plane z = 2.
		normal /= l;
		d /= l;
	}
	Plane normalized() const {
		Plane p = *this;
		p.normalize();
		return p;
	}
	bool is_equal_approx(const Plane &p_plane) const { return normal.is_equal_approx(p_plane.normal) && Math::is_equal_approx(d, p_plane.d); }
	bool is_finite() const { return normal.is_finite() && Math::is_finite(d); }
	bool operator==(const Plane &p_plane) const { return normal == p_plane.normal && d == p_plane.d; }
	bool operator!=(const Plane &p_plane) const { return !(*this == p_plane); }
	Plane operator-() const { return Plane(-normal, -d); }

	Plane() {}
	Plane(real_t p_a, real_t p_b, real_t p_c, real_t p_d) :
			normal(p_a, p_b, p_c), d(p_d) {}
	Plane(const Vector3 &p_normal, real_t p_d = 0.0) :
			normal(p_normal), d(p_d) {}
	// d is chosen so that p_point lies on the plane.
	Plane(const Vector3 &p_normal, const Vector3 &p_point) :
			normal(p_normal), d(p_normal.dot(p_point)) {}
};

} // namespace godot
#pragma GCC visibility pop
