/*
 * Builds one scene for per-tick car tests: a CarBody with four stubbed VehicleWheel3D children,
 * plus three ground nodes (a StaticBody3D in group "paved", an ungrouped StaticBody3D and a
 * RigidBody3D platform). Each wheel's contact is stubbed through on and all_on. The car's
 * transform and velocities are set directly through place. tick clears every recorded call before
 * running one physics step, so any record read afterwards comes from that step alone. calls_of and
 * values_of filter recorded host calls by kind for the assertions.
 */
#pragma once
// A car with four stubbed wheels in a scene, for per-tick tests: front wheels steer, rear wheels
// drive. Ground nodes for paved, soft and moving ground are in the same scene.
#include "host_env.hpp"
#include "vehicle_test_access.hpp"
#include "vehicles/car_body.h"

#include <godot_cpp/classes/engine.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/classes/vehicle_wheel3d.hpp>
#include <host/physics_record.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace cartest {

using godot::Basis;
using godot::CarBody;
using godot::Node3D;
using godot::RigidBody3D;
using godot::StaticBody3D;
using godot::Transform3D;
using godot::Vector3;
using godot::VehicleWheel3D;
using Kind = host::RecordedCall::Kind;
using Access = godot::VehicleTestAccess;

// One physics step at 60 Hz; kDt is the same step as a float, for methods that take float steps.
constexpr double kDelta = 1.0 / 60.0;
constexpr float kDt = (float)kDelta;

// Indices into CarRig::wheel in constructor order: FL and FR sit at z = 1.3, RL and RR at z =
// -1.3, with FL and RL at x = 0.8.
enum WheelIndex { FL = 0,
	FR = 1,
	RL = 2,
	RR = 3 };

// Keeps the matching calls in recorded order, so index n of the result is the n-th call of that
// kind.
inline std::vector<host::RecordedCall> calls_of(const std::vector<host::RecordedCall> &p_calls, Kind p_kind) {
	std::vector<host::RecordedCall> out;
	for (const host::RecordedCall &c : p_calls) {
		if (c.kind == p_kind) {
			out.push_back(c);
		}
	}
	return out;
}

// Only the value field of each matching call is kept, for wheel calls that carry one scalar.
inline std::vector<float> values_of(const VehicleWheel3D *p_wheel, Kind p_kind) {
	std::vector<float> out;
	for (const host::RecordedCall &c : calls_of(p_wheel->_host_recorded_calls(), p_kind)) {
		out.push_back(c.value);
	}
	return out;
}

inline void expect_vec_near(const Vector3 &p_actual, const Vector3 &p_expected, float p_tol) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_tol);
	EXPECT_NEAR(p_actual.y, p_expected.y, p_tol);
	EXPECT_NEAR(p_actual.z, p_expected.z, p_tol);
}

struct CarRig {
	testenv::Scene scene;
	CarBody *car = nullptr;
	// A test that deletes a wheel sets its slot to null; clear skips null slots.
	VehicleWheel3D *wheel[4] = {};
	StaticBody3D *paved = nullptr;
	StaticBody3D *soft = nullptr;
	RigidBody3D *platform = nullptr;

	// p_configure: give the car the usual 1200 kg tuning (else it keeps the constructor defaults).
	explicit CarRig(bool p_configure = true) {
		paved = memnew(StaticBody3D);
		paved->add_to_group("paved");
		scene.root()->add_child(paved);
		soft = memnew(StaticBody3D);
		scene.root()->add_child(soft);
		platform = memnew(RigidBody3D);
		scene.root()->add_child(platform);

		car = memnew(CarBody);
		const Vector3 positions[4] = { Vector3(0.8f, -0.3f, 1.3f), Vector3(-0.8f, -0.3f, 1.3f), Vector3(0.8f, -0.3f, -1.3f), Vector3(-0.8f, -0.3f, -1.3f) };
		for (int i = 0; i < 4; i++) {
			wheel[i] = memnew(VehicleWheel3D);
			wheel[i]->set_position(positions[i]);
			// Wheels 0 and 1 (front) steer and wheels 2 and 3 (rear) drive.
			wheel[i]->set_use_as_steering(i < 2);
			wheel[i]->set_use_as_traction(i >= 2);
			car->add_child(wheel[i]);
		}
		scene.root()->add_child(car);
		if (p_configure) {
			car->configure(1200, 6000, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f);
		}
		// Every wheel starts on the paved body, so a test wanting other ground must call on or
		// all_on again.
		all_on(paved);
	}

	// Every wheel touches p_body just below itself (null: in the air).
	void all_on(Node3D *p_body) {
		for (int i = 0; i < 4; i++) {
			on(i, p_body);
		}
	}

	void on(int p_index, Node3D *p_body, const Vector3 &p_normal = Vector3(0, 1, 0)) {
		VehicleWheel3D *w = wheel[p_index];
		if (p_body == nullptr) {
			w->_host_stub_contact(false);
			return;
		}
		// The contact point lies 0.35 below the wheel, taken through the car's current transform,
		// so call place before on if the car is to stand elsewhere.
		const Vector3 p = car->get_global_transform().xform(w->get_position()) - Vector3(0, 0.35f, 0);
		w->_host_stub_contact(true, p_body, p, p_normal);
	}

	void contact_without_body(int p_index) {
		VehicleWheel3D *w = wheel[p_index];
		// Contact with a null body, at the wheel's own global position rather than 0.35 below it.
		w->_host_stub_contact(true, nullptr, w->get_global_position(), Vector3(0, 1, 0));
	}

	void place(const Vector3 &p_velocity, const Basis &p_basis = Basis(), const Vector3 &p_angular = Vector3(), const Vector3 &p_origin = Vector3()) {
		// Sets basis, origin, velocity and angular velocity in one host call.
		car->_host_set_state(Transform3D(p_basis, p_origin), p_velocity, p_angular, false);
	}

	void clear() {
		// Only the car, the platform and the wheels still present are cleared; the two static
		// bodies are left alone.
		car->_host_clear_recorded_calls();
		platform->_host_clear_recorded_calls();
		for (VehicleWheel3D *w : wheel) {
			if (w) {
				w->_host_clear_recorded_calls();
			}
		}
	}

	// Clearing first means the records seen after tick belong to this step only.
	void tick(double p_delta = kDelta) {
		clear();
		car->_physics_process(p_delta);
	}

	std::vector<host::RecordedCall> car_calls(Kind p_kind) const { return calls_of(car->_host_recorded_calls(), p_kind); }
};

} // namespace cartest
