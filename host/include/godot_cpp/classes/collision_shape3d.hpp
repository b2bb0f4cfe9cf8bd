#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/shape3d.hpp>

namespace godot {

class CollisionObject3D;

// Gives its parent collision object a shape, placed by this node's local transform.
class CollisionShape3D : public Node3D {
	GDHOST_CLASS(CollisionShape3D, Node3D)

	Ref<Shape3D> _shape;
	bool _disabled = false;
	CollisionObject3D *_owner_object = nullptr;
	Transform3D _pushed_transform; // the local transform last given to the owner's body

	void _update_in_owner();
	void _remove_from_owner();

protected:
	void _host_engine_notification(int p_what) override;
	void _host_transform_changed() override;

public:
	~CollisionShape3D() override;
	void set_shape(const Ref<Shape3D> &p_shape);
	Ref<Shape3D> get_shape() const { return _shape; }
	void set_disabled(bool p_enable);
	bool is_disabled() const { return _disabled; }
};

} // namespace godot
#pragma GCC visibility pop
