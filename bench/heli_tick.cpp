// Cost of one helicopter physics tick in the host world: the whole physics frame (the tick, its
// altitude ray and the world step) and the tick alone.
#include "host_env.hpp"

#include <godot_cpp/classes/box_shape3d.hpp>
#include <godot_cpp/classes/collision_shape3d.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/classes/window.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/memory.hpp>

#include <benchmark/benchmark.h>

using namespace godot;

namespace {

CollisionShape3D *make_box(const Vector3 &p_size, const Vector3 &p_position) {
	Ref<BoxShape3D> box;
	box.instantiate();
	box->set_size(p_size);
	CollisionShape3D *shape = memnew(CollisionShape3D);
	shape->set_shape(box);
	shape->set_position(p_position);
	return shape;
}

// Ground with its top at y = 0 and one helicopter hovering by itself 20 m above it.
struct HoverWorld {
	testenv::Scene scene;
	RigidBody3D *heli = nullptr;

	HoverWorld() {
		StaticBody3D *ground = memnew(StaticBody3D);
		ground->add_child(make_box(Vector3(1000, 2, 1000), Vector3(0, -1, 0)));
		scene.root()->add_child(ground);

		heli = Object::cast_to<RigidBody3D>(ClassDB::instantiate("HeliBody").operator Object *());
		heli->set_mass(1200.0f);
		heli->call("set_box_inertia", Vector3(2.5f, 2.5f, 9.0f), 1.0);
		heli->add_child(make_box(Vector3(2.4f, 1.8f, 8.0f), Vector3(0, 0.9f, 0)));
		heli->set_position(Vector3(0, 20, 0));
		scene.root()->add_child(heli);
		heli->set("engine_on", true);
		// Spool up and settle into the hover before measuring.
		scene.physics_frames(600);
	}
};

void label(benchmark::State &state, const char *p_label) {
	state.SetItemsProcessed(state.iterations());
	state.SetLabel(p_label);
}

void BM_HeliPhysicsFrame(benchmark::State &state) {
	testenv::load_library();
	HoverWorld world;
	for (auto _ : state) {
		world.scene.tree()->physics_frame(1.0 / 60.0);
	}
	benchmark::DoNotOptimize(world.heli->get_linear_velocity());
	label(state, "whole frame, 1 tick");
}
BENCHMARK(BM_HeliPhysicsFrame)->Unit(benchmark::kMicrosecond);

void BM_HeliTickOnly(benchmark::State &state) {
	testenv::load_library();
	HoverWorld world;
	for (auto _ : state) {
		world.heli->_physics_process(1.0 / 60.0);
		world.heli->_host_clear_recorded_calls();
	}
	label(state, "1 ray, 1 tick");
}
BENCHMARK(BM_HeliTickOnly)->Unit(benchmark::kMicrosecond);

} // namespace
