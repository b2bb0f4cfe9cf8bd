/*
 * Holds the surface properties of a physics body as a plain resource: friction, bounce and the
 * rough and absorbent flags, each with a setter that stores its value and a getter that returns
 * it.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/resource.hpp>

namespace godot {

class PhysicsMaterial : public Resource {
	GDHOST_CLASS(PhysicsMaterial, Resource)

	float _friction = 1.0f;
	// A new material has friction 1 and bounce 0. The setters do not clamp, so out-of-range values
	// are kept as given.
	float _bounce = 0.0f;
	bool _rough = false;
	bool _absorbent = false;

public:
	void set_friction(float p_friction) { _friction = p_friction; }
	float get_friction() const { return _friction; }
	void set_bounce(float p_bounce) { _bounce = p_bounce; }
	float get_bounce() const { return _bounce; }
	void set_rough(bool p_rough) { _rough = p_rough; }
	bool is_rough() const { return _rough; }
	void set_absorbent(bool p_absorbent) { _absorbent = p_absorbent; }
	bool is_absorbent() const { return _absorbent; }
};

} // namespace godot
#pragma GCC visibility pop
