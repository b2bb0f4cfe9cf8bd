/*
 * Implements the host's node tree: each node keeps three ordered child lists (front internal,
 * normal and back internal), its parent and the SceneTree it is in. Entering a tree runs top-down,
 * sending ENTER_TREE to a node before its children. Ready runs bottom-up, children before their
 * parent, and READY is sent only the first time. Exiting runs bottom-up in reverse child order.
 * add_child and remove_child run these walks only when the parent is inside a tree, and freeing a
 * node detaches it and deletes its children.
 */
#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/classes/viewport.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <host/engine_class_db.hpp>

#include <algorithm>

namespace godot {

Node::Node() {}

Node::~Node() {}

std::vector<Node *> Node::_all_children() const {
	// Front internal children come first, then normal ones, then back internal; every walk and
	// every lookup that includes internal children uses this order.
	std::vector<Node *> all = _children_front;
	all.insert(all.end(), _children.begin(), _children.end());
	all.insert(all.end(), _children_back.begin(), _children_back.end());
	return all;
}

void Node::_host_engine_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			// Forwards the three lifecycle notifications to script overrides through the class DB,
			// by name and hash.
			host::EngineClassDB::call_virtual(this, "_enter_tree", host::HASH_ENTER_TREE, nullptr, nullptr);
			break;
		case NOTIFICATION_EXIT_TREE:
			host::EngineClassDB::call_virtual(this, "_exit_tree", host::HASH_EXIT_TREE, nullptr, nullptr);
			break;
		case NOTIFICATION_READY:
			host::EngineClassDB::call_virtual(this, "_ready", host::HASH_READY, nullptr, nullptr);
			break;
		case NOTIFICATION_PREDELETE: {
			// The node is detached from its parent first, so the parent's lists never hold a
			// pointer to a node being freed.
			if (_parent) {
				_parent->remove_child(this);
			}
			// Children go with their parent, the last one first as in the engine; each takes
			// itself out of this node as it is freed.
			std::vector<Node *> children = _all_children();
			for (auto it = children.rbegin(); it != children.rend(); ++it) {
				memdelete(*it);
			}
		} break;
		default:
			break;
	}
}

void Node::_propagate_enter_tree(SceneTree *p_tree) {
	// The tree is set before the notification, so is_inside_tree() is already true inside
	// _enter_tree.
	_tree = p_tree;
	notification(NOTIFICATION_ENTER_TREE);
	for (Node *c : _all_children()) {
		c->_propagate_enter_tree(p_tree);
	}
}

void Node::_propagate_ready() {
	for (Node *c : _all_children()) {
		c->_propagate_ready();
	}
	// POST_ENTER_TREE is sent on every entry but READY only once, so a node that is removed and
	// added again does not run _ready again.
	notification(NOTIFICATION_POST_ENTER_TREE);
	if (!_ready_done) {
		_ready_done = true;
		notification(NOTIFICATION_READY);
	}
}

void Node::_propagate_exit_tree() {
	std::vector<Node *> children = _all_children();
	for (auto it = children.rbegin(); it != children.rend(); ++it) {
		(*it)->_propagate_exit_tree();
	}
	// _tree is cleared only after EXIT_TREE, so the node still sees its tree while exiting.
	notification(NOTIFICATION_EXIT_TREE, true);
	_tree = nullptr;
}

void Node::_host_enter_tree_as_root(SceneTree *p_tree) {
	_propagate_enter_tree(p_tree);
	_propagate_ready();
}

void Node::_host_exit_tree_as_root() {
	_propagate_exit_tree();
}

void Node::set_name(const StringName &p_name) {
	_name = p_name;
}

StringName Node::get_name() const {
	return _name;
}

void Node::add_child(Node *p_node, bool p_force_readable_name, InternalMode p_internal) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_COND_MSG(p_node == this, "Can't add child to itself.");
	// A node has to be removed from its parent before it can be added elsewhere.
	ERR_FAIL_COND_MSG(p_node->_parent, "Can't add child, already has a parent.");
	p_node->_parent = this;
	if (p_internal == INTERNAL_MODE_FRONT) {
		_children_front.push_back(p_node);
	} else if (p_internal == INTERNAL_MODE_BACK) {
		_children_back.push_back(p_node);
	} else {
		_children.push_back(p_node);
	}
	// PARENTED is sent before the tree walk, so a child knows its parent before ENTER_TREE and
	// READY.
	p_node->notification(NOTIFICATION_PARENTED);
	if (_tree) {
		p_node->_propagate_enter_tree(_tree);
		p_node->_propagate_ready();
	}
}

