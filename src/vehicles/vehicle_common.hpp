#pragma once
// What the three vehicle bodies share: their gravity, the engine spool, box inertia and a
// normalisation that never spreads NaN.

#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/vector3.hpp>

namespace godot {
namespace vehicle {

// The gravity the vehicles' own force models assume (weights, hover thrust, rolling resistance);
// the engine applies its own gravity to the bodies besides.
constexpr float GRAVITY = 9.8f;

// An engine or rotor spool fraction moved towards p_target, at p_up_rate per second while rising
// and p_down_rate while falling; it lands on the target once that lies within one step.
inline float spool_toward(float p_current, float p_target, float p_up_rate, float p_down_rate, float p_dt) {
	const float step = p_target > p_current ? p_dt * p_up_rate : p_dt * p_down_rate;
	if (step >= Math::abs(p_target - p_current)) {
		return p_target;
	}
	return p_target > p_current ? p_current + step : p_current - step;
}

// The sums of squared edges of a solid box about its three axes, (y² + z², x² + z², x² + y²):
// times mass / 12 they are the box's principal inertia.
inline Vector3 box_square_sums(const Vector3 &p_size) {
	const float x2 = p_size.x * p_size.x;
	const float y2 = p_size.y * p_size.y;
	const float z2 = p_size.z * p_size.z;
	return Vector3(y2 + z2, x2 + z2, x2 + y2);
}

// An inertia the control torques can scale: finite and not negative. Zero is allowed (no
// authority), as the engine's default inertia is.
inline bool is_usable_inertia(const Vector3 &p_inertia) {
	return p_inertia.is_finite() && !(p_inertia.x < 0.0f) && !(p_inertia.y < 0.0f) && !(p_inertia.z < 0.0f);
}

// Unit vector of p_v, or the zero vector for a zero-length or non-finite one, so a degenerate
// axis drops the forces built on it instead of spreading NaN.
inline Vector3 safe_normalized(const Vector3 &p_v) {
	if (!p_v.is_finite() || p_v.length_squared() == 0.0f) {
		return Vector3();
	}
	return p_v.normalized();
}

} // namespace vehicle
} // namespace godot
