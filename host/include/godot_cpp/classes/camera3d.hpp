/*
 * A 3D camera that keeps whether it is current and whether it asked to be, and reacts to engine
 * notifications through its override.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/node3d.hpp>

namespace godot {

class Camera3D : public Node3D {
	GDHOST_CLASS(Camera3D, Node3D)

	bool _current = false;
	bool _wants_current = false;

protected:
	void _host_engine_notification(int p_what) override;

public:
	void make_current();
	void clear_current(bool p_enable_next = true);
	void set_current(bool p_enabled);
	bool is_current() const;
};

} // namespace godot
#pragma GCC visibility pop
