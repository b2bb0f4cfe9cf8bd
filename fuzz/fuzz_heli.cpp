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
		fuzz::fuzz_properties(in, body, kFloatProperties, kBoolProperties);

		rig.stub_rays(in, body);
		fuzz::tick_and_check(in, body, 3, kFloatGetters);
	}
	return 0;
}
