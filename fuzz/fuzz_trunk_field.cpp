// TrunkField in a scene tree: add, update, remove_near, leaving and re-entering the tree, in any
// order with any numbers; when the scene is freed no physics-server object may be left behind.
#include "common.hpp"

#include "host_env.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/core/class_db.hpp>

#include <cstdlib>

using namespace godot;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz::begin_input();
	fuzz::Reader in(p_data, p_size);
	PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
	const int live_before = ps->_host_live_rid_count();
	{
		testenv::Scene scene;
		Node3D *field = Object::cast_to<Node3D>(ClassDB::instantiate("TrunkField"));
		if (field == nullptr) {
			abort();
		}
		scene.root()->add_child(field);
		bool inside = true;
		for (int op = 0; op < 12 && !in.empty(); op++) {
			switch (in.byte() % 5) {
				case 0: {
					const PackedFloat32Array pts = in.floats(256);
					const Vector3 size = in.vector3(5.0f);
					const Transform3D xform = in.transform(10.0f);
					const float chunk = in.real(100.0f);
					const int live = ps->_host_live_rid_count();
					field->call("add", pts, size, xform, chunk);
					// Without a complete placement nothing is added, not even a box shape.
					if (pts.size() < 4 && ps->_host_live_rid_count() != live) {
						abort();
					}
					break;
				}
				case 1: {
					const Vector3 center = in.vector3();
					const float radius = in.real(500.0f);
					const int32_t count = field->call("update", center, radius);
					if (count != (int32_t)field->call("get_body_count")) {
						abort();
					}
					break;
				}
				case 2: {
					const float x = in.real();
					const float z = in.real();
					const float r = in.real(100.0f);
					field->call("remove_near", x, z, r);
					break;
				}
				case 3:
					// Leaving the tree frees every body; coming back streams nothing until update.
					if (inside) {
						scene.root()->remove_child(field);
						if ((int32_t)field->call("get_body_count") != 0) {
							abort();
						}
					} else {
						scene.root()->add_child(field);
					}
					inside = !inside;
					break;
				default:
					scene.physics_frames(1);
					break;
			}
		}
		if (!inside) {
			// Outside the tree nothing frees the node; a script would free it itself.
			memdelete(field);
		}
	}
	if (ps->_host_live_rid_count() != live_before) {
		abort();
	}
	return 0;
}