void Node::remove_child(Node *p_node) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_COND_MSG(p_node->_parent != this, "Cannot remove a node that is not a child.");
	// The exit walk runs while the node is still listed and still has its parent.
	if (p_node->_tree) {
		p_node->_propagate_exit_tree();
	}
	// All three lists are searched because nothing records which one holds the node.
	for (std::vector<Node *> *list : { &_children_front, &_children, &_children_back }) {
		auto it = std::find(list->begin(), list->end(), p_node);
		if (it != list->end()) {
			list->erase(it);
		}
	}
	p_node->_parent = nullptr;
	// UNPARENTED comes after _parent is cleared, so get_parent() already returns null when it
	// arrives.
	p_node->notification(NOTIFICATION_UNPARENTED);
}

int32_t Node::get_child_count(bool p_include_internal) const {
	if (p_include_internal) {
		return (int32_t)(_children_front.size() + _children.size() + _children_back.size());
	}
	return (int32_t)_children.size();
}

Node *Node::get_child(int32_t p_idx, bool p_include_internal) const {
	if (p_include_internal) {
		std::vector<Node *> all = _all_children();
		// A negative index counts from the end, so -1 is the last child.
		if (p_idx < 0) {
			p_idx += (int32_t)all.size();
		}
		ERR_FAIL_INDEX_V(p_idx, (int32_t)all.size(), nullptr);
		return all[(size_t)p_idx];
	}
	if (p_idx < 0) {
		p_idx += (int32_t)_children.size();
	}
	ERR_FAIL_INDEX_V(p_idx, (int32_t)_children.size(), nullptr);
	return _children[(size_t)p_idx];
}

Node *Node::get_parent() const {
	return _parent;
}

bool Node::is_inside_tree() const {
	return _tree != nullptr;
}

void Node::add_to_group(const StringName &p_group, bool p_persistent) {
	// Groups form a set, so adding the same group twice leaves one entry.
	_groups.insert(p_group);
}

void Node::remove_from_group(const StringName &p_group) {
	_groups.erase(p_group);
}

bool Node::is_in_group(const StringName &p_group) const {
	return _groups.count(p_group) != 0;
}

void Node::set_physics_process(bool p_enable) {
	_physics_processing = p_enable;
}

bool Node::is_physics_processing() const {
	return _physics_processing;
}

void Node::set_process(bool p_enable) {
	_processing = p_enable;
}

bool Node::is_processing() const {
	return _processing;
}

Viewport *Node::get_viewport() const {
	if (!_tree) {
		return nullptr;
	}
	// The nearest Viewport among the ancestors wins, and the node itself is tried only when no
	// ancestor is one.
	for (Node *n = _parent; n; n = n->_parent) {
		if (Viewport *v = Object::cast_to<Viewport>(n)) {
			return v;
		}
	}
	return Object::cast_to<Viewport>(const_cast<Node *>(this));
}

SceneTree *Node::get_tree() const {
	return _tree;
}

void Node::queue_free() {
	// A second call is ignored. Inside a tree the tree is left to delete the node later; outside
	// one the node is deleted at once, so the pointer is dangling once this returns.
	if (_queued_for_deletion) {
		return;
	}
	_queued_for_deletion = true;
	if (_tree) {
		_tree->_host_queue_delete(this);
	} else {
		memdelete(this);
	}
}

String Node::_host_default_to_string() const {
	String base = Object::_host_default_to_string();
	// An unnamed node prints as the plain Object text, and a named one puts its name and a colon
	// in front of it.
	if (String(_name).is_empty()) {
		return base;
	}
	return String(_name) + ":" + base;
}

} // namespace godot

HOST_REGISTER_ENGINE_CLASS(Node)
