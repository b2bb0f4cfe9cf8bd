/*
 * Declares a vehicle wheel node in two parts: tuning values that scripts set, and contact,
 * suspension and tyre state that VehicleBody3D writes during its physics step through friend
 * access. The wheel's mount on the chassis is kept in body axes (_chassis_point, _direction_cs,
 * _axle_cs), and world-space copies are kept alongside for the current step. Getters such as
 * is_in_contact, get_skidinfo and get_rpm read the state back. Tests can pin a contact through the
 * _host_ stub calls, and _contact_stubbed records whether a stub is active.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/node3d.hpp>
#include <host/physics_record.hpp>

#include <vector>

namespace godot {

// Forward-declared for the friend declaration below, which lets the vehicle step read and write
// the protected fields.
class VehicleBody3D;

class VehicleWheel3D : public Node3D {
	GDHOST_CLASS(VehicleWheel3D, Node3D)

	friend class VehicleBody3D;

protected:
	// The inline setters store their values without clamping. set_friction_slip, set_engine_force,
	// set_brake and set_steering are declared without a body here.
	float _radius = 0.5f;
	float _suspension_rest_length = 0.15f;
	float _suspension_travel = 0.2f;
	float _suspension_stiffness = 5.88f;
	float _damping_compression = 0.83f;
	float _damping_relaxation = 0.88f;
	float _friction_slip = 10.5f;
	float _max_suspension_force = 6000.0f;
	float _roll_influence = 0.1f;
	float _engine_force = 0.0f;
	float _brake = 0.0f;
	float _steering = 0.0f;
	// Both flags start off, so a new wheel is neither a traction wheel nor a steering wheel until
	// one is set.
	bool _use_as_traction = false;
	bool _use_as_steering = false;

	// Contact state, written by the vehicle's physics step (or stubbed by tests).
	bool _in_contact = false;
	// A raw pointer, with the contacted body's id kept next to it in _contact_body_id.
	// get_contact_body is declared separately rather than returning this field inline.
	Node3D *_contact_body = nullptr;
	uint64_t _contact_body_id = 0;
	Vector3 _contact_point;
	Vector3 _contact_normal;
	// Cleared by _host_clear_stub and reported by _host_is_stubbed.
	bool _contact_stubbed = false;
	// Read by tests through _host_recorded_calls and emptied by _host_clear_recorded_calls.
	std::vector<host::RecordedCall> _host_calls;

	// Suspension and tyre state of the last physics step.
	float _suspension_length = 0.15f;
	float _suspension_relative_velocity = 0.0f;
	float _clipped_inv_contact_dot = 1.0f;
	float _suspension_force = 0.0f;
	// Starts at 1 and is read back through get_skidinfo.
	float _skid_info = 1.0f;
	float _rpm = 0.0f;
	float _rotation = 0.0f;
	float _delta_rotation = 0.0f;

	// Where the wheel hangs, taken from its transform when it enters the vehicle: the hard
	// point, the suspension direction and the axle, in the body's axes.
	Vector3 _chassis_point;
	// Until set from the wheel's transform, the suspension points straight down (-Y) and the axle
	// lies along +X, both in the body's axes.
	Vector3 _direction_cs = Vector3(0, -1, 0);
	Vector3 _axle_cs = Vector3(1, 0, 0);
	// The same in world space for this step, and the wheel's own world transform.
	Vector3 _hard_point_ws;
	Vector3 _direction_ws;
	Vector3 _axle_ws;
	Transform3D _world_transform;

	void _host_engine_notification(int p_what) override;

public:
	// Several setters below name their parameter p_length even though the value is not a length.
	// Each one stores into the field its getter returns.
	void set_radius(float p_length) { _radius = p_length; }
	float get_radius() const { return _radius; }
	void set_suspension_rest_length(float p_length) { _suspension_rest_length = p_length; }
	float get_suspension_rest_length() const { return _suspension_rest_length; }
	void set_suspension_travel(float p_length) { _suspension_travel = p_length; }
	float get_suspension_travel() const { return _suspension_travel; }
	void set_suspension_stiffness(float p_length) { _suspension_stiffness = p_length; }
	float get_suspension_stiffness() const { return _suspension_stiffness; }
	// The accessor names differ from the field they use, _max_suspension_force.
	void set_suspension_max_force(float p_length) { _max_suspension_force = p_length; }
	float get_suspension_max_force() const { return _max_suspension_force; }
	void set_damping_compression(float p_length) { _damping_compression = p_length; }
	float get_damping_compression() const { return _damping_compression; }
	void set_damping_relaxation(float p_length) { _damping_relaxation = p_length; }
	float get_damping_relaxation() const { return _damping_relaxation; }
	void set_roll_influence(float p_roll_influence) { _roll_influence = p_roll_influence; }
	float get_roll_influence() const { return _roll_influence; }
	void set_use_as_traction(bool p_enable) { _use_as_traction = p_enable; }
	bool is_used_as_traction() const { return _use_as_traction; }
	void set_use_as_steering(bool p_enable) { _use_as_steering = p_enable; }
	bool is_used_as_steering() const { return _use_as_steering; }
	void set_friction_slip(float p_length);
	float get_friction_slip() const { return _friction_slip; }
	bool is_in_contact() const { return _in_contact; }
	Node3D *get_contact_body() const;
	Vector3 get_contact_point() const { return _contact_point; }
	Vector3 get_contact_normal() const { return _contact_normal; }
	void set_engine_force(float p_engine_force);
	float get_engine_force() const { return _engine_force; }
	void set_brake(float p_brake);
	float get_brake() const { return _brake; }
	void set_steering(float p_steering);
	float get_steering() const { return _steering; }
	float get_skidinfo() const { return _skid_info; }
	float get_rpm() const { return _rpm; }

	// Host access for tests: recorded calls, and a stubbed contact that the physics step keeps.
	const std::vector<host::RecordedCall> &_host_recorded_calls() const { return _host_calls; }
	void _host_clear_recorded_calls() { _host_calls.clear(); }
	// With only the flag given, the stub describes a contact with no body, at the origin, with the
	// normal pointing up along +Y.
	void _host_stub_contact(bool p_in_contact, Node3D *p_body = nullptr, const Vector3 &p_point = Vector3(), const Vector3 &p_normal = Vector3(0, 1, 0));
	// Only the flag is reset, so the contact fields keep the stubbed values.
	void _host_clear_stub() { _contact_stubbed = false; }
	bool _host_is_stubbed() const { return _contact_stubbed; }
	void _host_set_contact(bool p_in_contact, Node3D *p_body, const Vector3 &p_point, const Vector3 &p_normal);
};

} // namespace godot
#pragma GCC visibility pop
