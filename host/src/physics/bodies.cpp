/*
 * Node-side wrappers that tie Godot's physics body classes to the host's physics server data. Each
 * collision object creates a server body on construction, registers itself as that body's owner,
 * and mirrors its tree membership, transform, mode, layer and mask into the shared BodyData
 * record. Rigid body setters and force calls store the value on the node and append a
 * RecordedCall. Forces also add to running totals that dynamics.cpp consumes each step. Vehicle
 * wheels record their setters the same way and keep the contact that the host reports.
 */
#include <godot_cpp/classes/collision_object3d.hpp>
#include <godot_cpp/classes/physics_body3d.hpp>
#include <godot_cpp/classes/physics_material.hpp>
#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/classes/vehicle_body3d.hpp>
#include <godot_cpp/classes/vehicle_wheel3d.hpp>
#include <godot_cpp/core/object.hpp>
#include <host/engine_class_db.hpp>
#include <godot_cpp/classes/world3d.hpp>
#include <host/physics_server_data.hpp>
#include <host/physics_world.hpp>

namespace godot {

// --- CollisionObject3D --------------------------------------------------------------------------

CollisionObject3D::CollisionObject3D() {
	// The RID comes from the server, and the matching BodyData is then looked up in ServerData to
	// record the node as its owner by both instance id and raw pointer.
	_rid = PhysicsServer3D::get_singleton()->body_create();
	if (host::BodyData *b = host::ServerData::get().body(_rid)) {
		b->owner_id = get_instance_id();
		b->owner = this;
	}
}

CollisionObject3D::~CollisionObject3D() {
	if (_rid.is_valid()) {
		PhysicsServer3D::get_singleton()->free_rid(_rid);
	}
}

// The base notification runs first, so the node's own tree state is updated before the body's
// space is changed.
void CollisionObject3D::_host_engine_notification(int p_what) {
	Node3D::_host_engine_notification(p_what);
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			// The body joins the space of the world the node is in, where the node is.
			Ref<World3D> world = get_world_3d();
			// With no valid world the body gets an empty RID as its space, the same state as after
			// leaving the tree.
			host::ServerData::get().set_body_space(_rid, world.is_valid() ? world->get_space() : RID());
			// The transform is copied only after the body has joined the space, so the space never
			// holds the placement the body had before it entered.
			_host_transform_changed();
		} break;
		case NOTIFICATION_EXIT_TREE:
			// Leaving the tree only detaches the body from its space; the RID itself lives until
			// the destructor.
			host::ServerData::get().set_body_space(_rid, RID());
			break;
		default:
			break;
	}
}

void CollisionObject3D::_host_transform_changed() {
	if (host::BodyData *b = host::ServerData::get().body(_rid)) {
		b->transform = get_global_transform();
	}
}

void CollisionObject3D::_host_set_body_mode(int p_mode) {
	if (host::BodyData *b = host::ServerData::get().body(_rid)) {
		b->mode = (PhysicsServer3D::BodyMode)p_mode;
	}
}

// The value is kept on the node even when no BodyData exists, so the getter still returns it.
void CollisionObject3D::set_collision_layer(uint32_t p_layer) {
	_collision_layer = p_layer;
	if (host::BodyData *b = host::ServerData::get().body(_rid)) {
		b->layer = p_layer;
	}
}

void CollisionObject3D::set_collision_mask(uint32_t p_mask) {
	_collision_mask = p_mask;
	if (host::BodyData *b = host::ServerData::get().body(_rid)) {
		b->mask = p_mask;
	}
}

// --- StaticBody3D -------------------------------------------------------------------------------

StaticBody3D::StaticBody3D() {
	// The body is created rigid-agnostic by the base constructor, and this switches its server
	// mode to static.
	_host_set_body_mode(PhysicsServer3D::BODY_MODE_STATIC);
}

// --- RigidBody3D --------------------------------------------------------------------------------

void RigidBody3D::set_mass(float p_mass) {
	_mass = p_mass;
}

void RigidBody3D::set_inertia(const Vector3 &p_inertia) {
	_inertia = p_inertia;
}

void RigidBody3D::set_linear_velocity(const Vector3 &p_linear_velocity) {
	_linear_velocity = p_linear_velocity;
	host::RecordedCall c{ host::RecordedCall::SET_LINEAR_VELOCITY };
	c.a = p_linear_velocity;
	_host_record(c);
}

void RigidBody3D::set_angular_velocity(const Vector3 &p_angular_velocity) {
	_angular_velocity = p_angular_velocity;
	host::RecordedCall c{ host::RecordedCall::SET_ANGULAR_VELOCITY };
	c.a = p_angular_velocity;
	_host_record(c);
}

