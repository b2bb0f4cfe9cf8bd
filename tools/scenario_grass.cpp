// Scenario "grass": a camera flies over a scattered meadow with a road and a pond kept free of
// grass; the GrassField follows it by itself. Reports how often the carpet was rebuilt and how
// many blades it showed along the way.
#include <godot_cpp/classes/camera3d.hpp>
#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/classes/multi_mesh_instance3d.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/classes/window.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include "demo.hpp"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

using namespace godot;

namespace {

// The camera's path: a straight run along the road, a climb, a slow circle round the pond and
// a hover, at 60 frames per second.
Vector3 path_at(int p_frame) {
	const float t = float(p_frame) / 60.0f;
	if (t < 10.0f) {
		return Vector3(-150.0f + 12.0f * t, 2.0f, -20.0f + 1.5f * t); // 12 m/s along the road
	}
	if (t < 12.0f) {
		return Vector3(-30.0f, 2.0f + 20.0f * (t - 10.0f), -5.0f); // straight up: never rebuilds
	}
	if (t < 32.0f) {
		const float a = (t - 12.0f) * 0.3f; // a 40 m circle round the pond
		return Vector3(-70.0f + 40.0f * std::cos(a), 42.0f, 40.0f * std::sin(a) - 5.0f);
	}
	// Hovering where the circle ended, drifting slowly.
	return Vector3(-70.0f + 40.0f * std::cos(6.0f), 42.0f, 40.0f * std::sin(6.0f) - 5.0f + 0.2f * (t - 32.0f));
}

// Blades that stand where the scatter excludes grass; a correct carpet has none.
int64_t misplaced(const Ref<RefCounted> &p_scatter, const Ref<MultiMesh> &p_multimesh) {
	const PackedFloat32Array buffer = p_multimesh->get_buffer();
	int64_t bad = 0;
	for (int64_t j = 0; j < p_multimesh->get_visible_instance_count(); j++) {
		bad += (bool)p_scatter->call("is_excluded", buffer[j * 16 + 3], buffer[j * 16 + 11]);
	}
	return bad;
}

} // namespace

DEMO_SCENARIO(scenario_grass, "grass", "fly a camera over a scattered meadow; the grass carpet follows it, rebuilding every 3 m") {
	Ref<RefCounted> scatter = ClassDB::instantiate("VegScatter");
	Object *field_object = ClassDB::instantiate("GrassField");
	if (scatter.is_null() || !field_object) {
		summary = "VegScatter or GrassField is not registered";
		return false;
	}
	scatter->call("set_area", 400.0);
	scatter->call("add_exclusion_rect", -40.0, -10.0, 300.0, 4.0, 0.12); // the road
	scatter->call("add_exclusion_circle", -70.0, -5.0, 18.0); // the pond
	scatter->call("set_biome", -100.0, 0.0, 60.0, 140.0); // a meadow ring; grass keeps to it
	// Trees and bushes of the same scatter, so the grass shares the level's layout.
	const PackedFloat32Array trees = scatter->call("place", 11, 400, 6.0, 90.0, 0.5, 0.8, 1.3);

	field_object->set("biome", 1);
	field_object->set("radius", 40.0);
	field_object->set("cell", 1.2);
	field_object->call("setup", Variant(), scatter);
	MultiMeshInstance3D *field = Object::cast_to<MultiMeshInstance3D>(field_object);

	std::unique_ptr<SceneTree> tree = std::make_unique<SceneTree>();
	tree->get_root()->add_child(field);
	Camera3D *camera = memnew(Camera3D);
	tree->get_root()->add_child(camera);

	Ref<MultiMesh> multimesh = field->get_multimesh();
	const int32_t capacity = multimesh->get_instance_count();
	const int frames = 36 * 60;
	uint64_t last_uploads = 0;
	int64_t shown_total = 0;
	int32_t shown_min = capacity;
	int32_t shown_max = 0;
	int64_t bad = 0;
	for (int f = 0; f < frames; f++) {
		camera->set_global_position(path_at(f));
		tree->process_frame(1.0 / 60.0);
		const uint64_t uploads = multimesh->_host_buffer_uploads();
		if (uploads != last_uploads) {
			const int32_t shown = multimesh->get_visible_instance_count();
			shown_total += shown;
			shown_min = shown < shown_min ? shown : shown_min;
			shown_max = shown > shown_max ? shown : shown_max;
			bad += misplaced(scatter, multimesh);
			if (!ctx.quiet && uploads % 10 == 1) {
				const Vector3 c = camera->get_global_position();
				printf("  frame %4d  t %5.2f s  camera (%7.2f, %5.1f, %7.2f)  rebuild %3llu  blades %5d\n", f, f / 60.0, c.x, c.y, c.z,
						(unsigned long long)uploads, shown);
			}
			last_uploads = uploads;
		}
	}
	// A tuning change rebuilds without any movement.
	const uint64_t before_setter = multimesh->_host_buffer_uploads();
	field_object->set("density", 0.5);
	tree->process_frame(1.0 / 60.0);
	const bool setter_rebuilt = multimesh->_host_buffer_uploads() == before_setter + 1;

	tree.reset();

	const uint64_t rebuilds = last_uploads;
	char line[256];
	snprintf(line, sizeof(line), "%llu rebuilds in %d frames, blades %d..%d (mean %lld, capacity %d), %lld trees, %lld blades on excluded ground, setter rebuild %s",
			(unsigned long long)rebuilds, frames, shown_min, shown_max, (long long)(rebuilds ? shown_total / (int64_t)rebuilds : 0), capacity,
			(long long)(trees.size() / 4), (long long)bad, setter_rebuilt ? "yes" : "no");
	summary = line;
	return bad == 0 && setter_rebuilt && rebuilds > 10 && shown_max > 0;
}
