#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/variant/rid.hpp>

namespace godot {

class CollisionObject3D : public Node3D {
	GDHOST_CLASS(CollisionObject3D, Node3D)

public:
	enum DisableMode {
		DISABLE_MODE_REMOVE = 0,
		DISABLE_MODE_MAKE_STATIC = 1,
		DISABLE_MODE_KEEP_ACTIVE = 2,
	};

protected:
	RID _rid;
	uint32_t _collision_layer = 1;
	uint32_t _collision_mask = 1;

	// The body follows the node: its space while the node is in a world, its global transform.
	void _host_engine_notification(int p_what) override;
	void _host_transform_changed() override;
	void _host_set_body_mode(int p_mode);

public:
	CollisionObject3D();
	~CollisionObject3D() override;
	void set_collision_layer(uint32_t p_layer);
	uint32_t get_collision_layer() const { return _collision_layer; }
	void set_collision_mask(uint32_t p_mask);
	uint32_t get_collision_mask() const { return _collision_mask; }
	RID get_rid() const { return _rid; }
};

} // namespace godot
#pragma GCC visibility pop
