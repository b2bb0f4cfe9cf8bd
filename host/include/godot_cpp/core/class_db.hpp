/*
 * Keeps the extension's class registry and the glue that hands those classes to the engine. A
 * register_* template fills a GDExtensionClassCreationInfo6 with the static callbacks of
 * Bridges<T>, each of which turns the engine's opaque instance pointer back into T and forwards to
 * T's own hook. It passes that info, with the class and parent names, to _register_class_info, and
 * only then runs T::_host_initialize_class. bind_method and bind_static_method pack default
 * arguments into Variant pointer arrays for _bind_methodfi, and BIND_VIRTUAL_METHOD feeds
 * per-class call thunks to bind_virtual_method. ClassDB::get_virtual_func is the lookup callback
 * given to the engine.
 */
#pragma once
#pragma GCC visibility push(default)
#include <gdextension_interface.h>
#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/core/method_bind.hpp>
#include <godot_cpp/core/object.hpp>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace godot {

// Method name plus its argument names in declaration order; the single-name constructor leaves
// args empty.
struct MethodDefinition {
	StringName name;
	std::vector<StringName> args;
	MethodDefinition() {}
	MethodDefinition(StringName p_name) : name(p_name) {}
};

MethodDefinition D_METHOD(StringName p_name);
MethodDefinition D_METHOD(StringName p_name, StringName p_arg1);
// Variadic form for two or more argument names: the first is pushed directly and the fold
// expression appends the rest in order, so D_METHOD("move", "x", "y") yields name "move" with args
// ["x", "y"].
template <class... VarArgs>
MethodDefinition D_METHOD(StringName p_name, StringName p_arg1, VarArgs... p_args) {
	MethodDefinition md;
	md.name = p_name;
	md.args.push_back(p_arg1);
	(md.args.push_back(StringName(p_args)), ...);
	return md;
}

// Only parenthesizes its argument, so a default value written as DEFVAL(x) arrives as one of
// bind_method's trailing arguments.
#define DEFVAL(m_defval) (m_defval)

class ClassDB {
public:
	// Engine-callable thunk for one virtual method, paired with the hash it was bound with.
	struct VirtualBinding {
		GDExtensionClassCallVirtual call = nullptr;
		uint32_t hash = 0;
	};
	// Per-class record: virtual_methods gives lookup by name, and virtual_order keeps the names in
	// sequence, which an unordered_map cannot do.
	struct ClassInfo {
		StringName name;
		StringName parent_name;
		GDExtensionInitializationLevel level = GDEXTENSION_INITIALIZATION_SCENE;
		std::unordered_map<StringName, VirtualBinding> virtual_methods;
		std::vector<StringName> virtual_order;
		// Passed in as T::parent_type::_host_is_extension_class, so it tells whether the parent is
		// itself a GDCLASS type rather than an engine class.
		bool is_extension_parent = false;
	};

	static GDExtensionInitializationLevel current_level;

private:
	static std::unordered_map<StringName, ClassInfo> &_classes();
	static std::vector<StringName> &_class_register_order();

