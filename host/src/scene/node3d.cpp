/*
 * Keeps each node's transform relative to its parent and derives the global one on demand by
 * walking up through Node3D parents, so no global transform is cached. Every setter calls
 * _host_propagate_transform_changed, which notifies this node and then each Node3D below it.
 */
#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/viewport.hpp>
#include <godot_cpp/classes/world3d.hpp>
#include <host/engine_class_db.hpp>

namespace godot {

void Node3D::_host_engine_notification(int p_what) {
	Node::_host_engine_notification(p_what);
}

Node3D *Node3D::get_parent_node_3d() const {
	// The C++ hierarchy is the class hierarchy, and this runs on every global-transform read.
	return dynamic_cast<Node3D *>(get_parent());
}

void Node3D::_host_propagate_transform_changed() {
	_host_transform_changed();
	// Walks the front, regular and back child lists in that order. A child that is not a Node3D is
	// skipped, and so is its whole subtree.
	for (const std::vector<Node *> *list : { &_host_children_front(), &_host_children(), &_host_children_back() }) {
		for (Node *c : *list) {
			if (Node3D *n = dynamic_cast<Node3D *>(c)) {
				n->_host_propagate_transform_changed();
			}
		}
	}
}

void Node3D::set_transform(const Transform3D &p_local) {
	_local = p_local;
	_host_propagate_transform_changed();
}

Transform3D Node3D::get_transform() const {
	return _local;
}

void Node3D::set_position(const Vector3 &p_position) {
	_local.origin = p_position;
	_host_propagate_transform_changed();
}

Vector3 Node3D::get_position() const {
	return _local.origin;
}

Transform3D Node3D::get_global_transform() const {
	if (const Node3D *p = get_parent_node_3d()) {
		// Recursive: a node at depth d composes d transforms and stops at the first ancestor that
		// is not a Node3D.
		return p->get_global_transform() * _local;
	}
	return _local;
}

void Node3D::set_global_transform(const Transform3D &p_global) {
	if (const Node3D *p = get_parent_node_3d()) {
		// Solves parent_global * local = p_global. For example, a parent at origin (10, 0, 0)
		// without rotation and p_global at (12, 0, 0) give a local origin of (2, 0, 0).
		_local = p->get_global_transform().affine_inverse() * p_global;
	} else {
		_local = p_global;
	}
	_host_propagate_transform_changed();
}

void Node3D::set_global_position(const Vector3 &p_position) {
	Transform3D t = get_global_transform();
	t.origin = p_position;
	set_global_transform(t);
}

Vector3 Node3D::get_global_position() const {
	return get_global_transform().origin;
}

Ref<World3D> Node3D::get_world_3d() const {
	Viewport *v = get_viewport();
	if (!v) {
		return Ref<World3D>();
	}
	return v->find_world_3d();
}

} // namespace godot

HOST_REGISTER_ENGINE_CLASS(Node3D)
