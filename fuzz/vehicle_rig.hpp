#pragma once
// What the vehicle fuzz targets share: a scene with a paved and an unpaved static body, a ray
// stub that answers each ray from the fuzzer's bytes (a miss, or a hit anywhere on the ray or
// off it, with any normal and collider), and the fuzzed body state.

#include "common.hpp"

#include "host_env.hpp"

#include <godot_cpp/classes/physics_direct_space_state3d.hpp>
#include <godot_cpp/classes/physics_ray_query_parameters3d.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/rid.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

struct VehicleScene {
	testenv::Scene scene;
	godot::StaticBody3D *paved = nullptr;
	godot::StaticBody3D *soft = nullptr;

	VehicleScene() {
		paved = memnew(godot::StaticBody3D);
		paved->add_to_group("paved");
		soft = memnew(godot::StaticBody3D);
		scene.root()->add_child(paved);
		scene.root()->add_child(soft);
	}

	// Answers every ray from p_in while it lives.
	void stub_rays(Reader &p_in, godot::Object *p_self) {
		godot::StaticBody3D *paved_body = paved;
		godot::StaticBody3D *soft_body = soft;
		godot::PhysicsDirectSpaceState3D::_host_set_ray_stub([&p_in, paved_body, soft_body, p_self](const godot::PhysicsRayQueryParameters3D &p_query) {
			godot::Dictionary hit;
			const uint8_t kind = p_in.byte();
			if (kind % 4 == 0) {
				return hit; // a miss
			}
			const godot::Vector3 from = p_query.get_from();
			const godot::Vector3 to = p_query.get_to();
			godot::Vector3 position;
			if (kind % 4 == 3) {
				position = p_in.vector3(); // anywhere at all
			} else {
				const float t = std::fabs(p_in.unit());
				position = from + (to - from) * t;
				p_in.note(position.x);
				p_in.note(position.y);
				p_in.note(position.z);
			}
			godot::Vector3 normal(0.0f, 1.0f, 0.0f);
			if (p_in.boolean()) {
				normal = p_in.vector3(1.0f);
			}
			godot::Object *collider = nullptr;
			switch (p_in.byte() % 4) {
				case 0:
					collider = paved_body;
					break;
				case 1:
					collider = soft_body;
					break;
				case 2:
					collider = p_self;
					break;
				default:
					break;
			}
			hit["position"] = position;
			hit["normal"] = normal;
			hit["collider"] = collider;
			hit["collider_id"] = collider ? (int64_t)collider->get_instance_id() : (int64_t)0;
			hit["rid"] = godot::RID();
			hit["shape"] = 0;
			return hit;
		});
	}

	~VehicleScene() { godot::PhysicsDirectSpaceState3D::_host_clear_ray_stub(); }
};

// Mass (as the engine takes it: it refuses a mass of zero or less), transform, velocities and
// sleeping from the fuzzer's bytes.
inline void fuzz_body_state(Reader &p_in, godot::RigidBody3D *p_body) {
	const float mass = p_in.real(5000.0f);
	if (!(mass <= 0.0f)) {
		p_body->set_mass(mass);
	}
	const godot::Transform3D xform = p_in.transform(1000.0f);
	const godot::Vector3 lin = p_in.vector3(100.0f);
	const godot::Vector3 ang = p_in.vector3(10.0f);
	p_body->_host_set_state(xform, lin, ang, p_in.boolean());
	// A basis given entry by entry can have any size; scale is not a state a body takes on.
	for (int r = 0; r < 3; r++) {
		p_in.note(xform.basis.rows[r].length() > 0.5f ? 1.0f : 0.0f);
	}
}

// A tick length: usually the engine's 1/60 s, sometimes anything.
inline double fuzz_delta(Reader &p_in) {
	if (p_in.byte() % 4 != 0) {
		return 1.0 / 60.0;
	}
	const float dt = p_in.real(1.0f);
	// Only a positive step is a tick the engine takes.
	if (!(dt > 0.0f)) {
		p_in.note(INFINITY);
	}
	return dt;
}

// Sets the float properties the fuzzer chooses (each one or not) and every bool property, by name
// as a script would.
template <size_t F, size_t B>
void fuzz_properties(Reader &p_in, godot::Object *p_body, const char *const (&p_floats)[F], const char *const (&p_bools)[B]) {
	for (const char *name : p_floats) {
		if (p_in.boolean()) {
			const float value = p_in.real(100.0f);
			p_body->set(name, value);
			if (verbose()) {
				std::fprintf(stderr, "set %s = %g\n", name, value);
			}
		}
	}
	for (const char *name : p_bools) {
		p_body->set(name, p_in.boolean());
	}
}

// Runs 1 to p_max_ticks ticks of a flying body; with moderate numbers everything the last tick
// applied and every float getter must be finite (aborts otherwise, which the fuzzer reports).
template <size_t G>
void tick_and_check(Reader &p_in, godot::RigidBody3D *p_body, int p_max_ticks, const char *const (&p_getters)[G]) {
	const int ticks = 1 + p_in.byte() % p_max_ticks;
	for (int t = 0; t < ticks; t++) {
		p_body->_host_clear_recorded_calls();
		const double dt = fuzz_delta(p_in);
		p_body->_physics_process(dt);
		if (verbose()) {
			const godot::Transform3D xf = p_body->get_global_transform();
			const godot::Vector3 v = p_body->get_linear_velocity();
			const godot::Vector3 w = p_body->get_angular_velocity();
			const godot::Vector3 i = p_body->get_inertia();
			std::fprintf(stderr, "tick %d dt=%g mass=%g basis=(%g %g %g | %g %g %g | %g %g %g) origin=(%g %g %g) v=(%g %g %g) w=(%g %g %g) inertia=(%g %g %g)\n", t, dt, p_body->get_mass(),
					xf.basis.rows[0].x, xf.basis.rows[0].y, xf.basis.rows[0].z, xf.basis.rows[1].x, xf.basis.rows[1].y, xf.basis.rows[1].z, xf.basis.rows[2].x, xf.basis.rows[2].y, xf.basis.rows[2].z,
					xf.origin.x, xf.origin.y, xf.origin.z, v.x, v.y, v.z, w.x, w.y, w.z, i.x, i.y, i.z);
			dump_calls("  body", p_body->_host_recorded_calls());
			for (const char *getter : p_getters) {
				std::fprintf(stderr, "  %s = %g\n", getter, (float)p_body->call(getter));
			}
		}
	}
	if (p_in.moderate()) {
		if (!finite_calls(p_body->_host_recorded_calls())) {
			abort();
		}
		for (const char *getter : p_getters) {
			if (!std::isfinite((float)p_body->call(getter))) {
				abort();
			}
		}
	}
}

} // namespace fuzz