	static void _register_class_info(const StringName &p_name, const StringName &p_parent, const GDExtensionClassCreationInfo6 &p_info, bool p_parent_is_extension);
	static MethodBind *_bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const MethodDefinition &p_def, const Variant **p_defs, int p_defcount);

	template <class T>
	struct Bridges {
		// Built once on first call; its address becomes class_userdata, and because it is a static
		// it stays valid for as long as the engine may hold that pointer.
		static StringName &class_name() {
			static StringName name(T::_host_class_name_cstr());
			return name;
		}
		// The engine hands back the Object pointer that create returned, so every callback
		// recovers Object* first and only then downcasts to T; casting straight to T* would break
		// whenever the Object base is not at offset zero.
		static GDExtensionBool set(GDExtensionClassInstancePtr p_instance, GDExtensionConstStringNamePtr p_name, GDExtensionConstVariantPtr p_value) {
			return static_cast<T *>(reinterpret_cast<Object *>(p_instance))->_set(*reinterpret_cast<const StringName *>(p_name), *reinterpret_cast<const Variant *>(p_value));
		}
		static GDExtensionBool get(GDExtensionClassInstancePtr p_instance, GDExtensionConstStringNamePtr p_name, GDExtensionVariantPtr r_ret) {
			return static_cast<T *>(reinterpret_cast<Object *>(p_instance))->_get(*reinterpret_cast<const StringName *>(p_name), *reinterpret_cast<Variant *>(r_ret));
		}
		// Frees with delete[], so any list given to the engine must have been allocated with
		// new[].
		static void free_property_list(GDExtensionClassInstancePtr, const GDExtensionPropertyInfo *p_list, uint32_t) {
			delete[] p_list;
		}
		static GDExtensionBool can_revert(GDExtensionClassInstancePtr p_instance, GDExtensionConstStringNamePtr p_name) {
			return static_cast<T *>(reinterpret_cast<Object *>(p_instance))->_property_can_revert(*reinterpret_cast<const StringName *>(p_name));
		}
		static GDExtensionBool get_revert(GDExtensionClassInstancePtr p_instance, GDExtensionConstStringNamePtr p_name, GDExtensionVariantPtr r_ret) {
			return static_cast<T *>(reinterpret_cast<Object *>(p_instance))->_property_get_revert(*reinterpret_cast<const StringName *>(p_name), *reinterpret_cast<Variant *>(r_ret));
		}
		// Returns false for every property, leaving its info untouched.
		static GDExtensionBool validate_property(GDExtensionClassInstancePtr, GDExtensionPropertyInfo *) {
			return false;
		}
		static void notification(GDExtensionClassInstancePtr p_instance, int32_t p_what, GDExtensionBool p_reversed) {
			reinterpret_cast<Object *>(p_instance)->_host_ext_notification(p_what, p_reversed);
		}
		// Always marks the result as valid, so the engine takes the default string as given.
		static void to_string(GDExtensionClassInstancePtr p_instance, GDExtensionBool *r_is_valid, GDExtensionStringPtr r_out) {
			*reinterpret_cast<String *>(r_out) = reinterpret_cast<Object *>(p_instance)->_host_default_to_string();
			*r_is_valid = true;
		}
		// Allocates with new, matching the delete in free, then passes the object and T's class
		// name to _host_attach_instance before returning the Object pointer the other callbacks
		// receive.
		static GDExtensionObjectPtr create(void *, GDExtensionBool p_notify_postinitialize) {
			T *instance = new T;
			Object *obj = instance;
			_host_attach_instance(obj, T::_host_class_name_cstr(), p_notify_postinitialize);
			return reinterpret_cast<GDExtensionObjectPtr>(obj);
		}
		static void free(void *, GDExtensionClassInstancePtr p_instance) {
			delete static_cast<T *>(reinterpret_cast<Object *>(p_instance));
		}
		static GDExtensionClassInstancePtr recreate(void *, GDExtensionObjectPtr) {
			return nullptr;
		}
	};

	static void _host_attach_instance(Object *p_obj, const char *p_class, bool p_notify);
	static GDExtensionClassCallVirtual get_virtual_func(void *p_userdata, GDExtensionConstStringNamePtr p_name, uint32_t p_hash);

	// All four public register_* entry points end here; is_abstract is a template parameter, so
	// the create callback is chosen per instantiation.
	template <class T, bool is_abstract>
	static void _register_class(bool p_virtual = false, bool p_exposed = true, bool p_runtime = false) {
		// Refuses to compile for types lacking the GDCLASS marker instead of registering them.
		static_assert(T::_host_is_extension_class, "register_class needs a class declared with GDCLASS");
		GDExtensionClassCreationInfo6 info = {};
		info.is_virtual = p_virtual;
		info.is_abstract = is_abstract;
		info.is_exposed = p_exposed;
		info.is_runtime = p_runtime;
		info.icon_path = nullptr;
		info.set_func = &Bridges<T>::set;
		info.get_func = &Bridges<T>::get;
		info.get_property_list_func = nullptr;
		info.free_property_list_func = &Bridges<T>::free_property_list;
		info.property_can_revert_func = &Bridges<T>::can_revert;
		info.property_get_revert_func = &Bridges<T>::get_revert;
		info.validate_property_func = &Bridges<T>::validate_property;
		info.notification_func = &Bridges<T>::notification;
		info.to_string_func = &Bridges<T>::to_string;
		info.reference_func = nullptr;
		info.unreference_func = nullptr;
		// Abstract classes get no create callback, so the engine has nothing to instantiate them
		// with.
		info.create_instance_func = is_abstract ? nullptr : &Bridges<T>::create;
		info.free_instance_func = &Bridges<T>::free;
		info.recreate_instance_func = &Bridges<T>::recreate;
		info.get_virtual_func = &ClassDB::get_virtual_func;
		info.get_virtual_call_data_func = nullptr;
		info.call_virtual_with_data_func = nullptr;
		// Points at the static name from Bridges<T>::class_name, so the pointer never dangles.
		info.class_userdata = &Bridges<T>::class_name();
		// The class is recorded here, before T::_host_initialize_class runs below.
		_register_class_info(T::get_class_static(), T::get_parent_class_static(), info, T::parent_type::_host_is_extension_class);
		T::_host_initialize_class();
	}

