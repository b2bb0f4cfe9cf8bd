/*
 * Defines the two macros that open every class in this host. Both give the class its name as a C
 * string and as a StringName, its parent's name, and a runtime is-a check that walks the parent
 * chain. For example, RigidBody3D matches "CollisionObject3D" through PhysicsBody3D's check.
 * GDCLASS, for extension classes, also forwards notifications to the class's own _notification and
 * initializes the class once: parent first, then _bind_methods, then register_virtuals.
 * GDHOST_CLASS marks built-in classes, whose initialization does nothing. Both macros end in
 * private:, so the members that follow are private until another label.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/core/defs.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/string_name.hpp>

#include <type_traits>

namespace godot {

// Forward-declared for the friend declaration inside GDCLASS. In GDCLASS, the if constexpr
// compares the types of &m_class::_notification and &m_inherits::_notification. When the class
// declares no _notification of its own, both refer to the same inherited member, so only the
// parent chain runs and no handler is called twice. When the class does declare one, a normal
// notification runs the parent's handler first and then its own, and a reversed one runs its own
// first and then the parent's.
class ClassDB;

// Declares an extension class: its name, its parent and the hooks the class database uses.
#define GDCLASS(m_class, m_inherits)                                                                                        \
private:                                                                                                                    \
	friend class ::godot::ClassDB;                                                                                          \
                                                                                                                            \
public:                                                                                                                     \
	typedef m_class self_type;                                                                                              \
	typedef m_inherits parent_type;                                                                                         \
	static constexpr bool _host_is_extension_class = true;                                                                  \
	static const char *_host_class_name_cstr() { return #m_class; }                                                          \
	static ::godot::StringName get_class_static() { return ::godot::StringName(#m_class); }                                 \
	static ::godot::StringName get_parent_class_static() { return m_inherits::get_class_static(); }                         \
	::godot::String _host_get_class() const override { return #m_class; }                                                  \
	bool _host_is_class(const ::godot::String &p_class) const override {                                                    \
		return p_class == #m_class || m_inherits::_host_is_class(p_class);                                                  \
	}                                                                                                                       \
	void _host_ext_notification(int p_what, bool p_reversed) override {                                                     \
		if constexpr (!std::is_same_v<decltype(&m_class::_notification), decltype(&m_inherits::_notification)>) {           \
			if (!p_reversed) {                                                                                              \
				m_inherits::_host_ext_notification(p_what, p_reversed);                                                     \
				_notification(p_what);                                                                                      \
			} else {                                                                                                        \
				_notification(p_what);                                                                                      \
				m_inherits::_host_ext_notification(p_what, p_reversed);                                                     \
			}                                                                                                               \
		} else {                                                                                                            \
			m_inherits::_host_ext_notification(p_what, p_reversed);                                                         \
		}                                                                                                                   \
	}                                                                                                                       \
	static void _host_initialize_class() {                                                                                  \
		static bool initialized = false;                                                                                    \
		if (initialized) {                                                                                                  \
			return;                                                                                                         \
		}                                                                                                                   \
		m_inherits::_host_initialize_class();                                                                               \
		m_class::_bind_methods();                                                                                           \
		m_inherits::template register_virtuals<m_class, m_inherits>();                                                      \
		initialized = true;                                                                                                 \
	}                                                                                                                       \
                                                                                                                            \
private:

// Declares one of the engine's own classes inside the host.
#define GDHOST_CLASS(m_class, m_inherits)                                                       \
public:                                                                                         \
	static constexpr bool _host_is_extension_class = false;                                     \
	static const char *_host_class_name_cstr() { return #m_class; }                              \
	static ::godot::StringName get_class_static() { return ::godot::StringName(#m_class); }     \
	static ::godot::StringName get_parent_class_static() { return m_inherits::get_class_static(); } \
	::godot::String _host_get_class() const override { return #m_class; }                      \
	bool _host_is_class(const ::godot::String &p_class) const override {                        \
		return p_class == #m_class || m_inherits::_host_is_class(p_class);                      \
	}                                                                                           \
	static void _host_initialize_class() {}                                                     \
                                                                                                \
private:

} // namespace godot
#pragma GCC visibility pop
