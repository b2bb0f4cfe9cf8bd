// Cost of one helicopter physics tick in the host world: the whole physics frame (the tick, its
// altitude ray and the world step) and the tick alone.
#include "host_env.hpp"

#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/classes/window.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/memory.hpp>

#include <benchmark/benchmark.h>

using namespace godot;

namespace {

// Ground with its top at y = 0 and one helicopter hovering by itself 20 m above it.
struct HoverWorld {
	testenv::Scene scene;
	RID ground_shape;
	RID heli_shape;
	RigidBody3D *heli = nullptr;

	HoverWorld() {
		PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
		StaticBody3D *ground = memnew(StaticBody3D);
		ground_shape = ps->box_shape_create();
		ps->shape_set_data(ground_shape, Vector3(500, 1, 500));
		ps->body_add_shape(ground->get_rid(), ground_shape, Transform3D(Basis(), Vector3(0, -1, 0)));
		scene.root()->add_child(ground);

		heli = Object::cast_to<RigidBody3D>(ClassDB::instantiate("HeliBody").operator Object *());
		heli->set_mass(1200.0f);
		heli->call("set_box_inertia", Vector3(2.5f, 2.5f, 9.0f), 1.0);
		heli_shape = ps->box_shape_create();
		ps->shape_set_data(heli_shape, Vector3(1.2f, 0.9f, 4.0f));
		ps->body_add_shape(heli->get_rid(), heli_shape, Transform3D(Basis(), Vector3(0, 0.9f, 0)));
		heli->set_position(Vector3(0, 20, 0));
		scene.root()->add_child(heli);
		heli->set("engine_on", true);
		// Spool up and settle into the hover before measuring.
		scene.physics_frames(600);
	}

	~HoverWorld() {
		PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
		ps->free_rid(heli_shape);
		ps->free_rid(ground_shape);
	}
};

void label(benchmark::State &state) {
	state.SetItemsProcessed(state.iterations());
	state.SetLabel("1 tick");
}

void BM_HeliPhysicsFrame(benchmark::State &state) {
	testenv::load_library();
	HoverWorld world;
	for (auto _ : state) {
		world.scene.tree()->physics_frame(1.0 / 60.0);
	}
	benchmark::DoNotOptimize(world.heli->get_linear_velocity());
	label(state);
}
BENCHMARK(BM_HeliPhysicsFrame)->Unit(benchmark::kMicrosecond);

void BM_HeliTickOnly(benchmark::State &state) {
	testenv::load_library();
	HoverWorld world;
	for (auto _ : state) {
		world.heli->_physics_process(1.0 / 60.0);
		world.heli->_host_clear_recorded_calls();
	}
	label(state);
}
BENCHMARK(BM_HeliTickOnly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
