#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/physics_body3d.hpp>
#include <godot_cpp/classes/physics_material.hpp>
#include <host/contact_cache.hpp>
#include <host/physics_record.hpp>

#include <vector>

namespace godot {

class RigidBody3D : public PhysicsBody3D {
	GDHOST_CLASS(RigidBody3D, PhysicsBody3D)

public:
	enum FreezeMode {
		FREEZE_MODE_STATIC = 0,
		FREEZE_MODE_KINEMATIC = 1,
	};
	enum CenterOfMassMode {
		CENTER_OF_MASS_MODE_AUTO = 0,
		CENTER_OF_MASS_MODE_CUSTOM = 1,
	};
	enum DampMode {
		DAMP_MODE_COMBINE = 0,
		DAMP_MODE_REPLACE = 1,
	};

protected:
	float _mass = 1.0f;
	Vector3 _inertia;
	CenterOfMassMode _center_of_mass_mode = CENTER_OF_MASS_MODE_AUTO;
	Vector3 _center_of_mass;
	Ref<PhysicsMaterial> _material;
	Vector3 _linear_velocity;
	Vector3 _angular_velocity;
	float _gravity_scale = 1.0f;
	DampMode _linear_damp_mode = DAMP_MODE_COMBINE;
	DampMode _angular_damp_mode = DAMP_MODE_COMBINE;
	float _linear_damp = 0.0f;
	float _angular_damp = 0.0f;
	bool _sleeping = false;
	bool _can_sleep = true;
	bool _freeze = false;
	FreezeMode _freeze_mode = FREEZE_MODE_STATIC;

	// Forces and torques recorded since the start of the physics frame (world space; torques
	// include position x force of apply_force, i.e. about the body origin).
	Vector3 _host_force;
	Vector3 _host_torque;
	std::vector<host::RecordedCall> _host_calls;
	// What the next physics step integrates, then drops: the same sums, kept apart from the
	// records because forces applied between two frames act in the next step too.
	Vector3 _pending_force;
	Vector3 _pending_torque; // about the body origin
	Vector3 _pending_offset_force; // the part of _pending_force applied away from the origin
	float _still_time = 0.0f;
	bool _pushed_this_step = false;
	bool _first_integration = true;
	// The velocities before this step's forces, which a bouncing contact reflects.
	Vector3 _prev_linear_velocity;
	Vector3 _prev_angular_velocity;
	// Contacts with other bodies, kept between steps.
	std::vector<host::ContactPair> _host_contact_pairs;
	// Mass properties measured once per physics step (the shapes do not change within one).
	bool _mass_cache_valid = false;
	Vector3 _cached_center_of_mass;
	Basis _cached_inverse_inertia;

	void _host_measure_mass(Vector3 &r_center, Basis &r_inverse_inertia) const;

	void _host_record(const host::RecordedCall &p_call) { _host_calls.push_back(p_call); }
	void _host_engine_notification(int p_what) override;

public:
	void set_mass(float p_mass);
	float get_mass() const { return _mass; }
	void set_inertia(const Vector3 &p_inertia);
	Vector3 get_inertia() const { return _inertia; }
	void set_center_of_mass_mode(CenterOfMassMode p_mode) { _center_of_mass_mode = p_mode; }
	CenterOfMassMode get_center_of_mass_mode() const { return _center_of_mass_mode; }
	void set_center_of_mass(const Vector3 &p_center_of_mass) { _center_of_mass = p_center_of_mass; }
	Vector3 get_center_of_mass() const { return _center_of_mass; }
	void set_physics_material_override(const Ref<PhysicsMaterial> &p_physics_material_override) { _material = p_physics_material_override; }
	Ref<PhysicsMaterial> get_physics_material_override() const { return _material; }
	void set_linear_velocity(const Vector3 &p_linear_velocity);
	Vector3 get_linear_velocity() const { return _linear_velocity; }
	void set_angular_velocity(const Vector3 &p_angular_velocity);
	Vector3 get_angular_velocity() const { return _angular_velocity; }
	void set_gravity_scale(float p_gravity_scale) { _gravity_scale = p_gravity_scale; }
	float get_gravity_scale() const { return _gravity_scale; }
	void set_linear_damp_mode(DampMode p_linear_damp_mode);
	DampMode get_linear_damp_mode() const { return _linear_damp_mode; }
	void set_angular_damp_mode(DampMode p_angular_damp_mode);
	DampMode get_angular_damp_mode() const { return _angular_damp_mode; }
	void set_linear_damp(float p_linear_damp);
	float get_linear_damp() const { return _linear_damp; }
	void set_angular_damp(float p_angular_damp);
	float get_angular_damp() const { return _angular_damp; }
	void set_sleeping(bool p_sleeping);
	bool is_sleeping() const { return _sleeping; }
	void set_can_sleep(bool p_able_to_sleep) { _can_sleep = p_able_to_sleep; }
	bool is_able_to_sleep() const { return _can_sleep; }
	void set_freeze_enabled(bool p_freeze_mode);
	bool is_freeze_enabled() const { return _freeze; }
	void set_freeze_mode(FreezeMode p_freeze_mode);
	FreezeMode get_freeze_mode() const { return _freeze_mode; }
	void apply_central_impulse(const Vector3 &p_impulse);
	void apply_impulse(const Vector3 &p_impulse, const Vector3 &p_position = Vector3(0, 0, 0));
	void apply_central_force(const Vector3 &p_force);
	void apply_force(const Vector3 &p_force, const Vector3 &p_position = Vector3(0, 0, 0));
	void apply_torque(const Vector3 &p_torque);

	// Host access for tests: what this step applied, and placing the body in a state.
	const std::vector<host::RecordedCall> &_host_recorded_calls() const { return _host_calls; }
	void _host_clear_recorded_calls();
	Vector3 _host_accumulated_force() const { return _host_force; }
	Vector3 _host_accumulated_torque() const { return _host_torque; }
	void _host_set_state(const Transform3D &p_transform, const Vector3 &p_linear_velocity, const Vector3 &p_angular_velocity, bool p_sleeping);

	// Mass properties as the physics step uses them: the centre of mass in body coordinates, and
	// the inverse inertia tensor in world axes (from the inertia property when it is positive,
	// else from the collision shapes).
	Vector3 _host_center_of_mass_local() const;
	Basis _host_inverse_inertia_world() const;
	// Whether the physics step moves this body now (awake, not frozen, positive mass).
	bool _host_is_simulated() const;

	// The physics step, in the order the world calls it.
	void _host_begin_frame(); // drops the records of the previous frame
	void _host_begin_step(); // measures the mass properties for this step
	void _host_integrate_forces(float p_step); // gravity, damping, forces and torques into velocities
	void _host_apply_impulse_at(const Vector3 &p_impulse, const Vector3 &p_world_point); // no record
	void _host_solve_contacts_and_move(float p_step); // static contacts, then the new transform
	void _host_end_step() { _mass_cache_valid = false; }
};

} // namespace godot
#pragma GCC visibility pop
