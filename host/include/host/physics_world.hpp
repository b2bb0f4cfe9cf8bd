#pragma once
#pragma GCC visibility push(default)

namespace godot {
class SceneTree;
}

namespace host {

// Called by the scene tree around each physics tick: before the nodes' callbacks (recorded
// calls of the previous step are dropped) and after them (the worlds are stepped).
void physics_begin_step(godot::SceneTree *p_tree);
void physics_step(godot::SceneTree *p_tree, double p_delta);

} // namespace host
#pragma GCC visibility pop
