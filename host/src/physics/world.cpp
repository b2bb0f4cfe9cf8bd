/*
 * Gives each World3D a physics space and lazily builds one direct space state per space id. It
 * also keeps ordered global lists of the rigid bodies and vehicle wheels that are inside a scene
 * tree. physics_begin_step resets the per-frame data of the bodies and wheels of one tree.
 * physics_state_callbacks runs the wheel step of every vehicle in that tree, and physics_step
 * moves all of the tree's bodies in four passes, each pass finishing over every body before the
 * next begins. Both step functions skip zero, negative and NaN deltas, and recorded_call_name
 * turns a recorded call kind into its method name.
 */
#include <godot_cpp/classes/physics_direct_space_state3d.hpp>
#include <godot_cpp/classes/physics_ray_query_parameters3d.hpp>
#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/classes/vehicle_body3d.hpp>
#include <godot_cpp/classes/vehicle_wheel3d.hpp>
#include <godot_cpp/classes/window.hpp>
#include <godot_cpp/classes/world3d.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <host/engine_class_db.hpp>
#include <host/physics_record.hpp>
#include <host/physics_world.hpp>

#include <algorithm>
#include <map>
#include <memory>

namespace godot {

namespace {
// Keyed by the space RID's id; the map owns each state, so a pointer returned by
// get_direct_space_state stays valid until its World3D is destroyed.
std::map<uint64_t, std::unique_ptr<PhysicsDirectSpaceState3D>> &space_states() {
	static std::map<uint64_t, std::unique_ptr<PhysicsDirectSpaceState3D>> states;
	return states;
}
} // namespace

World3D::World3D() {
	_space = PhysicsServer3D::get_singleton()->space_create();
}

World3D::~World3D() {
	// The state is erased before the space is freed, so no state outlives its space.
	space_states().erase((uint64_t)_space.get_id());
	PhysicsServer3D::get_singleton()->free_rid(_space);
}

PhysicsDirectSpaceState3D *World3D::get_direct_space_state() {
	// On first use operator[] inserts an empty pointer, which the next lines fill.
	std::unique_ptr<PhysicsDirectSpaceState3D> &s = space_states()[(uint64_t)_space.get_id()];
	if (!s) {
		s.reset(new PhysicsDirectSpaceState3D(_space));
	}
	return s.get();
}

Ref<PhysicsRayQueryParameters3D> PhysicsRayQueryParameters3D::create(const Vector3 &p_from, const Vector3 &p_to, uint32_t p_collision_mask, const TypedArray<RID> &p_exclude) {
	Ref<PhysicsRayQueryParameters3D> q;
	// The query is returned with only these four fields set; the others keep their defaults.
	q.instantiate();
	q->_from = p_from;
	q->_to = p_to;
	q->_collision_mask = p_collision_mask;
	q->_exclude = p_exclude;
	return q;
}

} // namespace godot

