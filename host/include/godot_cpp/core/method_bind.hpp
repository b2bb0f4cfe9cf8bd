/*
 * Binds C++ member functions, const member functions and static functions so they can be called
 * with Variant arguments. create_method_bind or create_static_method_bind allocates a concrete
 * bind. Its call method checks the instance and then hands off to _call_with, which gathers the
 * arguments and their defaults, runs HostArgumentCheck on each one, and unpacks each Variant
 * through VariantCaster into the function. The HostMethodBindBase constructor fills the type and
 * metadata tables for the return value and parameters once. call_with_ptr_args covers void
 * virtuals that receive engine-style pointer arguments.
 */
#pragma once
#pragma GCC visibility push(default)
#include <gdextension_interface.h>
#include <godot_cpp/classes/global_constants.hpp>
#include <godot_cpp/core/type_info.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace godot {

class Object;

// One bound method as the class database knows it: name, argument names and defaults, flags, and a
// generic call that converts Variants to the C++ arguments.
class MethodBind {
	// Name and owning class are set after construction; create_method_bind sets instance_class
	// from T::get_class_static, while static binds leave it empty.
	StringName name;
	StringName instance_class;
	std::vector<StringName> argument_names;
	// Defaults cover the trailing parameters; get_default_argument_count is simply this vector's
	// size.
	std::vector<Variant> default_arguments;
	uint32_t hint_flags = METHOD_FLAGS_DEFAULT;

protected:
	bool _is_const = false;
	bool _is_static = false;
	bool _has_return = false;
	int argument_count = 0;
	std::vector<PropertyInfo> argument_info; // index 0 = return value, then the arguments
	// Parallel to argument_info, so entry 0 is the return value's metadata.
	std::vector<int> argument_metadata;

	// Fills r_args with the call's arguments, taking trailing defaults where the caller gave fewer.
	bool _gather(const Variant **p_args, int p_argcount, const Variant **r_args, GDExtensionCallError &r_error) const;

public:
	virtual ~MethodBind() {}
	virtual Variant call(Object *p_object, const Variant **p_args, int p_argcount, GDExtensionCallError &r_error) const = 0;

	const StringName &get_name() const { return name; }
	void set_name(const StringName &p_name) { name = p_name; }
	const StringName &get_instance_class() const { return instance_class; }
	void set_instance_class(const StringName &p_class) { instance_class = p_class; }
	int get_argument_count() const { return argument_count; }
	const std::vector<StringName> &get_argument_names() const { return argument_names; }
	void set_argument_names(const std::vector<StringName> &p_names) { argument_names = p_names; }
	const std::vector<Variant> &get_default_arguments() const { return default_arguments; }
	void set_default_arguments(const std::vector<Variant> &p_defaults) { default_arguments = p_defaults; }
	int get_default_argument_count() const { return (int)default_arguments.size(); }
	// CONST and STATIC are ORed in at read time from the bind kind, so set_hint_flags cannot clear
	// them; a const bind with default flags reports METHOD_FLAGS_DEFAULT | METHOD_FLAG_CONST.
	uint32_t get_hint_flags() const { return hint_flags | (_is_const ? METHOD_FLAG_CONST : 0) | (_is_static ? METHOD_FLAG_STATIC : 0); }
	void set_hint_flags(uint32_t p_flags) { hint_flags = p_flags; }
	bool is_const() const { return _is_const; }
	bool is_static() const { return _is_static; }
	// None of these binds take variadic arguments, so this is constant.
	bool is_vararg() const { return false; }
	bool has_return() const { return _has_return; }
	// What a script shows for a failed call: "Invalid type in function 'f' in base 'B'. Cannot
	// convert argument 1 from String to float." and the like.
	static String _host_call_error_text(const GDExtensionCallError &p_error, const StringName &p_method, const String &p_base, const Variant **p_args, int p_argcount);

	// p_arg is shifted by one past the return slot, so -1 gives the return value's info; p_arg
	// must lie in -1 .. argument_count-1, as the vector index is not checked.
	PropertyInfo get_argument_info(int p_arg) const { return argument_info[(size_t)(p_arg + 1)]; }
	int get_argument_metadata(int p_arg) const { return argument_metadata[(size_t)(p_arg + 1)]; }
};

