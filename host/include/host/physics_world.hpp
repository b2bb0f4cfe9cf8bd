#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/variant/rid.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <cstdint>
#include <vector>

namespace godot {
class SceneTree;
class RigidBody3D;
class VehicleWheel3D;
} // namespace godot

namespace host {

struct BodyData;

// Called by the scene tree in each physics tick, in the engine's order: the recorded calls of the
// previous tick are dropped, the bodies' state callbacks run (the vehicles' wheel step), then the
// nodes' _physics_process, then the space is stepped.
void physics_begin_step(godot::SceneTree *p_tree);
void physics_state_callbacks(godot::SceneTree *p_tree, double p_delta);
void physics_step(godot::SceneTree *p_tree, double p_delta);

// Rigid bodies take part in the step while they are inside a scene tree.
void physics_add_rigid_body(godot::RigidBody3D *p_body);
void physics_remove_rigid_body(godot::RigidBody3D *p_body);
void physics_add_wheel(godot::VehicleWheel3D *p_wheel);
void physics_remove_wheel(godot::VehicleWheel3D *p_wheel);

// The nearest hit of a segment against the bodies of a space.
struct RayHit {
	godot::Vector3 position;
	godot::Vector3 normal;
	uint64_t body_id = 0;
	const BodyData *body = nullptr;
	int32_t shape = -1;
};

struct RayQuery {
	godot::Vector3 from;
	godot::Vector3 to;
	uint32_t mask = 0xFFFFFFFFu;
	std::vector<uint64_t> exclude; // body RIDs
	bool hit_from_inside = false;
};

// Tests every enabled shape of every body of the space whose collision layer shares a bit with
// the mask; ties go to the body with the lower RID, then the lower shape index.
bool cast_ray(const godot::RID &p_space, const RayQuery &p_query, RayHit &r_hit);

} // namespace host
#pragma GCC visibility pop
