/*
 * Declares the Variant array with reference semantics: each Array holds a shared_ptr to its
 * storage, so the defaulted copy and assignment share elements, and a change made through one copy
 * shows in all of them.
 */
#pragma once
#pragma GCC visibility push(default)
#include <cstdint>
#include <memory>

namespace godot {

class Variant;
struct HostArrayData;

// Array of Variants. Copies share their storage, as in the engine.
class Array {
	std::shared_ptr<HostArrayData> _d;
	HostArrayData &_data();

public:
	Array();
	Array(const Array &p_from) = default;
	Array &operator=(const Array &p_from) = default;
	~Array();

	int64_t size() const;
	bool is_empty() const;
	void clear();
	int64_t resize(int64_t p_size);
	void push_back(const Variant &p_value);
	void append(const Variant &p_value);
	void append_array(const Array &p_other);
	bool has(const Variant &p_value) const;
	int64_t find(const Variant &p_value, int64_t p_from = 0) const;
	void erase(const Variant &p_value);
	void remove_at(int64_t p_index);
	Variant &operator[](int64_t p_index);
	const Variant &operator[](int64_t p_index) const;
	bool operator==(const Array &p_other) const;
	bool operator!=(const Array &p_other) const;
	Array duplicate(bool p_deep = false) const;
	bool is_typed() const;
	uint32_t get_typed_builtin() const;

	// Element type, for TypedArray.
	void _host_set_typed(uint32_t p_type, const char *p_class_name);
	// Returns the storage address, which is equal for two Arrays exactly when they share storage.
	const void *_host_id() const { return _d.get(); }
};

} // namespace godot
#pragma GCC visibility pop
