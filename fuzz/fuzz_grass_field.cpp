// GrassField in a scene tree: property setters, setup (with or without a mesh and a scatter) and
// rebuild around any centre, in any order with any numbers. The visible instances never exceed
// the MultiMesh's instance count.
#include "common.hpp"

#include "host_env.hpp"

#include <godot_cpp/classes/box_mesh.hpp>
#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/classes/multi_mesh_instance3d.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>

#include <cstdlib>

using namespace godot;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz::begin_input();
	fuzz::Reader in(p_data, p_size);
	{
		testenv::Scene scene;
		MultiMeshInstance3D *grass = Object::cast_to<MultiMeshInstance3D>(ClassDB::instantiate("GrassField"));
		if (grass == nullptr) {
			abort();
		}
		scene.root()->add_child(grass);
		Ref<BoxMesh> mesh;
		mesh.instantiate();
		Ref<RefCounted> scatter = ClassDB::instantiate("VegScatter");
		for (int op = 0; op < 10 && !in.empty(); op++) {
			switch (in.byte() % 10) {
				case 0:
					grass->set("radius", in.real(100.0f));
					break;
				case 1:
					grass->set("cell", in.real(5.0f));
					break;
				case 2:
					grass->set("density", in.real(2.0f));
					break;
				case 3:
					grass->set("patch_scale", in.real(100.0f));
					break;
				case 4:
					grass->set("seed", (int32_t)in.u32());
					grass->set("biome", in.choice());
					break;
				case 5: {
					const float lo = in.real(2.0f);
					const float hi = in.real(2.0f);
					grass->call("set_scale_range", lo, hi);
					break;
				}
				case 6: {
					// Exclusions and a biome ring for the scatter the grass asks.
					const float cx = in.real(100.0f);
					const float cz = in.real(100.0f);
					scatter->call("add_exclusion_circle", cx, cz, in.real(50.0f));
					scatter->call("set_biome", in.real(100.0f), in.real(100.0f), in.real(100.0f), in.real(100.0f));
					break;
				}
				case 7: {
					const uint8_t which = in.byte();
					grass->call("setup", (which & 1) ? Variant(mesh) : Variant(), (which & 2) ? Variant(scatter) : Variant());
					break;
				}
				case 8:
					grass->call("rebuild", in.vector3());
					break;
				default:
					scene.process_frames(1);
					break;
			}
			Ref<MultiMesh> mm = grass->get_multimesh();
			if (mm.is_valid() && mm->get_visible_instance_count() > mm->get_instance_count()) {
				abort();
			}
		}
	}
	return 0;
}
