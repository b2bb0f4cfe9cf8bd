// Scenario "forest": a level script scatters a forest with a road, a lake, a
// clearing and a village kept free, then draws the ground map as a PNG.
#include <godot_cpp/classes/image.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/variant.hpp>

#include "demo.hpp"

#include <string>

using namespace godot;

namespace {

int64_t plants(const PackedFloat32Array &p_a) {
	return p_a.size() / 4;
}

// Plants that stand in an excluded place or closer than p_spacing to another
// plant of the same array; a correct scatter has none.
int64_t misplaced(const Ref<RefCounted> &p_scatter, const PackedFloat32Array &p_a, float p_spacing) {
	int64_t bad = 0;
	for (int64_t i = 0; i + 3 < p_a.size(); i += 4) {
		if ((bool)p_scatter->call("is_excluded", p_a[i], p_a[i + 1])) {
			bad++;
			continue;
		}
		for (int64_t j = i + 4; j + 3 < p_a.size(); j += 4) {
			const float dx = p_a[i] - p_a[j];
			const float dz = p_a[i + 1] - p_a[j + 1];
			if (p_spacing * p_spacing > dx * dx + dz * dz) {
				bad++;
				break;
			}
		}
	}
	return bad;
}

} // namespace

DEMO_SCENARIO(scenario_forest, "forest", "scatter a forest around a road, a lake and a village; write its ground map as a PNG") {
	Ref<RefCounted> scatter = ClassDB::instantiate("VegScatter");
	if (scatter.is_null()) {
		summary = "VegScatter is not registered";
		return false;
	}
	scatter->call("set_area", 1000.0);
	scatter->call("set_biome", 250.0, -150.0, 250.0, 520.0);
	scatter->call("add_exclusion_rect", 0.0, 0.0, 1400.0, 9.0, 0.35); // the road
	scatter->call("add_exclusion_circle", -380.0, 320.0, 130.0); // the lake
	scatter->call("add_exclusion_circle", 420.0, 380.0, 70.0); // a clearing
	scatter->call("add_exclusion_rect", -420.0, -380.0, 110.0, 70.0, -0.4); // the village

	// Oaks inside the biome ring, then pines in clumps everywhere, then bushes
	// that prefer the outside of the ring, then a hedge around the village.
	const PackedFloat32Array oaks = scatter->call("place", 11, 500, 7.0, 200.0, 0.0, 1.2, 1.8, 1);
	const PackedFloat32Array pines = scatter->call("place", 12, 9000, 3.5, 160.0, 0.55, 0.8, 1.3);
	const PackedFloat32Array bushes = scatter->call("place", 13, 6000, 1.5, 60.0, 0.7, 0.5, 0.9, 0);
	const PackedFloat32Array hedge = scatter->call("place_around", 14, -420.0, -380.0, 220.0, 600, 2.0, 0.6, 1.0);

	// Shapes drawn over the map: the road (kind 2), village houses (kind 1)
	// and a jetty on the lake (default colour).
	PackedFloat32Array shapes;
	auto shape = [&shapes](float x, float z, float hx, float hz, float angle, float kind) {
		const float v[6] = { x, z, hx, hz, angle, kind };
		for (float f : v) {
			shapes.push_back(f);
		}
	};
	shape(0.0f, 0.0f, 1400.0f, 6.0f, 0.35f, 2.0f);
	for (int k = 0; k < 6; k++) {
		shape(-470.0f + 22.0f * float(k), -400.0f + 9.0f * float(k % 3), 7.0f, 5.0f, -0.4f, 1.0f);
	}
	shape(-300.0f, 260.0f, 14.0f, 2.0f, 0.9f, 0.0f);

	Ref<Image> map = scatter->call("render_map", -1000.0, -1000.0, 1000.0, 1000.0, 1024, 1024, shapes);
	if (map.is_null()) {
		summary = "render_map returned no image";
		return false;
	}
	const std::string path = ctx.out_dir + "/forest_ground_map.png";
	if (map->save_png(String(path.c_str())) != OK) {
		summary = "could not write " + path;
		return false;
	}

	const int64_t bad = misplaced(scatter, oaks, 7.0f) + misplaced(scatter, pines, 3.5f) + misplaced(scatter, bushes, 1.5f) + misplaced(scatter, hedge, 2.0f);
	summary = std::to_string(plants(oaks)) + " oaks, " + std::to_string(plants(pines)) + " pines, " + std::to_string(plants(bushes)) + " bushes, " +
			std::to_string(plants(hedge)) + " hedge plants; ground map " + std::to_string(map->get_width()) + "x" + std::to_string(map->get_height()) + " in " + path;
	if (bad != 0) {
		summary += "; " + std::to_string(bad) + " misplaced plants";
		return false;
	}
	return true;
}
