#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/variant/vector3.hpp>

#include <string>
#include <vector>

namespace host {

// One world-changing call a body or wheel received, kept until the next physics step.
struct RecordedCall {
	enum Kind {
		APPLY_FORCE, // a = force, b = position
		APPLY_CENTRAL_FORCE, // a = force
		APPLY_TORQUE, // a = torque
		APPLY_CENTRAL_IMPULSE, // a = impulse
		APPLY_IMPULSE, // a = impulse, b = position
		SET_SLEEPING, // flag
		SET_LINEAR_DAMP, // value
		SET_ANGULAR_DAMP, // value
		SET_LINEAR_DAMP_MODE, // ivalue
		SET_ANGULAR_DAMP_MODE, // ivalue
		SET_LINEAR_VELOCITY, // a
		SET_ANGULAR_VELOCITY, // a
		WHEEL_STEERING, // value
		WHEEL_ENGINE_FORCE, // value
		WHEEL_BRAKE, // value
		WHEEL_FRICTION_SLIP, // value
	};
	Kind kind = APPLY_FORCE;
	godot::Vector3 a;
	godot::Vector3 b;
	float value = 0;
	int ivalue = 0;
	bool flag = false;

	RecordedCall() {}
	RecordedCall(Kind p_kind) :
			kind(p_kind) {}
};

const char *recorded_call_name(RecordedCall::Kind p_kind);

} // namespace host
#pragma GCC visibility pop
