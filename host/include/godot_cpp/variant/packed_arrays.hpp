/*
 * Provides one copy-on-write array template over a shared std::vector, plus thin named subclasses
 * for each element type. Readers use the shared vector directly, while each member that modifies
 * the array first calls _write. _write allocates the vector if there is none yet, or clones it if
 * another handle still shares it. A null pointer stands for an empty array.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/vector2.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace godot {

// Copy-on-write packed array, shared storage until one copy writes.
template <class T>
class HostPackedArray {
	// Null until the first write; size, has and ptr treat null as empty.
	std::shared_ptr<std::vector<T>> _d;

	std::vector<T> &_write() {
		if (!_d) {
			_d = std::make_shared<std::vector<T>>();
		} else if (_d.use_count() > 1) {
			// Clone when shared: after b = a, a.push_back(x) sees use_count 2, so a gets its own
			// copy and b keeps the old contents.
			_d = std::make_shared<std::vector<T>>(*_d);
		}
		return *_d;
	}

public:
	HostPackedArray() {}
	HostPackedArray(std::initializer_list<T> p_init) : _d(std::make_shared<std::vector<T>>(p_init)) {}

	int64_t size() const { return _d ? (int64_t)_d->size() : 0; }
	bool is_empty() const { return size() == 0; }
	int64_t resize(int64_t p_size) {
		// A negative size gets error code 31 and leaves the array untouched; resizing to the
		// current size returns 0 without writing, so shared storage stays shared.
		if (p_size < 0) {
			return 31; // ERR_INVALID_PARAMETER
		}
		if (p_size == size()) {
			return 0;
		}
		_write().resize((size_t)p_size);
		return 0;
	}
	bool push_back(const T &p_value) {
		_write().push_back(p_value);
		return true;
	}
	bool append(const T &p_value) { return push_back(p_value); }
	void append_array(const HostPackedArray &p_other) {
		if (p_other.is_empty()) {
			return;
		}
		// The source is copied before _write, so appending an array to itself never inserts a
		// vector's own range into that vector.
		std::vector<T> copy = *p_other._d;
		std::vector<T> &w = _write();
		w.insert(w.end(), copy.begin(), copy.end());
	}
	void set(int64_t p_index, const T &p_value) {
		// An index out of range is ignored before any copy is made.
		if (p_index < 0 || p_index >= size()) {
			return;
		}
		_write()[(size_t)p_index] = p_value;
	}
	T get(int64_t p_index) const { return (*_d)[(size_t)p_index]; }
	const T &operator[](int64_t p_index) const { return (*_d)[(size_t)p_index]; }
	// This non-const overload goes through _write even when it is only read, so it unshares the
	// storage.
	T &operator[](int64_t p_index) { return _write()[(size_t)p_index]; }
	const T *ptr() const { return _d && !_d->empty() ? _d->data() : nullptr; }
	// An empty array gives nullptr without allocating; otherwise the storage is unshared first, so
	// writes through the pointer reach only this array.
	T *ptrw() { return size() ? _write().data() : nullptr; }
	void clear() {
		if (_d) {
			_write().clear();
		}
	}
	void fill(const T &p_value) {
		for (T &v : _write()) {
			v = p_value;
		}
	}
	bool has(const T &p_value) const {
		if (!_d) {
			return false;
		}
		for (const T &v : *_d) {
			if (v == p_value) {
				return true;
			}
		}
		return false;
	}
	bool operator==(const HostPackedArray &p_other) const {
		if (size() != p_other.size()) {
			return false;
		}
		for (int64_t i = 0; i < size(); i++) {
			// Sizes match here, so an empty or null array never enters this loop.
			if (!((*_d)[(size_t)i] == (*p_other._d)[(size_t)i])) {
				return false;
			}
		}
		return true;
	}
	bool operator!=(const HostPackedArray &p_other) const { return !(*this == p_other); }

	const T *begin() const { return ptr(); }
	// For an empty array both ends are nullptr, so a range-for runs zero times.
	const T *end() const { return ptr() + size(); }

	// Storage identity, for tests that check sharing.
	const void *_host_storage() const { return _d.get(); }
};

class PackedFloat32Array : public HostPackedArray<float> {
public:
	using HostPackedArray<float>::HostPackedArray;
	PackedFloat32Array() {}
};
class PackedFloat64Array : public HostPackedArray<double> {
public:
	using HostPackedArray<double>::HostPackedArray;
	PackedFloat64Array() {}
};
class PackedByteArray : public HostPackedArray<uint8_t> {
public:
	using HostPackedArray<uint8_t>::HostPackedArray;
	PackedByteArray() {}
};
class PackedInt32Array : public HostPackedArray<int32_t> {
public:
	using HostPackedArray<int32_t>::HostPackedArray;
	PackedInt32Array() {}
};
class PackedInt64Array : public HostPackedArray<int64_t> {
public:
	using HostPackedArray<int64_t>::HostPackedArray;
	PackedInt64Array() {}
};
class PackedVector2Array : public HostPackedArray<Vector2> {
public:
	using HostPackedArray<Vector2>::HostPackedArray;
	PackedVector2Array() {}
};
class PackedVector3Array : public HostPackedArray<Vector3> {
public:
	using HostPackedArray<Vector3>::HostPackedArray;
	PackedVector3Array() {}
};
class PackedColorArray : public HostPackedArray<Color> {
public:
	using HostPackedArray<Color>::HostPackedArray;
	PackedColorArray() {}
};
class PackedStringArray : public HostPackedArray<String> {
public:
	using HostPackedArray<String>::HostPackedArray;
	PackedStringArray() {}
};

} // namespace godot
#pragma GCC visibility pop
