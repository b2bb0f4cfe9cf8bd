// Demo: a forest gets streamed trunk collision, per-chunk render buffers and a canopy shadow map.
// Everything is driven through the class database, as a game script would.
#include <godot_cpp/classes/image.hpp>
#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/physics_direct_space_state3d.hpp>
#include <godot_cpp/classes/physics_ray_query_parameters3d.hpp>
#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/classes/window.hpp>
#include <godot_cpp/classes/world3d.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/transform3d.hpp>

#include "demo.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

using namespace godot;

namespace {

// A clumpy demo forest over [-256, 256]^2: groves around a few centres plus scattered trees,
// in the placement layout (x, z, angle, scale).
PackedFloat32Array demo_forest() {
	uint64_t state = 0x9E3779B97F4A7C15ULL;
	auto next = [&state]() {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		return (float)(state >> 40) / 16777216.0f;
	};
	PackedFloat32Array pts;
	auto plant = [&](float p_x, float p_z) {
		if (std::fabs(p_x) > 255.0f || std::fabs(p_z) > 255.0f) {
			return;
		}
		pts.push_back(p_x);
		pts.push_back(p_z);
		pts.push_back(next() * 6.2831855f);
		pts.push_back(next() * 0.6f + 0.7f);
	};
	for (int grove = 0; grove < 14; grove++) {
		const float cx = (next() * 2.0f - 1.0f) * 200.0f;
		const float cz = (next() * 2.0f - 1.0f) * 200.0f;
		const float spread = next() * 40.0f + 25.0f;
		for (int i = 0; i < 180; i++) {
			const float a = next() * 6.2831855f;
			const float d = std::sqrt(next()) * spread;
			plant(cx + std::cos(a) * d, cz + std::sin(a) * d);
		}
	}
	for (int i = 0; i < 500; i++) {
		plant((next() * 2.0f - 1.0f) * 255.0f, (next() * 2.0f - 1.0f) * 255.0f);
	}
	return pts;
}

} // namespace