public:
	// Thin wrappers that fix the flags: internal classes pass p_exposed false, runtime classes
	// pass p_runtime true.
	template <class T, bool is_abstract = false>
	static void register_class(bool p_virtual = false) { _register_class<T, is_abstract>(p_virtual); }
	template <class T>
	static void register_abstract_class() { _register_class<T, true>(); }
	template <class T>
	static void register_internal_class() { _register_class<T, false>(false, false); }
	template <class T>
	static void register_runtime_class() { _register_class<T, false>(false, true, true); }

	template <class N, class M, class... VarArgs>
	static MethodBind *bind_method(N p_method_name, M p_method, VarArgs... p_args) {
		// The extra slot keeps both arrays non-empty when there are no defaults, since C++ forbids
		// zero-length arrays; only the first sizeof...(p_args) pointers are filled and the count
		// passed says so. With two defaults, defs is {d0, d1, Variant()} and ptrs[0] and ptrs[1]
		// point at d0 and d1.
		Variant defs[sizeof...(p_args) + 1] = { p_args..., Variant() };
		const Variant *ptrs[sizeof...(p_args) + 1];
		for (size_t i = 0; i < sizeof...(p_args); i++) {
			ptrs[i] = &defs[i];
		}
		MethodBind *bind = create_method_bind(p_method);
		// defs lives in this stack frame, so any default kept past this call has to be copied out
		// of it before bind_method returns.
		return _bind_methodfi(METHOD_FLAGS_DEFAULT, bind, MethodDefinition(p_method_name), ptrs, (int)sizeof...(p_args));
	}

	template <class N, class M, class... VarArgs>
	static MethodBind *bind_static_method(StringName p_class, N p_method_name, M p_method, VarArgs... p_args) {
		Variant defs[sizeof...(p_args) + 1] = { p_args..., Variant() };
		const Variant *ptrs[sizeof...(p_args) + 1];
		for (size_t i = 0; i < sizeof...(p_args); i++) {
			ptrs[i] = &defs[i];
		}
		MethodBind *bind = create_static_method_bind(p_method);
		// A static bind has no instance to take its class from, so the owning class is set on it
		// explicitly.
		bind->set_instance_class(p_class);
		return _bind_methodfi(METHOD_FLAGS_DEFAULT, bind, MethodDefinition(p_method_name), ptrs, (int)sizeof...(p_args));
	}

	static void add_property(const StringName &p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index = -1);
	static void bind_virtual_method(const StringName &p_class, const StringName &p_method, GDExtensionClassCallVirtual p_call, uint32_t p_hash);

	static void initialize(GDExtensionInitializationLevel p_level);
	static void deinitialize(GDExtensionInitializationLevel p_level);

	// Forwards to the engine's ClassDB singleton.
	static Variant instantiate(const StringName &p_class);
	static bool class_exists(const StringName &p_class);
	static bool class_has_method(const StringName &p_class, const StringName &p_method, bool p_no_inheritance = false);
	static StringName get_parent_class(const StringName &p_class);
	static bool is_parent_class(const StringName &p_class, const StringName &p_inherits);
	static Variant _host_class_call_static(const StringName &p_class, const StringName &p_method, const Variant **p_args, int p_argcount);
	template <class... Args>
	static Variant class_call_static(const StringName &p_class, const StringName &p_method, const Args &...p_args) {
		// The no-argument case is split off because an empty Variant array would be zero-length;
		// it passes a null pointer and a count of zero instead.
		if constexpr (sizeof...(Args) == 0) {
			return _host_class_call_static(p_class, p_method, nullptr, 0);
		} else {
			// Each argument is converted to a Variant; ptrs point into this frame and are valid
			// only for the duration of the call.
			Variant vals[] = { Variant(p_args)... };
			const Variant *ptrs[sizeof...(Args)];
			for (size_t i = 0; i < sizeof...(Args); i++) {
				ptrs[i] = &vals[i];
			}
			return _host_class_call_static(p_class, p_method, ptrs, (int)sizeof...(Args));
		}
	}

	// Host read access for tests.
	static const ClassInfo *_host_get_class_info(const StringName &p_class);
	// Returns the vector by value, so callers get a snapshot of the order.
	static std::vector<StringName> _host_register_order() { return _class_register_order(); }
	static void _host_reset();
};

// A captureless lambda converts to the plain function pointer GDExtensionClassCallVirtual; the
// braces scope the _call name so the macro can be used several times in one function. The method
// is keyed by its stringized name under the class's static name.
#define BIND_VIRTUAL_METHOD(m_class, m_method, m_hash)                                                                               \
	{                                                                                                                                \
		auto _call##m_method = [](GDExtensionClassInstancePtr p_instance, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr p_ret) -> void { \
			::godot::call_with_ptr_args(static_cast<m_class *>(reinterpret_cast<::godot::Object *>(p_instance)), &m_class::m_method, p_args, p_ret);       \
		};                                                                                                                           \
		::godot::ClassDB::bind_virtual_method(m_class::get_class_static(), #m_method, _call##m_method, m_hash);                     \
	}

// Each macro expands to a complete statement, trailing semicolon included.
#define GDREGISTER_CLASS(m_class) ::godot::ClassDB::register_class<m_class>();
#define GDREGISTER_VIRTUAL_CLASS(m_class) ::godot::ClassDB::register_class<m_class>(true);
#define GDREGISTER_ABSTRACT_CLASS(m_class) ::godot::ClassDB::register_abstract_class<m_class>();
#define GDREGISTER_INTERNAL_CLASS(m_class) ::godot::ClassDB::register_internal_class<m_class>();
#define GDREGISTER_RUNTIME_CLASS(m_class) ::godot::ClassDB::register_runtime_class<m_class>();

} // namespace godot
#pragma GCC visibility pop
