// One or two ticks of a CarBody from a fuzzed state: configure, inputs and soft grip set by name
// as a script would, four wheels whose contacts (point, normal, body: paved, soft, a moving
// rigid platform or none) come from the fuzzer's bytes. With moderate numbers everything it
// applies to itself, its wheels and the platform must stay finite.
#include "vehicle_rig.hpp"

#include <godot_cpp/classes/vehicle_body3d.hpp>
#include <godot_cpp/classes/vehicle_wheel3d.hpp>
#include <godot_cpp/core/class_db.hpp>

#include <cstdio>
#include <cstdlib>

using namespace godot;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz::begin_input();
	fuzz::Reader in(p_data, p_size);
	{
		fuzz::VehicleScene rig;
		RigidBody3D *platform = memnew(RigidBody3D);
		rig.scene.root()->add_child(platform);
		// Set up before the car exists, with an identity transform and two fuzzed vectors (spans
		// 20 and 2), so a wheel that stands on it touches a body that is already moving.
		platform->_host_set_state(Transform3D(), in.vector3(20.0f), in.vector3(2.0f), false);

		VehicleBody3D *car = Object::cast_to<VehicleBody3D>(ClassDB::instantiate("CarBody"));
		if (car == nullptr) {
			abort();
		}
		// Null-filled; only the first wheel_count slots are used, and there are at most four
		// because byte() % 5 tops out at 4.
		VehicleWheel3D *wheels[4] = {};
		const int wheel_count = in.byte() % 5;
		for (int i = 0; i < wheel_count; i++) {
			wheels[i] = memnew(VehicleWheel3D);
			wheels[i]->set_position(in.vector3(3.0f));
			wheels[i]->set_use_as_steering(in.boolean());
			wheels[i]->set_use_as_traction(in.boolean());
			// The wheels become children before the car enters the tree, so they are already there
			// when it does.
			car->add_child(wheels[i]);
		}
		rig.scene.root()->add_child(car);
		if (in.boolean()) {
			// The eight values are read into an array first so that the bytes are always consumed
			// in the same order, with a[0] taking the first of them.
			float a[8];
			for (float &v : a) {
				v = in.real(5000.0f);
			}
			car->call("configure", a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
		}
		if (in.boolean()) {
			car->call("collect_wheels");
		}
		fuzz::fuzz_body_state(in, car);
		car->set("drive_input", in.unit());
		car->set("steer_input", in.unit());
		car->set("handbrake", in.boolean());
		car->set("driven", in.boolean());
		if (in.boolean()) {
			car->set("soft_grip", in.real(2.0f));
		}
		if (in.boolean()) {
			car->call("reset_upright");
		}

		const int ticks = 1 + in.byte() % 2;
		for (int t = 0; t < ticks; t++) {
			for (int i = 0; i < wheel_count; i++) {
				Node3D *ground = nullptr;
				// Residue 3 leaves ground null, which gives a contact with no body under it.
				switch (in.byte() % 4) {
					case 0:
						ground = rig.paved;
						break;
					case 1:
						ground = rig.soft;
						break;
					case 2:
						ground = platform;
						break;
					default:
						break;
				}
				const bool contact = in.byte() % 4 != 0;
				// By default the contact sits 0.35 below the wheel; in one case out of four the
				// selector byte puts an arbitrary point in its place, and likewise an arbitrary,
				// unnormalised normal below.
				Vector3 point = wheels[i]->get_global_position() - Vector3(0.0f, 0.35f, 0.0f);
				if (in.byte() % 4 == 0) {
					point = in.vector3();
				}
				Vector3 normal(0.0f, 1.0f, 0.0f);
				if (in.byte() % 4 == 0) {
					normal = in.vector3(1.0f);
				}
				wheels[i]->_host_stub_contact(contact, ground, point, normal);
				wheels[i]->_host_clear_recorded_calls();
			}
			// Recorded calls are cleared at the start of every tick, so the check after the loop
			// sees only the last tick's calls.
			car->_host_clear_recorded_calls();
			platform->_host_clear_recorded_calls();
			car->_physics_process(fuzz::fuzz_delta(in));
			if (fuzz::verbose()) {
				fuzz::dump_calls("  car", car->_host_recorded_calls());
				fuzz::dump_calls("  platform", platform->_host_recorded_calls());
				for (int i = 0; i < wheel_count; i++) {
					fuzz::dump_calls("  wheel", wheels[i]->_host_recorded_calls());
				}
			}
		}

		// Only inputs whose drawn floats were all moderate must give finite results; the others
		// only have to run to the end.
		if (in.moderate()) {
			bool finite = fuzz::finite_calls(car->_host_recorded_calls()) && fuzz::finite_calls(platform->_host_recorded_calls());
			for (int i = 0; i < wheel_count; i++) {
				finite = finite && fuzz::finite_calls(wheels[i]->_host_recorded_calls());
			}
			const char *getters[] = { "get_engine_rpm", "get_load", "get_throttle", "get_brake", "get_paved_share", "get_steer_angle", "forward_speed" };
			for (const char *getter : getters) {
				// Because of the &&, no more getters are called after the first non-finite result.
				finite = finite && std::isfinite((float)car->call(getter));
			}
			if (!finite) {
				abort();
			}
		}
	}
	return 0;
}
