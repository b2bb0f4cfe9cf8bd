/*
 * Declares the reference count that Ref drives: init_ref is used for a new object's first holder,
 * and reference and unreference for later holders.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/object.hpp>

namespace godot {

class RefCounted : public Object {
	GDHOST_CLASS(RefCounted, Object)

	int32_t _refcount = 0;
	bool _refcount_init = true;

public:
	bool init_ref();
	bool reference();
	bool unreference();
	int32_t get_reference_count() const { return _refcount; }
};

} // namespace godot
#pragma GCC visibility pop
