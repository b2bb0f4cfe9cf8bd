#include <godot_cpp/classes/physics_direct_space_state3d.hpp>
#include <godot_cpp/classes/physics_ray_query_parameters3d.hpp>
#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/classes/vehicle_wheel3d.hpp>
#include <godot_cpp/classes/window.hpp>
#include <godot_cpp/classes/world3d.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <host/engine_class_db.hpp>
#include <host/physics_record.hpp>
#include <host/physics_world.hpp>

#include <map>
#include <memory>

namespace godot {

namespace {
std::map<uint64_t, std::unique_ptr<PhysicsDirectSpaceState3D>> &space_states() {
	static std::map<uint64_t, std::unique_ptr<PhysicsDirectSpaceState3D>> states;
	return states;
}
} // namespace

World3D::World3D() {
	_space = PhysicsServer3D::get_singleton()->space_create();
}

World3D::~World3D() {
	space_states().erase((uint64_t)_space.get_id());
	PhysicsServer3D::get_singleton()->free_rid(_space);
}

PhysicsDirectSpaceState3D *World3D::get_direct_space_state() {
	std::unique_ptr<PhysicsDirectSpaceState3D> &s = space_states()[(uint64_t)_space.get_id()];
	if (!s) {
		s.reset(new PhysicsDirectSpaceState3D(_space));
	}
	return s.get();
}

Ref<PhysicsRayQueryParameters3D> PhysicsRayQueryParameters3D::create(const Vector3 &p_from, const Vector3 &p_to, uint32_t p_collision_mask, const TypedArray<RID> &p_exclude) {
	Ref<PhysicsRayQueryParameters3D> q;
	q.instantiate();
	q->_from = p_from;
	q->_to = p_to;
	q->_collision_mask = p_collision_mask;
	q->_exclude = p_exclude;
	return q;
}

namespace {
PhysicsDirectSpaceState3D::RayStub &ray_stub() {
	static PhysicsDirectSpaceState3D::RayStub stub;
	return stub;
}
uint64_t ray_count = 0;
} // namespace

void PhysicsDirectSpaceState3D::_host_set_ray_stub(RayStub p_stub) {
	ray_stub() = std::move(p_stub);
}

void PhysicsDirectSpaceState3D::_host_clear_ray_stub() {
	ray_stub() = nullptr;
}

uint64_t PhysicsDirectSpaceState3D::_host_ray_count() {
	return ray_count;
}

Dictionary PhysicsDirectSpaceState3D::intersect_ray(const Ref<PhysicsRayQueryParameters3D> &p_parameters) {
	ERR_FAIL_COND_V(p_parameters.is_null(), Dictionary());
	ray_count++;
	if (ray_stub()) {
		return ray_stub()(*p_parameters.ptr());
	}
	return Dictionary();
}

} // namespace godot

namespace host {

namespace {
void clear_records(godot::Node *p_node) {
	if (godot::RigidBody3D *b = godot::Object::cast_to<godot::RigidBody3D>(p_node)) {
		b->_host_clear_recorded_calls();
	}
	if (godot::VehicleWheel3D *w = godot::Object::cast_to<godot::VehicleWheel3D>(p_node)) {
		w->_host_clear_recorded_calls();
	}
	for (int32_t i = 0; i < p_node->get_child_count(true); i++) {
		clear_records(p_node->get_child(i, true));
	}
}
} // namespace

void physics_begin_step(godot::SceneTree *p_tree) {
	clear_records(p_tree->get_root());
}

void physics_step(godot::SceneTree *p_tree, double p_delta) {
}

const char *recorded_call_name(RecordedCall::Kind p_kind) {
	static const char *names[] = { "apply_force", "apply_central_force", "apply_torque", "apply_central_impulse", "apply_impulse", "set_sleeping",
		"set_linear_damp", "set_angular_damp", "set_linear_damp_mode", "set_angular_damp_mode", "set_linear_velocity", "set_angular_velocity",
		"set_steering", "set_engine_force", "set_brake", "set_friction_slip" };
	return names[p_kind];
}

} // namespace host

HOST_REGISTER_ENGINE_CLASS(World3D)
HOST_REGISTER_ENGINE_CLASS(PhysicsRayQueryParameters3D)
HOST_REGISTER_ABSTRACT_ENGINE_CLASS(PhysicsDirectSpaceState3D)
