/*
 * Forwards print, error and warning calls to one host print function, tagged with kind 0, 1 or 2.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/variant/variant.hpp>

namespace godot {

class UtilityFunctions {
	static void _host_print(const Variant *const *p_args, int p_count, int p_kind);

	template <class... Args>
	static void _call(int p_kind, const Variant &p_arg1, const Args &...p_args) {
		// Each argument becomes a Variant on the stack, and a parallel array of pointers to them
		// is passed with the count; both arrays last only until the host call returns.
		Variant vals[] = { p_arg1, Variant(p_args)... };
		const Variant *ptrs[sizeof...(Args) + 1];
		for (size_t i = 0; i < sizeof...(Args) + 1; i++) {
			ptrs[i] = &vals[i];
		}
		_host_print(ptrs, (int)sizeof...(Args) + 1, p_kind);
	}

public:
	template <class... Args>
	static void print(const Variant &p_arg1, const Args &...p_args) { _call(0, p_arg1, p_args...); }
	template <class... Args>
	static void push_error(const Variant &p_arg1, const Args &...p_args) { _call(1, p_arg1, p_args...); }
	template <class... Args>
	static void push_warning(const Variant &p_arg1, const Args &...p_args) { _call(2, p_arg1, p_args...); }
};

} // namespace godot
#pragma GCC visibility pop