void RigidBody3D::set_linear_damp_mode(DampMode p_mode) {
	_linear_damp_mode = p_mode;
	host::RecordedCall c{ host::RecordedCall::SET_LINEAR_DAMP_MODE };
	c.ivalue = p_mode;
	_host_record(c);
}

void RigidBody3D::set_angular_damp_mode(DampMode p_mode) {
	_angular_damp_mode = p_mode;
	host::RecordedCall c{ host::RecordedCall::SET_ANGULAR_DAMP_MODE };
	c.ivalue = p_mode;
	_host_record(c);
}

void RigidBody3D::set_linear_damp(float p_damp) {
	_linear_damp = p_damp;
	host::RecordedCall c{ host::RecordedCall::SET_LINEAR_DAMP };
	c.value = p_damp;
	_host_record(c);
}

void RigidBody3D::set_angular_damp(float p_damp) {
	_angular_damp = p_damp;
	host::RecordedCall c{ host::RecordedCall::SET_ANGULAR_DAMP };
	c.value = p_damp;
	_host_record(c);
}

void RigidBody3D::set_sleeping(bool p_sleeping) {
	_sleeping = p_sleeping;
	// Any manual sleep change restarts the countdown that dynamics.cpp uses to put a still body to
	// sleep.
	_still_time = 0.0f;
	host::RecordedCall c{ host::RecordedCall::SET_SLEEPING };
	c.flag = p_sleeping;
	_host_record(c);
}

void RigidBody3D::set_freeze_enabled(bool p_freeze_mode) {
	_freeze = p_freeze_mode;
	// A frozen body is static (or kinematic) geometry for the others.
	_host_set_body_mode(_freeze ? (_freeze_mode == FREEZE_MODE_STATIC ? PhysicsServer3D::BODY_MODE_STATIC : PhysicsServer3D::BODY_MODE_KINEMATIC) : PhysicsServer3D::BODY_MODE_RIGID);
}

void RigidBody3D::set_freeze_mode(FreezeMode p_freeze_mode) {
	_freeze_mode = p_freeze_mode;
	// The current freeze flag is reapplied, so a mode change takes effect at once on an already
	// frozen body.
	set_freeze_enabled(_freeze);
}

void RigidBody3D::apply_central_impulse(const Vector3 &p_impulse) {
	host::RecordedCall c{ host::RecordedCall::APPLY_CENTRAL_IMPULSE };
	c.a = p_impulse;
	_host_record(c);
	// The velocity changes immediately as well as being recorded; with mass 0 only the record is
	// kept. Example: mass 2 and impulse (0,4,0) add (0,2,0).
	if (_mass > 0) {
		_linear_velocity = _linear_velocity + p_impulse * (1.0f / _mass);
	}
}

void RigidBody3D::apply_impulse(const Vector3 &p_impulse, const Vector3 &p_position) {
	host::RecordedCall c{ host::RecordedCall::APPLY_IMPULSE };
	c.a = p_impulse;
	c.b = p_position;
	_host_record(c);
	if (_mass > 0) {
		_linear_velocity = _linear_velocity + p_impulse * (1.0f / _mass);
		const Vector3 com = get_global_transform().basis.xform(_host_center_of_mass_local());
		// The impulse position and com are both offsets from the body origin in world orientation,
		// so their difference is the lever arm.
		_angular_velocity = _angular_velocity + _host_inverse_inertia_world().xform((p_position - com).cross(p_impulse));
	}
}

void RigidBody3D::apply_central_force(const Vector3 &p_force) {
	host::RecordedCall c{ host::RecordedCall::APPLY_CENTRAL_FORCE };
	c.a = p_force;
	_host_record(c);
	// _host_force is cleared each frame by _host_begin_frame, while _pending_force survives until
	// _host_integrate_forces uses it for one step.
	_host_force = _host_force + p_force;
	_pending_force = _pending_force + p_force;
}

void RigidBody3D::apply_force(const Vector3 &p_force, const Vector3 &p_position) {
	host::RecordedCall c{ host::RecordedCall::APPLY_FORCE };
	c.a = p_force;
	c.b = p_position;
	_host_record(c);
	_host_force = _host_force + p_force;
	// Torque is taken about the body origin. Example: position (1,0,0) and force (0,10,0) give
	// (0,0,10).
	_host_torque = _host_torque + p_position.cross(p_force);
	_pending_force = _pending_force + p_force;
	// Only forces applied at an offset are summed here, so that integration can move their torque
	// from the origin to the centre of mass.
	_pending_offset_force = _pending_offset_force + p_force;
	_pending_torque = _pending_torque + p_position.cross(p_force);
}

void RigidBody3D::apply_torque(const Vector3 &p_torque) {
	host::RecordedCall c{ host::RecordedCall::APPLY_TORQUE };
	c.a = p_torque;
	_host_record(c);
	_host_torque = _host_torque + p_torque;
	_pending_torque = _pending_torque + p_torque;
}

