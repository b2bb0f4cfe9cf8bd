#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/variant/vector3.hpp>

#include <cstdint>

namespace host {

// A contact kept from one step to the next, so that its accumulated impulses start the next
// step's solve (warm starting) while the two points stay within the recycle radius.
struct KeptContact {
	godot::Vector3 local_own; // the point on the body, from its origin, in its axes
	godot::Vector3 local_other; // the point on the other body, from its origin, in its axes
	godot::Vector3 normal; // world, from the other body towards this one
	godot::Vector3 r; // from the centre of mass, world axes
	float mass_normal = 0.0f;
	float bias = 0.0f; // separating velocity that pushes out the excess penetration
	float bounce = 0.0f; // normal velocity to bounce back with
	float acc_normal = 0.0f;
	float acc_bias = 0.0f;
	float acc_bias_com = 0.0f;
	godot::Vector3 acc_tangent; // friction impulse on this body
	bool used = false; // found again by the last collision test
	bool active = false; // still takes part in this step's iterations
};

// The contacts between one shape of a body and one shape of another body.
struct ContactPair {
	static constexpr int MAX_CONTACTS = 4;
	uint64_t other = 0; // body RID
	int32_t other_shape = 0;
	int32_t own_shape = 0;
	int count = 0;
	KeptContact contacts[MAX_CONTACTS];
	bool collided = false; // this step
	float friction = 1.0f;
	float bounce = 0.0f;
};

// The solver settings of the engine's physics (GodotPhysics3D of Godot 4). The cross-check
// suite sets the values of the older engine it compares against; nothing else changes them.
struct PhysicsTuning {
	float contact_bias = 0.8f;
	int solver_iterations = 16;
	// A bias impulse may turn the body by at most pi/8 in one step; what it could not push out
	// is pushed again through the centre of mass.
	bool limit_bias_rotation = true;
	// A body that has just entered the world skips its first force integration.
	bool skip_first_integration = false;
};

PhysicsTuning &physics_tuning();

} // namespace host
#pragma GCC visibility pop
