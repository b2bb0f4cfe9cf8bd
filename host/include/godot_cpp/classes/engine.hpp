/*
 * A singleton holding the physics tick rate, 60 by default, and the editor flag, false by default;
 * tests can set the flag through the host setter to act as the editor.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/object.hpp>

namespace godot {

class MainLoop;

class Engine : public Object {
	GDHOST_CLASS(Engine, Object)

	bool _editor_hint = false;
	int32_t _physics_ticks = 60;

public:
	static Engine *get_singleton();
	void set_physics_ticks_per_second(int32_t p_physics_ticks_per_second);
	int32_t get_physics_ticks_per_second() const;
	bool is_editor_hint() const;
	MainLoop *get_main_loop() const;

	// The host lets tests play the editor.
	void _host_set_editor_hint(bool p_enabled) { _editor_hint = p_enabled; }
};

} // namespace godot
#pragma GCC visibility pop
