#pragma once
// Helpers for the aircraft's per-tick tests: a recording body in a scene tree, ground placed by
// a ray stub, and filters over what one tick applied.

#include "host_env.hpp"
#include "vehicle_test_access.hpp"
#include "vehicles/aircraft_body.h"

#include <godot_cpp/classes/physics_direct_space_state3d.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <host/physics_record.hpp>

#include <functional>
#include <vector>

namespace aircraft_test {

using Access = godot::VehicleTestAccess;
using godot::Basis;
using godot::Dictionary;
using godot::Object;
using godot::PhysicsDirectSpaceState3D;
using godot::PhysicsRayQueryParameters3D;
using godot::Transform3D;
using godot::Vector3;
using Call = host::RecordedCall;

constexpr double kDt = 1.0 / 60.0;

// The result of a ray that reaches ground `p_depth` below its start, straight down (the rays of an
// unrotated body), or a miss when the ground is beyond the ray's end.
inline Dictionary hit_below(const PhysicsRayQueryParameters3D &p_query, float p_depth, Object *p_collider, Vector3 p_normal = Vector3(0, 1, 0)) {
	Dictionary d;
	const Vector3 from = p_query.get_from();
	if (p_depth > (p_query.get_to() - from).length()) {
		return d;
	}
	d["position"] = Vector3(from.x, from.y - p_depth, from.z);
	d["normal"] = p_normal;
	d["collider"] = p_collider;
	d["collider_id"] = p_collider ? (int64_t)p_collider->get_instance_id() : (int64_t)0;
	d["rid"] = godot::RID();
	d["shape"] = 0;
	return d;
}

// Sets a ray stub for its lifetime and counts the queries it answers.
class RayStub {
public:
	struct Query {
		Vector3 from;
		Vector3 to;
		uint32_t mask = 0;
		godot::TypedArray<godot::RID> exclude;
		bool bodies = false;
		bool areas = false;
	};
	std::vector<Query> queries;

	explicit RayStub(std::function<Dictionary(const PhysicsRayQueryParameters3D &)> p_answer) {
		PhysicsDirectSpaceState3D::_host_set_ray_stub([this, p_answer](const PhysicsRayQueryParameters3D &q) {
			queries.push_back({ q.get_from(), q.get_to(), q.get_collision_mask(), q.get_exclude(), q.is_collide_with_bodies_enabled(), q.is_collide_with_areas_enabled() });
			return p_answer(q);
		});
	}
	~RayStub() { PhysicsDirectSpaceState3D::_host_clear_ray_stub(); }
	RayStub(const RayStub &) = delete;
	RayStub &operator=(const RayStub &) = delete;
};

// An aircraft (mass 1000 unless changed) in a fresh scene, with a paved runway body and a grass
// body to stand for colliders.
struct Rig {
	testenv::Scene scene;
	godot::AircraftBody *body = nullptr;
	godot::StaticBody3D *runway = nullptr;
	godot::StaticBody3D *grass = nullptr;

	explicit Rig(float p_mass = 1000.0f) {
		runway = memnew(godot::StaticBody3D);
		runway->add_to_group("paved");
		grass = memnew(godot::StaticBody3D);
		scene.root()->add_child(runway);
		scene.root()->add_child(grass);
		body = memnew(godot::AircraftBody);
		scene.root()->add_child(body);
		body->set_mass(p_mass);
	}

	void place(const Vector3 &p_velocity, const Vector3 &p_angular = Vector3(), const Basis &p_basis = Basis()) {
		body->_host_set_state(Transform3D(p_basis, Vector3()), p_velocity, p_angular, false);
	}

	// Runs one tick directly and leaves what it applied in the body's records.
	void tick(double p_delta = kDt) {
		body->_host_clear_recorded_calls();
		body->_physics_process(p_delta);
	}

	const std::vector<Call> &calls() const { return body->_host_recorded_calls(); }

	std::vector<Call> of_kind(Call::Kind p_kind) const {
		std::vector<Call> out;
		for (const Call &c : calls()) {
			if (c.kind == p_kind) {
				out.push_back(c);
			}
		}
		return out;
	}

	// The central forces applied after the last leg force: aerodynamics, thrust, arcade forces.
	std::vector<Call> flight_forces() const {
		std::vector<Call> out;
		for (const Call &c : calls()) {
			if (c.kind == Call::APPLY_FORCE) {
				out.clear();
			} else if (c.kind == Call::APPLY_CENTRAL_FORCE) {
				out.push_back(c);
			}
		}
		return out;
	}

	// The central forces applied before each leg's own force: the taxi drive or hold.
	std::vector<Call> leg_drives() const {
		std::vector<Call> out;
		std::vector<Call> pending;
		for (const Call &c : calls()) {
			if (c.kind == Call::APPLY_CENTRAL_FORCE) {
				pending.push_back(c);
			} else if (c.kind == Call::APPLY_FORCE) {
				out.insert(out.end(), pending.begin(), pending.end());
				pending.clear();
			}
		}
		return out;
	}
};

} // namespace aircraft_test
