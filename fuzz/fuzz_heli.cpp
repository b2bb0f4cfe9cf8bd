// One or two ticks of a HeliBody from a fuzzed state: mass, transform, velocities, tuning and
// inputs set by name as a script would, and whatever the altitude probe reports. With moderate
// numbers everything it applies and reports must stay finite.
#include "vehicle_rig.hpp"

#include <godot_cpp/core/class_db.hpp>

#include <cstdio>
#include <cstdlib>

using namespace godot;

namespace {

const char *const kFloatProperties[] = { "collective", "pitch_in", "side_in", "yaw_in", "climb", "max_lift_g" };
const char *const kBoolProperties[] = { "engine_on", "piloted", "acro" };
const char *const kFloatGetters[] = { "get_rpm", "get_lift", "get_altitude", "get_airspeed" };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz::begin_input();
	fuzz::Reader in(p_data, p_size);
	{
		fuzz::VehicleScene rig;
		RigidBody3D *body = Object::cast_to<RigidBody3D>(ClassDB::instantiate("HeliBody"));
		if (body == nullptr) {
			abort();
		}
		rig.scene.root()->add_child(body);
		fuzz::fuzz_body_state(in, body);
		if (in.byte() % 4 == 0) {
			body->call("set_box_inertia", in.vector3(30.0f), in.real(2.0f));
		}
		for (const char *name : kFloatProperties) {
			if (in.boolean()) {
				const float value = in.real(100.0f);
				body->set(name, value);
				if (fuzz::verbose()) {
					std::fprintf(stderr, "set %s = %g\n", name, value);
				}
			}
		}
		for (const char *name : kBoolProperties) {
			body->set(name, in.boolean());
		}

		rig.stub_rays(in, body);
		const int ticks = 1 + in.byte() % 3;
		for (int t = 0; t < ticks; t++) {
			body->_host_clear_recorded_calls();
			const double dt = fuzz::fuzz_delta(in);
			body->_physics_process(dt);
			if (fuzz::verbose()) {
				const Transform3D xf = body->get_global_transform();
				std::fprintf(stderr, "tick %d dt=%g mass=%g basis=(%g %g %g | %g %g %g | %g %g %g) origin=(%g %g %g) v=(%g %g %g) w=(%g %g %g) inertia=(%g %g %g)\n", t, dt, body->get_mass(),
						xf.basis.rows[0].x, xf.basis.rows[0].y, xf.basis.rows[0].z, xf.basis.rows[1].x, xf.basis.rows[1].y, xf.basis.rows[1].z, xf.basis.rows[2].x, xf.basis.rows[2].y, xf.basis.rows[2].z,
						xf.origin.x, xf.origin.y, xf.origin.z, body->get_linear_velocity().x, body->get_linear_velocity().y, body->get_linear_velocity().z,
						body->get_angular_velocity().x, body->get_angular_velocity().y, body->get_angular_velocity().z, body->get_inertia().x, body->get_inertia().y, body->get_inertia().z);
				fuzz::dump_calls("  body", body->_host_recorded_calls());
				for (const char *getter : kFloatGetters) {
					std::fprintf(stderr, "  %s = %g\n", getter, (float)body->call(getter));
				}
			}
		}

		if (in.moderate()) {
			if (!fuzz::finite_calls(body->_host_recorded_calls())) {
				abort();
			}
			for (const char *getter : kFloatGetters) {
				if (!std::isfinite((float)body->call(getter))) {
					abort();
				}
			}
		}
	}
	return 0;
}
