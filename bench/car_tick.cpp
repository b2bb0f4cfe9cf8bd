// Cost of a CarBody physics tick in the host world: the car's own tick alone (four real wheels on
// paved ground, cruising), and a whole physics frame of the world with one car in it.
#include "host_env.hpp"
#include "vehicles/car_body.h"

#include <godot_cpp/classes/box_shape3d.hpp>
#include <godot_cpp/classes/collision_shape3d.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/classes/vehicle_wheel3d.hpp>

#include <benchmark/benchmark.h>

using namespace godot;

namespace {

void add_box(Node *p_body, const Vector3 &p_size, const Vector3 &p_offset) {
	Ref<BoxShape3D> box;
	box.instantiate();
	box->set_size(p_size);
	CollisionShape3D *shape = memnew(CollisionShape3D);
	shape->set_shape(box);
	shape->set_position(p_offset);
	p_body->add_child(shape);
}

// A car circling flat out on a wide paved square, a few seconds into its run.
CarBody *make_scene(testenv::Scene &p_scene) {
	StaticBody3D *road = memnew(StaticBody3D);
	road->add_to_group("paved");
	road->set_position(Vector3(0, -1, 0));
	add_box(road, Vector3(4000, 2, 4000), Vector3());
	p_scene.root()->add_child(road);

	CarBody *car = memnew(CarBody);
	car->set_position(Vector3(0, 0.9f, 0));
	car->set_linear_damp_mode(RigidBody3D::DAMP_MODE_REPLACE);
	add_box(car, Vector3(1.8f, 0.8f, 4.2f), Vector3(0, 0.3f, 0));
	const Vector3 positions[4] = { Vector3(0.8f, -0.2f, 1.3f), Vector3(-0.8f, -0.2f, 1.3f), Vector3(0.8f, -0.2f, -1.3f), Vector3(-0.8f, -0.2f, -1.3f) };
	for (int i = 0; i < 4; i++) {
		VehicleWheel3D *w = memnew(VehicleWheel3D);
		w->set_position(positions[i]);
		w->set_radius(0.35f);
		w->set_suspension_rest_length(0.3f);
		w->set_suspension_travel(0.3f);
		w->set_suspension_stiffness(40.0f);
		w->set_damping_compression(2.0f);
		w->set_damping_relaxation(2.5f);
		w->set_suspension_max_force(12000.0f);
		w->set_use_as_steering(i < 2);
		w->set_use_as_traction(i >= 2);
		car->add_child(w);
	}
	p_scene.root()->add_child(car);
	car->configure(1200, 6000, 50, 4.2f, 1.8f, 1.5f, 2.6f, 0.35f);
	p_scene.physics_frames(60);
	car->set_driven(true);
	car->set_drive_input(1);
	car->set_steer_input(0.1f);
	p_scene.physics_frames(180);
	return car;
}

void BM_CarTick(benchmark::State &state) {
	testenv::load_library();
	testenv::Scene scene;
	CarBody *car = make_scene(scene);
	for (auto _ : state) {
		car->_physics_process(1.0 / 60.0);
		// The records the body and wheels keep would grow without a physics step.
		car->_host_clear_recorded_calls();
		for (const CarBody::WheelRef &w : car->wheels) {
			w.wheel->_host_clear_recorded_calls();
		}
	}
	state.SetItemsProcessed(state.iterations());
	state.SetLabel("1 tick");
}
BENCHMARK(BM_CarTick)->Unit(benchmark::kMicrosecond);

void BM_CarPhysicsFrame(benchmark::State &state) {
	testenv::load_library();
	testenv::Scene scene;
	CarBody *car = make_scene(scene);
	for (auto _ : state) {
		scene.physics_frames(1);
	}
	state.SetItemsProcessed(state.iterations());
	// The car should still be on its wheels on the square at the end, not falling beside it.
	int contacts = 0;
	for (const CarBody::WheelRef &w : car->wheels) {
		contacts += w.wheel->is_in_contact() ? 1 : 0;
	}
	state.counters["wheels_on_ground"] = contacts;
	state.counters["speed"] = car->get_linear_velocity().length();
	state.SetLabel("whole frame, 1 tick");
}
BENCHMARK(BM_CarPhysicsFrame)->Unit(benchmark::kMicrosecond);

} // namespace

// The library is closed before static destruction begins, while everything it
// touches on the way out still exists.
int main(int argc, char **argv) {
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	testenv::unload_library();
	return 0;
}
