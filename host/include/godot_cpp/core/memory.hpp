/*
 * Allocation and deletion entry points. memnew builds an object with plain new and then passes it
 * to _post_initialize. For types derived from Object only, _post_initialize asks the host to
 * finish construction, passing the class name for extension classes and null for the others.
 * memdelete sends Object-derived types to the host's delete and everything else to plain delete.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/core/defs.hpp>

#include <cstdlib>
#include <type_traits>

namespace godot {

class Object;
class Wrapped;

void *memalloc(size_t p_bytes);
void *memrealloc(void *p_ptr, size_t p_bytes);
void memfree(void *p_ptr);

// Engine objects finish their construction here (extension class name, post-initialise notification).
void _host_post_initialize_object(Object *p_obj, const char *p_extension_class);
void _host_delete_object(Object *p_obj);

template <class T>
T *_post_initialize(T *p_obj) {
	if constexpr (std::is_base_of_v<Object, T>) {
		if constexpr (T::_host_is_extension_class) {
			_host_post_initialize_object(p_obj, T::_host_class_name_cstr());
		} else {
			_host_post_initialize_object(p_obj, nullptr);
		}
	}
	return p_obj;
}

template <class T>
void memdelete(T *p_obj) {
	if constexpr (std::is_base_of_v<Object, T>) {
		_host_delete_object(p_obj);
	} else {
		delete p_obj;
	}
}

#define memnew(m_class) (::godot::_post_initialize(new m_class))
#define memnew_arr(m_class, m_count) (new m_class[m_count])
#define memdelete_arr(m_ptr) (delete[] (m_ptr))

} // namespace godot
#pragma GCC visibility pop
