// One or two ticks of an AircraftBody from a fuzzed state: mass, transform, velocities, legs,
// tuning and pilot inputs set by name as a script would, and whatever the leg rays report.
// With moderate numbers everything it applies and reports must stay finite.
#include "vehicle_rig.hpp"

#include <godot_cpp/core/class_db.hpp>

#include <cstdio>
#include <cstdlib>

using namespace godot;

namespace {

const char *const kFloatProperties[] = { "wing_area", "thrust_max", "prop_v", "flaps_speed", "control_speed", "throttle", "elevator", "aileron", "rudder", "taxi" };
const char *const kBoolProperties[] = { "arcade", "brake", "engine_on", "piloted" };
const char *const kFloatGetters[] = { "get_rpm", "get_flaps", "get_airspeed", "get_alpha", "get_nose_steer", "get_vertical_speed", "get_last_touchdown_vs" };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz::begin_input();
	fuzz::Reader in(p_data, p_size);
	{
		fuzz::VehicleScene rig;
		RigidBody3D *body = Object::cast_to<RigidBody3D>(ClassDB::instantiate("AircraftBody"));
		if (body == nullptr) {
			abort();
		}
		rig.scene.root()->add_child(body);
		fuzz::fuzz_body_state(in, body);

		const int legs = in.byte() % 5;
		for (int i = 0; i < legs; i++) {
			const Vector3 pos = in.vector3(10.0f);
			const float radius = in.real(2.0f);
			const bool steer = in.boolean();
			const float spring = in.real(200000.0f);
			body->call("add_leg", pos, radius, steer, spring);
			if (fuzz::verbose()) {
				std::fprintf(stderr, "add_leg (%g %g %g) radius=%g steer=%d spring=%g\n", pos.x, pos.y, pos.z, radius, (int)steer, spring);
			}
		}
		if (in.byte() % 4 == 0) {
			body->call("set_box_inertia", in.vector3(30.0f), in.real(2.0f));
		}
		if (in.byte() % 4 == 0) {
			body->set_center_of_mass_mode(RigidBody3D::CENTER_OF_MASS_MODE_CUSTOM);
			body->set_center_of_mass(in.vector3(5.0f));
		}
		fuzz::fuzz_properties(in, body, kFloatProperties, kBoolProperties);

		rig.stub_rays(in, body);
		fuzz::tick_and_check(in, body, 2, kFloatGetters);
	}
	return 0;
}
