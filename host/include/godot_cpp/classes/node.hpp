/*
 * Holds a node's place in a tree: a parent, children split into internal-front, regular and
 * internal-back lists, a set of group names, and flags for readiness, processing and pending
 * deletion. Entering and leaving a tree runs through the private propagate helpers, and a scene
 * tree puts its root in and out with the two host calls at the end. register_virtuals binds, for a
 * derived class, only the hook methods it overrides.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/method_bind.hpp>
#include <godot_cpp/core/memory.hpp>

#include <set>
#include <vector>

namespace godot {

class SceneTree;
class Viewport;
class ClassDB;

class Node : public Object {
	GDHOST_CLASS(Node, Object)

public:
	enum InternalMode {
		INTERNAL_MODE_DISABLED = 0,
		INTERNAL_MODE_FRONT = 1,
		INTERNAL_MODE_BACK = 2,
	};
	enum ProcessMode {
		PROCESS_MODE_INHERIT = 0,
		PROCESS_MODE_PAUSABLE = 1,
		PROCESS_MODE_WHEN_PAUSED = 2,
		PROCESS_MODE_ALWAYS = 3,
		PROCESS_MODE_DISABLED = 4,
	};

	static const int NOTIFICATION_ENTER_TREE = 10;
	static const int NOTIFICATION_EXIT_TREE = 11;
	static const int NOTIFICATION_MOVED_IN_PARENT = 12;
	static const int NOTIFICATION_READY = 13;
	static const int NOTIFICATION_PAUSED = 14;
	static const int NOTIFICATION_UNPAUSED = 15;
	static const int NOTIFICATION_PHYSICS_PROCESS = 16;
	static const int NOTIFICATION_PROCESS = 17;
	static const int NOTIFICATION_PARENTED = 18;
	static const int NOTIFICATION_UNPARENTED = 19;
	static const int NOTIFICATION_POST_ENTER_TREE = 27;

private:
	StringName _name;
	Node *_parent = nullptr;
	// One list per InternalMode: front and back hold internal children, _children the regular
	// ones.
	std::vector<Node *> _children_front;
	std::vector<Node *> _children;
	std::vector<Node *> _children_back;
	// A set, so adding a node to the same group twice keeps one entry.
	std::set<StringName> _groups;
	SceneTree *_tree = nullptr;
	bool _ready_done = false;
	bool _processing = false;
	bool _physics_processing = false;
	bool _queued_for_deletion = false;

	void _propagate_enter_tree(SceneTree *p_tree);
	void _propagate_ready();
	void _propagate_exit_tree();
	std::vector<Node *> _all_children() const;

protected:
	void _host_engine_notification(int p_what) override;

public:
	Node();
	~Node() override;

	// Compares member pointer types: when T declares no _process, &T::_process names the function
	// of B or an ancestor and both types match, so nothing is bound; once T or a class between
	// declares it, the pointer's class differs and the hook is bound with its fixed hash. Each of
	// the five hooks is checked on its own.
	template <class T, class B>
	static void register_virtuals() {
		Object::register_virtuals<T, B>();
		if constexpr (!std::is_same_v<decltype(&B::_process), decltype(&T::_process)>) {
			BIND_VIRTUAL_METHOD(T, _process, 373806689);
		}
		if constexpr (!std::is_same_v<decltype(&B::_physics_process), decltype(&T::_physics_process)>) {
			BIND_VIRTUAL_METHOD(T, _physics_process, 373806689);
		}
		if constexpr (!std::is_same_v<decltype(&B::_enter_tree), decltype(&T::_enter_tree)>) {
			BIND_VIRTUAL_METHOD(T, _enter_tree, 3218959716);
		}
		if constexpr (!std::is_same_v<decltype(&B::_exit_tree), decltype(&T::_exit_tree)>) {
			BIND_VIRTUAL_METHOD(T, _exit_tree, 3218959716);
		}
		if constexpr (!std::is_same_v<decltype(&B::_ready), decltype(&T::_ready)>) {
			BIND_VIRTUAL_METHOD(T, _ready, 3218959716);
		}
	}

	void set_name(const StringName &p_name);
	StringName get_name() const;
	void add_child(Node *p_node, bool p_force_readable_name = false, InternalMode p_internal = INTERNAL_MODE_DISABLED);
	void remove_child(Node *p_node);
	int32_t get_child_count(bool p_include_internal = false) const;
	Node *get_child(int32_t p_idx, bool p_include_internal = false) const;
	Node *get_parent() const;
	bool is_inside_tree() const;
	void add_to_group(const StringName &p_group, bool p_persistent = false);
	void remove_from_group(const StringName &p_group);
	bool is_in_group(const StringName &p_group) const;
	void set_physics_process(bool p_enable);
	bool is_physics_processing() const;
	void set_process(bool p_enable);
	bool is_processing() const;
	Viewport *get_viewport() const;
	SceneTree *get_tree() const;
	void queue_free();
	// Hides Object's version by name only; a call through an Object pointer gets Object's, which
	// returns false.
	bool is_queued_for_deletion() const { return _queued_for_deletion; }
	bool is_ready() const { return _ready_done; }

	// Empty defaults, so a class that overrides none of these binds none of them in
	// register_virtuals.
	virtual void _process(double p_delta) {}
	virtual void _physics_process(double p_delta) {}
	virtual void _enter_tree() {}
	virtual void _exit_tree() {}
	virtual void _ready() {}

	String _host_default_to_string() const override;
	// Children without copying: internal front ones, regular ones, internal back ones.
	const std::vector<Node *> &_host_children_front() const { return _children_front; }
	const std::vector<Node *> &_host_children() const { return _children; }
	const std::vector<Node *> &_host_children_back() const { return _children_back; }
	// The scene tree puts its root in and takes it out.
	void _host_enter_tree_as_root(SceneTree *p_tree);
	void _host_exit_tree_as_root();
};

} // namespace godot

#pragma GCC visibility pop