DEMO_SCENARIO(scenario_trunks, "trunks", "forest: streamed trunk collision, chunk buffers and a canopy shadow PNG") {
	const PackedFloat32Array forest = demo_forest();
	const int64_t trees = forest.size() / 4;
	PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
	const int live_before = ps->_host_live_rid_count();
	bool ok = true;
	int32_t chunks_in_walk = 0;
	int32_t removed = 0;
	{
		SceneTree tree;
		Object *field_object = ClassDB::instantiate("TrunkField");
		Node *field = Object::cast_to<Node>(field_object);
		if (field == nullptr) {
			summary = "TrunkField is not registered";
			return false;
		}
		tree.get_root()->add_child(field);
		// One box for all trunks: 0.7 m thick, 8 m tall, standing on the ground.
		const int32_t added = field->call("add", forest, Vector3(0.7f, 8.0f, 0.7f), Transform3D(Basis(), Vector3(0, 4, 0)), 32.0f);
		if (!ctx.quiet) {
			printf("trunks: %d trees in 32 m chunks, tree count %d\n", added, (int)(int64_t)field->call("get_tree_count"));
		}
		// A player walks diagonally across the forest; collision follows within 60 m.
		for (int step = 0; step <= 8; step++) {
			const float t = (float)step / 8.0f;
			const Vector3 player(-240.0f + 480.0f * t, 2.0f, -240.0f + 480.0f * t);
			const int32_t in = field->call("update", player, 60.0f);
			const uint64_t calls = ps->_host_call_count();
			const int32_t again = field->call("update", player, 60.0f);
			ok = ok && again == in && ps->_host_call_count() == calls;
			chunks_in_walk = in > chunks_in_walk ? in : chunks_in_walk;
			if (!ctx.quiet) {
				printf("  player at (%6.1f, %6.1f): %2d chunk bodies (repeat update: %d, no server call: %s)\n", player.x, player.z, in, again,
						ps->_host_call_count() == calls ? "yes" : "NO");
			}
		}
		// A pilot at 300 m looks straight down on the tree nearest to the player.
		int64_t nearest = 0;
		float best = INFINITY;
		for (int64_t i = 0; i < trees; i++) {
			const float dx = forest[4 * i] - 240.0f, dz = forest[4 * i + 1] - 240.0f;
			if (dx * dx + dz * dz < best) {
				best = dx * dx + dz * dz;
				nearest = i;
			}
		}
		const float tx = forest[4 * nearest], tz = forest[4 * nearest + 1];
		PhysicsDirectSpaceState3D *space = tree.get_root()->get_world_3d()->get_direct_space_state();
		const Ref<PhysicsRayQueryParameters3D> query = PhysicsRayQueryParameters3D::create(Vector3(tx, 300, tz), Vector3(tx, -10, tz));
		tree.physics_frame(1.0 / 60.0);
		const Dictionary before = space->intersect_ray(query);
		// Clear a 30 m glade where the player stands, then look again and leave the tree.
		removed = field->call("remove_near", 240.0f, 240.0f, 30.0f);
		tree.physics_frame(1.0 / 60.0);
		const Dictionary after = space->intersect_ray(query);
		ok = ok && !before.is_empty() && after.is_empty();
		if (!ctx.quiet) {
			printf("  ray from 300 m onto the tree at (%.1f, %.1f): %s\n", tx, tz,
					before.is_empty() ? "miss" : ("hit at height " + std::to_string(Vector3(before["position"]).y)).c_str());
			printf("  felled %d trunks within 30 m of (240, 240); bodies %d; the same ray now %s\n", removed, (int)(int64_t)field->call("get_body_count"),
					after.is_empty() ? "misses" : "HITS");
		}
		tree.get_root()->remove_child(field);
		const int32_t after_exit = field->call("get_body_count");
		ok = ok && after_exit == 0;
		if (!ctx.quiet) {
			printf("  left the tree: %d bodies, tree count still %d\n", after_exit, (int)(int64_t)field->call("get_tree_count"));
		}
		memdelete(field);
	}
	const int leaked = ps->_host_live_rid_count() - live_before;
	ok = ok && leaked == 0;

	// Per-chunk MultiMesh buffers for the same forest: 64 m chunks, trunk pivot lifted by 0.1 m.
	const Dictionary buffers = ClassDB::class_call_static("VegBuilder", "buffers", forest, 64.0f, Transform3D(Basis(), Vector3(0, 0.1f, 0)), 0.0f);
	int64_t instances = 0;
	const Array values = buffers.values();
	for (int64_t i = 0; i < values.size(); i++) {
		instances += PackedFloat32Array(values[i]).size() / 12;
	}
	ok = ok && instances == trees;

	// The canopy shadow of the forest, 1 m per pixel, the sun low in the south-west.
	Variant shadow_holder = ClassDB::instantiate("CanopyShadow");
	Object *shadow = shadow_holder;
	shadow->call("setup", -256.0f, -256.0f, 256.0f, 256.0f, 512, 512, Vector3(0.5f, -1.0f, 0.3f));
	shadow->call("add", forest, 3.5f, 10.0f, 0.55f);
	const Ref<Image> image = shadow->call("image", 2);
	const std::string path = ctx.out_dir + "/canopy_shadow.png";
	const bool saved = image.is_valid() && image->save_png(String(path.c_str())) == OK;
	ok = ok && saved;
	int64_t dark = 0;
	if (image.is_valid()) {
		const PackedByteArray bytes = image->get_data();
		for (int64_t i = 0; i < bytes.size(); i++) {
			dark += bytes[i] >= 64 ? 1 : 0;
		}
	}
	if (!ctx.quiet) {
		printf("buffers: %d chunks, %lld instances\n", (int)buffers.size(), (long long)instances);
		printf("shadow: %s (512 x 512, %.1f%% of the ground at least a quarter shaded)\n", saved ? path.c_str() : "NOT WRITTEN", 100.0 * (double)dark / (512.0 * 512.0));
	}

	char line[256];
	snprintf(line, sizeof(line), "%lld trees, up to %d chunk bodies on the walk, %d felled, %d server objects left, %d buffer chunks, shadow %s",
			(long long)trees, chunks_in_walk, removed, leaked, (int)buffers.size(), saved ? path.c_str() : "not written");
	summary = line;
	return ok;
}
