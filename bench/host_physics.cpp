// One physics step of the host world as an aircraft sees it: one aircraft-sized rigid body (a box
// resting on flat ground) and three landing-gear rays per step.
#include "host_env.hpp"

#include <benchmark/benchmark.h>
#include <godot_cpp/classes/box_shape3d.hpp>
#include <godot_cpp/classes/collision_shape3d.hpp>
#include <godot_cpp/classes/physics_direct_space_state3d.hpp>
#include <godot_cpp/classes/physics_ray_query_parameters3d.hpp>
#include <godot_cpp/classes/rigid_body3d.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/classes/world3d.hpp>
#include <godot_cpp/classes/world_boundary_shape3d.hpp>

using namespace godot;

namespace {

// A flat ground plane and one 9000 kg box body resting on it. The scene member is declared first,
// so it exists before the constructor body adds nodes to its root.
struct AircraftWorld {
	testenv::Scene scene;
	RigidBody3D *aircraft = nullptr;
	AircraftWorld();
};

AircraftWorld::AircraftWorld() {
	StaticBody3D *ground = memnew(StaticBody3D);
	CollisionShape3D *ground_shape = memnew(CollisionShape3D);
	// A world boundary shape left at its default plane faces up through the origin, so the ground
	// surface is y = 0.
	Ref<WorldBoundaryShape3D> plane;
	plane.instantiate();
	ground_shape->set_shape(plane);
	ground->add_child(ground_shape);
	scene.root()->add_child(ground);

	aircraft = memnew(RigidBody3D);
	aircraft->set_mass(9000.0f);
	// Without this, a body at rest could fall asleep, and later frames would skip it and time less
	// work.
	aircraft->set_can_sleep(false);
	// Centre height 1.5 with a box 3 high puts the bottom face at y = 0, on the ground.
	aircraft->set_position(Vector3(0, 1.5f, 0));
	CollisionShape3D *hull = memnew(CollisionShape3D);
	Ref<BoxShape3D> box;
	box.instantiate();
	box->set_size(Vector3(20, 3, 18));
	hull->set_shape(box);
	aircraft->add_child(hull);
	scene.root()->add_child(aircraft);
}

// Returns how many of the three leg rays hit something, from 0 to 3.
int64_t cast_legs(AircraftWorld &p_world) {
	// The leg points lie inside the hull. Each ray runs 3 m down from there, for example from y =
	// 1.5 to y = -1.5, which crosses the ground at 0.
	static const Vector3 legs[3] = { Vector3(0, 0, 6), Vector3(2.5f, 0, -1), Vector3(-2.5f, 0, -1) };
	PhysicsDirectSpaceState3D *space = p_world.scene.root()->get_world_3d()->get_direct_space_state();
	TypedArray<RID> exclude;
	// The rays start inside the aircraft's own box, so excluding its RID keeps them from hitting
	// the hull.
	exclude.push_back(p_world.aircraft->get_rid());
	const Transform3D t = p_world.aircraft->get_global_transform();
	int64_t hits = 0;
	for (const Vector3 &leg : legs) {
		const Vector3 from = t.xform(leg);
		Dictionary hit = space->intersect_ray(PhysicsRayQueryParameters3D::create(from, from - Vector3(0, 3, 0), 1, exclude));
		// An empty result dictionary means the ray hit nothing.
		hits += hit.is_empty() ? 0 : 1;
	}
	return hits;
}

} // namespace

// The figure that counts: three rays and one physics frame.
static void BM_HostPhysicsStepWithThreeRays(benchmark::State &state) {
	testenv::load_library();
	AircraftWorld world;
	int64_t hits = 0;
	for (auto _ : state) {
		hits += cast_legs(world);
		// The rays run before the step, so they see the body where the previous frame left it.
		world.scene.tree()->physics_frame(1.0 / 60.0);
	}
	benchmark::DoNotOptimize(hits);
	// The average number of hits per iteration, between 0 and 3.
	state.counters["hits_per_step"] = benchmark::Counter((double)hits / (double)state.iterations());
	state.SetItemsProcessed(state.iterations());
	state.SetLabel("3 rays + frame, 1 tick");
}
BENCHMARK(BM_HostPhysicsStepWithThreeRays)->Unit(benchmark::kMicrosecond);

// The two halves on their own.
static void BM_HostThreeRays(benchmark::State &state) {
	testenv::load_library();
	AircraftWorld world;
	int64_t hits = 0;
	for (auto _ : state) {
		hits += cast_legs(world);
	}
	benchmark::DoNotOptimize(hits);
	// Each iteration counts as three items, one per ray.
	state.SetItemsProcessed(state.iterations() * 3);
	state.SetLabel("3 rays");
}
BENCHMARK(BM_HostThreeRays)->Unit(benchmark::kMicrosecond);

static void BM_HostPhysicsFrame(benchmark::State &state) {
	testenv::load_library();
	AircraftWorld world;
	for (auto _ : state) {
		world.scene.tree()->physics_frame(1.0 / 60.0);
	}
	state.SetItemsProcessed(state.iterations());
	state.SetLabel("1 body, 1 tick");
}
BENCHMARK(BM_HostPhysicsFrame)->Unit(benchmark::kMicrosecond);