// The debug bindings' test of one argument: the engine's strict conversion test against the
// parameter's Variant type, and for an object parameter, an object of that class or null.
template <class T, class = void>
struct HostArgumentCheck {
	// The general case tests only the Variant type against the parameter's VARIANT_TYPE.
	static bool check(const Variant &p_arg) { return Variant::can_convert_strict(p_arg.get_type(), GetTypeInfo<T>::VARIANT_TYPE); }
};

template <class T>
struct HostArgumentCheck<T *, std::enable_if_t<std::is_base_of_v<Object, T>>> {
	static bool check(const Variant &p_arg) {
		if (!Variant::can_convert_strict(p_arg.get_type(), Variant::OBJECT)) {
			return false;
		}
		// Null passes, but a non-null object must cast to T, so an object of an unrelated class is
		// refused even though its Variant type is OBJECT.
		Object *obj = p_arg;
		return !obj || Object::cast_to<T>(obj);
	}
};

template <class T>
struct HostArgumentCheck<Ref<T>> {
	static bool check(const Variant &p_arg) {
		if (!Variant::can_convert_strict(p_arg.get_type(), Variant::OBJECT)) {
			return false;
		}
		// Ref parameters follow the same rule: a null object passes, otherwise it must be a T.
		Object *obj = p_arg;
		return !obj || Object::cast_to<T>(obj);
	}
};

template <class R, class... P>
class HostMethodBindBase : public MethodBind {
protected:
	HostMethodBindBase() {
		// Runs once per bind; both tables end up argument_count + 1 long, because slot 0 holds the
		// return type (GetTypeInfo<void> for void methods).
		argument_count = (int)sizeof...(P);
		_has_return = !std::is_void_v<R>;
		argument_info = { GetTypeInfo<std::decay_t<R>>::get_class_info(), GetTypeInfo<std::decay_t<P>>::get_class_info()... };
		argument_metadata = { GetTypeInfo<std::decay_t<R>>::METADATA, GetTypeInfo<std::decay_t<P>>::METADATA... };
	}

	template <class F, size_t... Is>
	Variant _invoke(F &&p_fn, const Variant **p_args, std::index_sequence<Is...>) const {
		if constexpr (std::is_void_v<R>) {
			// Each Variant is converted in parameter order by VariantCaster; a void method yields
			// a NIL Variant.
			p_fn(VariantCaster<std::decay_t<P>>::cast(*p_args[Is])...);
			return Variant();
		} else {
			return Variant(p_fn(VariantCaster<std::decay_t<P>>::cast(*p_args[Is])...));
		}
	}

	// The first argument the strict test refuses (r_error names it and the type it needed), or
	// true when all pass.
	template <size_t... Is>
	static bool _check(const Variant **p_args, GDExtensionCallError &r_error, std::index_sequence<Is...>) {
		// The trailing true and NIL keep both arrays non-empty when P is empty. Every test runs
		// before the loop reports the lowest failing index; if only argument 1 fails, r_error gets
		// argument 1 and expected set to that parameter's VARIANT_TYPE.
		const bool passed[sizeof...(P) + 1] = { HostArgumentCheck<std::decay_t<P>>::check(*p_args[Is])..., true };
		const Variant::Type expected[sizeof...(P) + 1] = { GetTypeInfo<std::decay_t<P>>::VARIANT_TYPE..., Variant::NIL };
		for (size_t i = 0; i < sizeof...(P); i++) {
			if (!passed[i]) {
				r_error.error = GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT;
				r_error.argument = (int32_t)i;
				r_error.expected = (int32_t)expected[i];
				return false;
			}
		}
		return true;
	}

	// A call as the debug bindings make it: the argument count first, then every argument
	// (defaults included) through the strict test; a refused call never reaches the method.
	template <class F>
	Variant _call_with(F &&p_fn, const Variant **p_args, int p_argcount, GDExtensionCallError &r_error) const {
		// Sized one past the parameter count so a parameterless method still declares a non-empty
		// array.
		const Variant *args[sizeof...(P) + 1];
		if (!_gather(p_args, p_argcount, args, r_error)) {
			return Variant();
		}
		if (!_check(args, r_error, std::index_sequence_for<P...>{})) {
			return Variant();
		}
		return _invoke(std::forward<F>(p_fn), args, std::index_sequence_for<P...>{});
	}
};

