/*
 * Ref is a smart pointer for RefCounted objects. A raw pointer is adopted through init_ref,
 * another Ref is shared through reference(), and unref deletes the object when unreference reports
 * that the last holder has let go. Conversions from a Ref of another type, or from a Variant, go
 * through Object::cast_to, and a failed cast leaves the Ref null.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace godot {

// Holds a reference on a RefCounted object and frees it with the last reference.
template <class T>
class Ref {
	// Null means empty. The accessors return this pointer without any check.
	T *reference = nullptr;

	void ref(const Ref &p_from) {
		// When both sides hold the same object, returning early keeps unref from dropping what may
		// be the last reference before it is taken again.
		if (p_from.reference == reference) {
			return;
		}
		unref();
		reference = p_from.reference;
		if (reference) {
			reference->reference();
		}
	}
	// Only the constructors call this, while reference is still null, so it does not unref. If
	// init_ref returns false, the Ref stays empty.
	void ref_pointer(T *p_ref) {
		if (!p_ref) {
			return;
		}
		if (p_ref->init_ref()) {
			reference = p_ref;
		}
	}

public:
	Ref() {}
	Ref(const Ref &p_from) { ref(p_from); }
	template <class T_Other>
	Ref(const Ref<T_Other> &p_from) {
		// Casting through Object lets an unrelated type yield null rather than a bad pointer.
		ref_pointer(Object::cast_to<T>(static_cast<Object *>(p_from.ptr())));
	}
	Ref(T *p_ref) { ref_pointer(p_ref); }
	Ref(const Variant &p_variant) {
		Object *obj = p_variant;
		T *r = Object::cast_to<T>(obj);
		if (r) {
			ref_pointer(r);
		}
	}
	~Ref() { unref(); }

	Ref &operator=(const Ref &p_from) {
		ref(p_from);
		return *this;
	}
	template <class T_Other>
	Ref &operator=(const Ref<T_Other> &p_from) {
		// The temporary does the cast first. ref then takes its own reference, and the temporary
		// releases its reference when it is destroyed at return.
		Ref<T> tmp(p_from);
		ref(tmp);
		return *this;
	}
	Ref &operator=(const Variant &p_variant) {
		Ref<T> tmp(p_variant);
		ref(tmp);
		return *this;
	}

	void unref() {
		// A true result from unreference means this Ref was the last holder, so the object is
		// deleted here.
		if (reference && reference->unreference()) {
			memdelete(reference);
		}
		reference = nullptr;
	}
	// The new object is first adopted by a temporary Ref and then shared with this one. When the
	// temporary is destroyed at the end of the statement, this Ref is left holding the object.
	void instantiate() { ref(Ref<T>(memnew(T))); }

	T *ptr() const { return reference; }
	T *operator->() const { return reference; }
	T &operator*() const { return *reference; }
	bool is_valid() const { return reference != nullptr; }
	bool is_null() const { return reference == nullptr; }
	// An empty Ref converts to a Variant holding a null object pointer.
	operator Variant() const { return Variant(static_cast<const Object *>(reference)); }

	bool operator==(const T *p_ptr) const { return reference == p_ptr; }
	bool operator!=(const T *p_ptr) const { return reference != p_ptr; }
	bool operator==(const Ref &p_r) const { return reference == p_r.reference; }
	bool operator!=(const Ref &p_r) const { return reference != p_r.reference; }
	// Ordering by address lets Refs serve as keys in ordered containers.
	bool operator<(const Ref &p_r) const { return reference < p_r.reference; }
};

} // namespace godot
#pragma GCC visibility pop
