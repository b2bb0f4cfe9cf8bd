/*
 * Declares a viewport node that tracks a current 3D camera and an optional World3D. Cameras report
 * becoming current, or being removed, through the two _host_ calls.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/ref.hpp>

namespace godot {

class Camera3D;
class World3D;

class Viewport : public Node {
	GDHOST_CLASS(Viewport, Node)

	Camera3D *_camera = nullptr;
	// Held through Ref, so this viewport keeps the world alive while it is set.
	Ref<World3D> _world_3d;

public:
	Viewport();
	~Viewport() override;
	Camera3D *get_camera_3d() const;
	void set_world_3d(const Ref<World3D> &p_world);
	Ref<World3D> get_world_3d() const;
	Ref<World3D> find_world_3d() const;

	void _host_camera_made_current(Camera3D *p_camera);
	void _host_camera_removed(Camera3D *p_camera);
};

} // namespace godot
#pragma GCC visibility pop