// Clears the recorded calls together with all force and torque accumulators, pending ones
// included.
void RigidBody3D::_host_clear_recorded_calls() {
	_host_calls.clear();
	_host_force = Vector3();
	_host_torque = Vector3();
	_pending_force = Vector3();
	_pending_torque = Vector3();
	_pending_offset_force = Vector3();
}

// Starts a new frame of recorded calls; the pending forces are kept so the next integration still
// applies them.
void RigidBody3D::_host_begin_frame() {
	_host_calls.clear();
	_host_force = Vector3();
	_host_torque = Vector3();
}

void RigidBody3D::_host_engine_notification(int p_what) {
	PhysicsBody3D::_host_engine_notification(p_what);
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// Entering the tree lets a tuning flag skip the first integration, and clearing the
			// contact pairs drops stale warm-start impulses.
			_first_integration = true;
			_host_contact_pairs.clear();
			host::physics_add_rigid_body(this);
			break;
		case NOTIFICATION_EXIT_TREE:
			_host_contact_pairs.clear();
			host::physics_remove_rigid_body(this);
			break;
		default:
			break;
	}
}

void RigidBody3D::_host_set_state(const Transform3D &p_transform, const Vector3 &p_linear_velocity, const Vector3 &p_angular_velocity, bool p_sleeping) {
	// Sets the state from outside the solver, with velocities replaced rather than accumulated.
	set_global_transform(p_transform);
	_linear_velocity = p_linear_velocity;
	_angular_velocity = p_angular_velocity;
	_sleeping = p_sleeping;
	_still_time = 0.0f;
}

// --- VehicleWheel3D -----------------------------------------------------------------------------

void VehicleWheel3D::set_friction_slip(float p_length) {
	_friction_slip = p_length;
	host::RecordedCall c{ host::RecordedCall::WHEEL_FRICTION_SLIP };
	c.value = p_length;
	// Wheel setters append to _host_calls directly instead of going through _host_record.
	_host_calls.push_back(c);
}

void VehicleWheel3D::set_engine_force(float p_engine_force) {
	_engine_force = p_engine_force;
	host::RecordedCall c{ host::RecordedCall::WHEEL_ENGINE_FORCE };
	c.value = p_engine_force;
	_host_calls.push_back(c);
}

void VehicleWheel3D::set_brake(float p_brake) {
	_brake = p_brake;
	host::RecordedCall c{ host::RecordedCall::WHEEL_BRAKE };
	c.value = p_brake;
	_host_calls.push_back(c);
}

void VehicleWheel3D::set_steering(float p_steering) {
	_steering = p_steering;
	host::RecordedCall c{ host::RecordedCall::WHEEL_STEERING };
	c.value = p_steering;
	_host_calls.push_back(c);
}

Node3D *VehicleWheel3D::get_contact_body() const {
	// A contact with no body, stored as id 0, reports no contact body.
	if (!_in_contact || !_contact_body_id) {
		return nullptr;
	}
	// The body may have been freed since the contact was found.
	return Object::cast_to<Node3D>(ObjectDB::get_instance(_contact_body_id));
}

void VehicleWheel3D::_host_set_contact(bool p_in_contact, Node3D *p_body, const Vector3 &p_point, const Vector3 &p_normal) {
	_in_contact = p_in_contact;
	_contact_body = p_body;
	// Both the pointer and its instance id are stored; get_contact_body reads only the id.
	_contact_body_id = p_body ? p_body->get_instance_id() : 0;
	_contact_point = p_point;
	_contact_normal = p_normal;
}

void VehicleWheel3D::_host_stub_contact(bool p_in_contact, Node3D *p_body, const Vector3 &p_point, const Vector3 &p_normal) {
	// Marks the contact as stubbed before storing it through the same path as a host-reported
	// contact.
	_contact_stubbed = true;
	_host_set_contact(p_in_contact, p_body, p_point, p_normal);
}

} // namespace godot

// Registers these classes with the host's engine class database; CollisionObject3D and
// PhysicsBody3D are registered as abstract.
HOST_REGISTER_ENGINE_CLASS(PhysicsMaterial)
HOST_REGISTER_ABSTRACT_ENGINE_CLASS(CollisionObject3D)
HOST_REGISTER_ABSTRACT_ENGINE_CLASS(PhysicsBody3D)
HOST_REGISTER_ENGINE_CLASS(StaticBody3D)
HOST_REGISTER_ENGINE_CLASS(RigidBody3D)
HOST_REGISTER_ENGINE_CLASS(VehicleBody3D)
HOST_REGISTER_ENGINE_CLASS(VehicleWheel3D)
