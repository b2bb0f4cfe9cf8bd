/*
 * When default-constructed, tags an Array with the element type and class name from
 * HostTypedArrayType<T>.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace godot {

template <class T>
class TypedArray : public Array {
public:
	TypedArray() { _host_set_typed(HostTypedArrayType<T>::TYPE, HostTypedArrayType<T>::class_name()); }
	// Converting from an Array copies it as it is and sets no type.
	TypedArray(const Array &p_from) : Array(p_from) {}
	TypedArray(std::initializer_list<Variant> p_init) : TypedArray() {
		for (const Variant &v : p_init) {
			push_back(v);
		}
	}
};

} // namespace godot
#pragma GCC visibility pop
