// Cost of one physics tick of an AircraftBody with three legs standing on a runway in the host
// world: the aircraft's own tick (three ray queries and its forces), and a whole physics frame
// with the world step.
#include "host_env.hpp"
#include "vehicles/aircraft_body.h"

#include <godot_cpp/classes/box_shape3d.hpp>
#include <godot_cpp/classes/collision_shape3d.hpp>
#include <godot_cpp/classes/static_body3d.hpp>

#include <benchmark/benchmark.h>

using namespace godot;

namespace {

struct Field {
	testenv::Scene scene;
	AircraftBody *plane = nullptr;

	Field() {
		StaticBody3D *runway = memnew(StaticBody3D);
		runway->add_to_group("paved");
		CollisionShape3D *shape = memnew(CollisionShape3D);
		Ref<BoxShape3D> box;
		box.instantiate();
		box->set_size(Vector3(60, 2, 3000));
		shape->set_shape(box);
		runway->add_child(shape);
		runway->set_position(Vector3(0, -1, 1200));
		scene.root()->add_child(runway);

		plane = memnew(AircraftBody);
		plane->set_mass(15000);
		plane->set_linear_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
		plane->set_angular_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
		plane->set_position(Vector3(0, 1.7f, 0));
		scene.root()->add_child(plane);
		plane->set_box_inertia(Vector3(14, 3, 16), 1);
		plane->add_leg(Vector3(2.5f, -1.2f, -1), 0.5f, false, 600000);
		plane->add_leg(Vector3(-2.5f, -1.2f, -1), 0.5f, false, 600000);
		plane->add_leg(Vector3(0, -1.2f, 4), 0.5f, true, 300000);
		plane->set_engine_on(true);
		// Parked on its legs with the engine idling: every leg touches, the main legs hold.
		scene.physics_frames(120);
	}
};

void BM_AircraftTick(benchmark::State &state) {
	testenv::load_library();
	Field field;
	for (auto _ : state) {
		field.plane->_host_clear_recorded_calls();
		field.plane->_physics_process(1.0 / 60.0);
	}
	if (field.plane->get_leg_count() != 3 || !field.plane->get_leg_contact(2)) {
		state.SkipWithError("the aircraft is not standing on its three legs");
	}
	state.SetItemsProcessed(state.iterations());
	state.SetLabel("3 legs, 1 tick");
}
BENCHMARK(BM_AircraftTick)->Unit(benchmark::kMicrosecond);

void BM_AircraftPhysicsFrame(benchmark::State &state) {
	testenv::load_library();
	Field field;
	for (auto _ : state) {
		field.scene.physics_frames(1);
	}
	state.SetItemsProcessed(state.iterations());
	state.SetLabel("3 legs, whole frame, 1 tick");
}
BENCHMARK(BM_AircraftPhysicsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