template <class T, class R, class... P>
class HostMethodBindMember : public HostMethodBindBase<R, P...> {
	R (T::*method)(P...);

public:
	explicit HostMethodBindMember(R (T::*p_method)(P...)) : method(p_method) {}
	Variant call(Object *p_object, const Variant **p_args, int p_argcount, GDExtensionCallError &r_error) const override {
		// A null instance is reported before any argument is looked at.
		if (!p_object) {
			r_error.error = GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL;
			return Variant();
		}
		// p_object is taken to be a T; instance_class records the class the bind was created for.
		T *instance = static_cast<T *>(p_object);
		return this->_call_with([&](auto &&...a) -> R { return (instance->*method)(std::forward<decltype(a)>(a)...); }, p_args, p_argcount, r_error);
	}
};

template <class T, class R, class... P>
class HostMethodBindConst : public HostMethodBindBase<R, P...> {
	R (T::*method)(P...) const;

public:
	// Marks the bind const, which get_hint_flags then reports.
	explicit HostMethodBindConst(R (T::*p_method)(P...) const) : method(p_method) { this->_is_const = true; }
	Variant call(Object *p_object, const Variant **p_args, int p_argcount, GDExtensionCallError &r_error) const override {
		if (!p_object) {
			r_error.error = GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL;
			return Variant();
		}
		const T *instance = static_cast<const T *>(p_object);
		return this->_call_with([&](auto &&...a) -> R { return (instance->*method)(std::forward<decltype(a)>(a)...); }, p_args, p_argcount, r_error);
	}
};

template <class R, class... P>
class HostMethodBindStatic : public HostMethodBindBase<R, P...> {
	R (*function)(P...);

public:
	explicit HostMethodBindStatic(R (*p_function)(P...)) : function(p_function) { this->_is_static = true; }
	Variant call(Object *p_object, const Variant **p_args, int p_argcount, GDExtensionCallError &r_error) const override {
		// Static binds never read p_object, so a null instance is accepted.
		return this->_call_with([&](auto &&...a) -> R { return function(std::forward<decltype(a)>(a)...); }, p_args, p_argcount, r_error);
	}
};

template <class T, class R, class... P>
MethodBind *create_method_bind(R (T::*p_method)(P...)) {
	// Allocated with plain new; nothing here keeps the pointer, so the caller owns the returned
	// bind.
	MethodBind *b = new HostMethodBindMember<T, R, P...>(p_method);
	b->set_instance_class(T::get_class_static());
	return b;
}

template <class T, class R, class... P>
MethodBind *create_method_bind(R (T::*p_method)(P...) const) {
	MethodBind *b = new HostMethodBindConst<T, R, P...>(p_method);
	b->set_instance_class(T::get_class_static());
	return b;
}

template <class R, class... P>
MethodBind *create_static_method_bind(R (*p_function)(P...)) {
	// Unlike the member forms, no instance class is recorded.
	return new HostMethodBindStatic<R, P...>(p_function);
}

// Calls a virtual with engine-style pointer arguments.
template <class T, class... P, size_t... Is>
void _host_call_with_ptr_args_void(T *p_instance, void (T::*p_method)(P...), const GDExtensionConstTypePtr *p_args, std::index_sequence<Is...>) {
	(p_instance->*p_method)(*reinterpret_cast<const std::decay_t<P> *>(p_args[Is])...);
}

// Each p_args[i] must point to a value of parameter i's decayed type, which is reinterpreted and
// passed on; r_ret is ignored because the method returns void.
template <class T, class... P>
void call_with_ptr_args(T *p_instance, void (T::*p_method)(P...), const GDExtensionConstTypePtr *p_args, void * /*r_ret*/) {
	_host_call_with_ptr_args_void(p_instance, p_method, p_args, std::index_sequence_for<P...>{});
}

} // namespace godot
#pragma GCC visibility pop
