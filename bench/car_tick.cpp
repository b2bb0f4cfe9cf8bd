// Cost of a CarBody physics tick in the host world: the car's own tick alone (four real wheels on
// paved ground, cruising), and a whole physics frame of the world with one car in it.
#include "car_world.hpp"

#include <benchmark/benchmark.h>

using namespace godot;

namespace {

// A car circling flat out on a wide paved square, a few seconds into its run.
CarBody *make_scene(testenv::Scene &p_scene) {
	carworld::make_ground(p_scene.root(), true);
	CarBody *car = carworld::CarWorld::make_car(p_scene.root(), Transform3D(Basis(), Vector3(0, 0.9f, 0)));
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
		for (const CarBody::WheelRef &w : VehicleTestAccess::wheels(car)) {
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
	for (const CarBody::WheelRef &w : VehicleTestAccess::wheels(car)) {
		contacts += w.wheel->is_in_contact() ? 1 : 0;
	}
	state.counters["wheels_on_ground"] = contacts;
	state.counters["speed"] = car->get_linear_velocity().length();
	state.SetLabel("whole frame, 1 tick");
}
BENCHMARK(BM_CarPhysicsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
