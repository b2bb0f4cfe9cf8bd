#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/main_loop.hpp>

#include <vector>

namespace godot {

class Node;
class Window;

// The scene tree. The host drives it frame by frame: tests and tools call physics_frame and
// process_frame instead of an engine main loop.
class SceneTree : public MainLoop {
	GDHOST_CLASS(SceneTree, MainLoop)

	Window *_root = nullptr;
	std::vector<Node *> _delete_queue;
	uint64_t _physics_frames = 0;
	uint64_t _process_frames = 0;

	void _collect(Node *p_node, bool p_physics, std::vector<Node *> &r_nodes) const;
	void _flush_delete_queue();

public:
	SceneTree();
	~SceneTree() override;

	Window *get_root() const { return _root; }
	static SceneTree *get_singleton();

	// One physics tick: _physics_process of every node that asked for it, in tree order,
	// then one step of every physics world in the tree.
	void physics_frame(double p_delta);
	// One rendered frame: _process of every node that asked for it, in tree order.
	void process_frame(double p_delta);
	uint64_t get_physics_frames() const { return _physics_frames; }
	uint64_t get_process_frames() const { return _process_frames; }

	void _host_queue_delete(Node *p_node);
};

} // namespace godot
#pragma GCC visibility pop
