/*
 * Base of every host object: it holds an instance id and the extension class name, forbids
 * copying, and routes calls by name through the class database. call() wraps its arguments in
 * Variants and hands pointers to _host_call, and cast_to checks the runtime class by name before a
 * static cast.
 */
#pragma once
#pragma GCC visibility push(default)
#include <gdextension_interface.h>
#include <godot_cpp/classes/wrapped.hpp>
#include <godot_cpp/core/property_info.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <cstdint>

namespace godot {

class Object {
	friend class ClassDB;
	friend void _host_post_initialize_object(Object *p_obj, const char *p_extension_class);
	friend void _host_delete_object(Object *p_obj);

	// Zero until set; it has no setter, so only the friend functions and ClassDB can change it.
	uint64_t _instance_id = 0;
	StringName _extension_class;

	Variant _host_call(const StringName &p_method, const Variant **p_args, int p_argcount);

public:
	// A call through the class database as a script makes it, with the engine's call error in
	// r_error and nothing printed (call() prints what a script would show).
	Variant _host_callp(const StringName &p_method, const Variant **p_args, int p_argcount, GDExtensionCallError &r_error);

protected:
	static void _bind_methods() {}

public:
	// Default hooks; a class declared with GDCLASS may declare its own (the macro detects them).
	void _notification(int p_what) {}
	// The defaults all return false and leave the out value untouched.
	bool _set(const StringName &p_name, const Variant &p_property) { return false; }
	bool _get(const StringName &p_name, Variant &r_property) const { return false; }
	bool _property_can_revert(const StringName &p_name) const { return false; }
	bool _property_get_revert(const StringName &p_name, Variant &r_property) const { return false; }
	bool _validate_property(PropertyInfo &p_property) const { return false; }

	static constexpr bool _host_is_extension_class = false;
	static const char *_host_class_name_cstr() { return "Object"; }
	static StringName get_class_static() { return StringName("Object"); }
	static StringName get_parent_class_static() { return StringName(); }
	static void _host_initialize_class() {}
	template <class T, class B>
	static void register_virtuals() {}

	static const int NOTIFICATION_POSTINITIALIZE = 0;
	static const int NOTIFICATION_PREDELETE = 1;
	static const int NOTIFICATION_EXTENSION_RELOADED = 2;

	Object();
	// Copying is deleted, so objects are held and passed by pointer.
	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;
	virtual ~Object();

	String get_class() const;
	bool is_class(const String &p_class) const;
	uint64_t get_instance_id() const { return _instance_id; }
	void set(const StringName &p_property, const Variant &p_value);
	Variant get(const StringName &p_property) const;
	bool has_method(const StringName &p_method) const;
	void notification(int32_t p_what, bool p_reversed = false);
	String to_string();
	// Always false at this level; Node declares its own version, which is not virtual.
	bool is_queued_for_deletion() const { return false; }
	Variant callv(const StringName &p_method, const Array &p_arg_array);

	template <class... Args>
	Variant call(const StringName &p_method, const Args &...p_args) {
		if constexpr (sizeof...(Args) == 0) {
			return _host_call(p_method, nullptr, 0);
		} else {
			// Builds the Variants in a local array and points into it, so the pointers are valid
			// only for the duration of _host_call; with no arguments a null array and count 0 are
			// passed instead, since a zero-length array is not allowed.
			Variant vals[] = { Variant(p_args)... };
			const Variant *ptrs[sizeof...(Args)];
			for (size_t i = 0; i < sizeof...(Args); i++) {
				ptrs[i] = &vals[i];
			}
			return _host_call(p_method, ptrs, (int)sizeof...(Args));
		}
	}

	template <class T>
	static T *cast_to(Object *p_object) {
		// Returns null for a null object or when is_class rejects T's static class name; beyond
		// that name test the cast is unchecked.
		if (!p_object || !p_object->is_class(T::get_class_static())) {
			return nullptr;
		}
		return static_cast<T *>(p_object);
	}
	template <class T>
	static const T *cast_to(const Object *p_object) {
		if (!p_object || !p_object->is_class(T::get_class_static())) {
			return nullptr;
		}
		return static_cast<const T *>(p_object);
	}

	// Hooks the class macros fill in (host machinery, not engine API).
	virtual String _host_get_class() const { return "Object"; }
	virtual bool _host_is_class(const String &p_class) const { return p_class == "Object"; }
	virtual void _host_ext_notification(int p_what, bool p_reversed) {}
	virtual void _host_engine_notification(int p_what) {}
	virtual String _host_default_to_string() const;
	const StringName &_host_extension_class() const { return _extension_class; }
};

} // namespace godot
#pragma GCC visibility pop
