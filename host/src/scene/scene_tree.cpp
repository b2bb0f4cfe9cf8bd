/*
 * Runs the frame loop over a tree rooted at a Window it owns, and acts as the singleton that the
 * most recently built tree registers. Each frame collects the nodes whose processing flag is set,
 * calls their _physics_process or _process by instance id, and then frees the nodes queued for
 * deletion. The physics frame places those calls after physics_begin_step and the state callbacks,
 * and before physics_step.
 */
#include <godot_cpp/classes/engine.hpp>
#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/classes/window.hpp>
#include <godot_cpp/classes/world3d.hpp>
#include <host/engine_class_db.hpp>
#include <host/physics_world.hpp>

#include <algorithm>

namespace godot {

namespace {
SceneTree *current_tree = nullptr;
}

SceneTree::SceneTree() {
	_root = memnew(Window);
	_root->set_name("root");
	current_tree = this;
	// The root enters the tree as the engine's does at start-up.
	_root->_host_enter_tree_as_root(this);
}

SceneTree::~SceneTree() {
	// Queued nodes are freed first, while the root and the tree still exist.
	_flush_delete_queue();
	_root->_host_exit_tree_as_root();
	memdelete(_root);
	// Clears the singleton only if no later tree has replaced it.
	if (current_tree == this) {
		current_tree = nullptr;
	}
}

SceneTree *SceneTree::get_singleton() {
	return current_tree;
}

void SceneTree::_collect(Node *p_node, bool p_physics, std::vector<Node *> &r_nodes) const {
	// Pre-order: a node comes before its children, and the children go in front, regular, back
	// order, so callbacks run parent first.
	if (p_physics ? p_node->is_physics_processing() : p_node->is_processing()) {
		r_nodes.push_back(p_node);
	}
	for (const std::vector<Node *> *list : { &p_node->_host_children_front(), &p_node->_host_children(), &p_node->_host_children_back() }) {
		for (Node *c : *list) {
			_collect(c, p_physics, r_nodes);
		}
	}
}

void SceneTree::physics_frame(double p_delta) {
	host::physics_begin_step(this);
	host::physics_state_callbacks(this, p_delta);
	// Only read to build the id list, before any callback runs, so frames may share it.
	static thread_local std::vector<Node *> nodes;
	nodes.clear();
	_collect(_root, true, nodes);
	std::vector<uint64_t> ids;
	ids.reserve(nodes.size());
	for (Node *n : nodes) {
		ids.push_back(n->get_instance_id());
	}
	const GDExtensionConstTypePtr args[1] = { &p_delta };
	// The ids are taken before any callback runs, so a node added during the frame waits for the
	// next frame.
	for (uint64_t id : ids) {
		// A node freed by an earlier callback of this frame is skipped.
		Node *n = Object::cast_to<Node>(ObjectDB::get_instance(id));
		if (n && n->is_inside_tree() && n->is_physics_processing()) {
			host::EngineClassDB::call_virtual(n, "_physics_process", host::HASH_PHYSICS_PROCESS, args, nullptr);
		}
	}
	host::physics_step(this, p_delta);
	_physics_frames++;
	_flush_delete_queue();
}

void SceneTree::process_frame(double p_delta) {
	std::vector<Node *> nodes;
	_collect(_root, false, nodes);
	std::vector<uint64_t> ids;
	for (Node *n : nodes) {
		ids.push_back(n->get_instance_id());
	}
	const GDExtensionConstTypePtr args[1] = { &p_delta };
	for (uint64_t id : ids) {
		Node *n = Object::cast_to<Node>(ObjectDB::get_instance(id));
		if (n && n->is_inside_tree() && n->is_processing()) {
			host::EngineClassDB::call_virtual(n, "_process", host::HASH_PROCESS, args, nullptr);
		}
	}
	_process_frames++;
	_flush_delete_queue();
}

void SceneTree::_host_queue_delete(Node *p_node) {
	_delete_queue.push_back(p_node);
}

// The queue is cleared before anything is freed. A node queued while this loop deletes waits for
// the next flush, and an id that no longer resolves, because its node was already freed or was
// queued twice, is skipped.
void SceneTree::_flush_delete_queue() {
	std::vector<uint64_t> ids;
	for (Node *n : _delete_queue) {
		ids.push_back(n->get_instance_id());
	}
	_delete_queue.clear();
	for (uint64_t id : ids) {
		if (Object *o = ObjectDB::get_instance(id)) {
			memdelete(o);
		}
	}
}

} // namespace godot

HOST_REGISTER_ABSTRACT_ENGINE_CLASS(MainLoop)
HOST_REGISTER_ABSTRACT_ENGINE_CLASS(SceneTree)
