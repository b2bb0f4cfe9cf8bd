#pragma once
// A helicopter in a scene with the ground placed by a ray stub, for tests that run one tick at a
// time on the recording body. The body sits at the origin; the ground lies `ground_depth` below it,
// so the probe reads exactly that depth.

#include "host_env.hpp"

#include "vehicle_test_access.hpp"
#include "vehicles/heli_body.h"

#include <godot_cpp/classes/engine.hpp>
#include <godot_cpp/classes/physics_direct_space_state3d.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <host/physics_record.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace helitest {

const double kTick = 1.0 / 60.0;

class HeliTick : public testing::Test {
protected:
	testenv::Scene scene;
	godot::HeliBody *heli = nullptr;
	bool ground_present = true;
	float ground_depth = 10.0f; // ground lies this far below the body origin
	std::vector<godot::PhysicsRayQueryParameters3D *> queries;

	void SetUp() override {
		heli = memnew(godot::HeliBody);
		heli->set_mass(12.0f);
		heli->set_box_inertia(godot::Vector3(2, 3, 4), 1.0f); // (25, 20, 13)
		scene.root()->add_child(heli);
		godot::PhysicsDirectSpaceState3D::_host_set_ray_stub([this](const godot::PhysicsRayQueryParameters3D &q) {
			godot::Dictionary hit;
			if (ground_present) {
				hit["position"] = godot::Vector3(q.get_from().x, -ground_depth, q.get_from().z);
				hit["normal"] = godot::Vector3(0, 1, 0);
			}
			return hit;
		});
		place(ground_depth);
	}

	void TearDown() override {
		godot::PhysicsDirectSpaceState3D::_host_clear_ray_stub();
		godot::Engine::get_singleton()->_host_set_editor_hint(false);
	}

	// Puts the body at the origin with the ground p_depth below it.
	void place(float p_depth, const godot::Vector3 &p_velocity = godot::Vector3(), const godot::Vector3 &p_angular = godot::Vector3(), const godot::Basis &p_basis = godot::Basis()) {
		ground_depth = p_depth;
		heli->_host_set_state(godot::Transform3D(p_basis, godot::Vector3()), p_velocity, p_angular, false);
	}

	// One tick on a clean record.
	const std::vector<host::RecordedCall> &tick(double p_delta = kTick) {
		heli->_host_clear_recorded_calls();
		heli->_physics_process(p_delta);
		return heli->_host_recorded_calls();
	}

	// Runs the rotor up to full in one long tick, keeping the placed state.
	void spin_up() {
		heli->set_engine_on(true);
		tick(10.0);
		ASSERT_EQ(heli->get_rpm(), 1.0f);
	}
};

inline const host::RecordedCall *find_kind(const std::vector<host::RecordedCall> &p_calls, host::RecordedCall::Kind p_kind, int p_index = 0) {
	for (const host::RecordedCall &c : p_calls) {
		if (c.kind == p_kind && p_index-- == 0) {
			return &c;
		}
	}
	return nullptr;
}

} // namespace helitest

#define EXPECT_VEC_NEAR(m_actual, m_expected, m_tol)     \
	do {                                                 \
		const godot::Vector3 a_ = (m_actual);            \
		const godot::Vector3 e_ = (m_expected);          \
		EXPECT_NEAR(a_.x, e_.x, (m_tol)) << "x";         \
		EXPECT_NEAR(a_.y, e_.y, (m_tol)) << "y";         \
		EXPECT_NEAR(a_.z, e_.z, (m_tol)) << "z";         \
	} while (0)
