#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/variant/transform3d.hpp>

namespace godot {

class World3D;

class Node3D : public Node {
	GDHOST_CLASS(Node3D, Node)

	Transform3D _local;

protected:
	void _host_engine_notification(int p_what) override;
	// Called when the transform of this node or of an ancestor was set (bodies push it to the
	// physics world).
	virtual void _host_transform_changed() {}
	void _host_propagate_transform_changed();

public:
	static const int NOTIFICATION_TRANSFORM_CHANGED = 2000;
	static const int NOTIFICATION_ENTER_WORLD = 41;
	static const int NOTIFICATION_EXIT_WORLD = 42;

	void set_transform(const Transform3D &p_local);
	Transform3D get_transform() const;
	void set_position(const Vector3 &p_position);
	Vector3 get_position() const;
	void set_global_transform(const Transform3D &p_global);
	Transform3D get_global_transform() const;
	void set_global_position(const Vector3 &p_position);
	Vector3 get_global_position() const;
	Ref<World3D> get_world_3d() const;
	Node3D *get_parent_node_3d() const;
};

} // namespace godot
#pragma GCC visibility pop