namespace host {

namespace {
// The bodies and wheels inside some scene tree, in the order they entered it: that order is the
// order of the physics step, so the same scene built twice steps the same way.
std::vector<godot::RigidBody3D *> &rigid_bodies() {
	static std::vector<godot::RigidBody3D *> list;
	return list;
}
std::vector<godot::VehicleWheel3D *> &wheels() {
	static std::vector<godot::VehicleWheel3D *> list;
	return list;
}
template <class T>
void remove_from(std::vector<T *> &r_list, T *p_item) {
	auto it = std::find(r_list.begin(), r_list.end(), p_item);
	if (it != r_list.end()) {
		r_list.erase(it);
	}
}
} // namespace

// Removing first makes a second add harmless and moves a body that enters again to the end of the
// step order.
void physics_add_rigid_body(godot::RigidBody3D *p_body) {
	remove_from(rigid_bodies(), p_body);
	rigid_bodies().push_back(p_body);
}

void physics_remove_rigid_body(godot::RigidBody3D *p_body) {
	remove_from(rigid_bodies(), p_body);
}

// As for bodies: a wheel is listed once, at the position of its latest entry.
void physics_add_wheel(godot::VehicleWheel3D *p_wheel) {
	remove_from(wheels(), p_wheel);
	wheels().push_back(p_wheel);
}

void physics_remove_wheel(godot::VehicleWheel3D *p_wheel) {
	remove_from(wheels(), p_wheel);
}

// Only the bodies and wheels whose tree is p_tree are reset; the others in the global lists are
// left alone.
void physics_begin_step(godot::SceneTree *p_tree) {
	for (godot::RigidBody3D *b : rigid_bodies()) {
		if (b->get_tree() == p_tree) {
			b->_host_begin_frame();
		}
	}
	for (godot::VehicleWheel3D *w : wheels()) {
		if (w->get_tree() == p_tree) {
			w->_host_clear_recorded_calls();
		}
	}
}

namespace {
// Returns a copy in entry order, so adds or removals during a step cannot invalidate the loops
// that iterate it.
std::vector<godot::RigidBody3D *> bodies_of(godot::SceneTree *p_tree) {
	std::vector<godot::RigidBody3D *> bodies;
	bodies.reserve(rigid_bodies().size());
	for (godot::RigidBody3D *b : rigid_bodies()) {
		if (b->get_tree() == p_tree) {
			bodies.push_back(b);
		}
	}
	return bodies;
}
} // namespace

void physics_state_callbacks(godot::SceneTree *p_tree, double p_delta) {
	const float step = (float)p_delta;
	// Written as !(step > 0) so that NaN is rejected together with zero and negative steps.
	if (!(step > 0.0f)) {
		return;
	}
	// The vehicles' wheel step answers the motion of the last step (so at rest the springs alone
	// carry the weight) and changes the chassis velocities before the nodes' callbacks run.
	for (godot::RigidBody3D *b : bodies_of(p_tree)) {
		// Only VehicleBody3D bodies get the wheel step, each wrapped in its own begin and end step
		// pair.
		if (godot::VehicleBody3D *v = dynamic_cast<godot::VehicleBody3D *>(b)) {
			v->_host_begin_step();
			v->_host_step_wheels(step);
			v->_host_end_step();
		}
	}
}

void physics_step(godot::SceneTree *p_tree, double p_delta) {
	const float step = (float)p_delta;
	if (!(step > 0.0f)) {
		return;
	}
	// Taken once, so all four passes see the same bodies in the same order.
	const std::vector<godot::RigidBody3D *> bodies = bodies_of(p_tree);
	for (godot::RigidBody3D *b : bodies) {
		b->_host_begin_step();
	}
	// Damping, gravity and the applied forces of every body, then the contacts and the motion.
	for (godot::RigidBody3D *b : bodies) {
		// Every body's forces are integrated before any contact is solved, so no body moves on
		// forces that are only partly applied.
		b->_host_integrate_forces(step);
	}
	for (godot::RigidBody3D *b : bodies) {
		b->_host_solve_contacts_and_move(step);
	}
	for (godot::RigidBody3D *b : bodies) {
		b->_host_end_step();
	}
}

const char *recorded_call_name(RecordedCall::Kind p_kind) {
	static const char *names[] = { "apply_force", "apply_central_force", "apply_torque", "apply_central_impulse", "apply_impulse", "set_sleeping",
		"set_linear_damp", "set_angular_damp", "set_linear_damp_mode", "set_angular_damp_mode", "set_linear_velocity", "set_angular_velocity",
		"set_steering", "set_engine_force", "set_brake", "set_friction_slip" };
	// The table is indexed by the enum value directly, so p_kind must be one of the sixteen kinds,
	// and the names must stay in the enum's order.
	return names[p_kind];
}

} // namespace host

HOST_REGISTER_ENGINE_CLASS(World3D)
HOST_REGISTER_ENGINE_CLASS(PhysicsRayQueryParameters3D)
HOST_REGISTER_ABSTRACT_ENGINE_CLASS(PhysicsDirectSpaceState3D)
