/*
 * Declares a Variant-to-Variant map whose storage sits behind a shared pointer to host-side data,
 * so copying a Dictionary copies only that pointer.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/variant/array.hpp>

#include <cstdint>
#include <memory>

namespace godot {

class Variant;
struct HostDictionaryData;

// Map from Variant to Variant that keeps insertion order. Copies share storage.
class Dictionary {
	std::shared_ptr<HostDictionaryData> _d;
	HostDictionaryData &_data();

public:
	Dictionary();
	// The defaulted copy operations copy the shared pointer, so a write through either handle is
	// seen through both.
	Dictionary(const Dictionary &p_from) = default;
	Dictionary &operator=(const Dictionary &p_from) = default;
	~Dictionary();

	int64_t size() const;
	bool is_empty() const;
	void clear();
	bool has(const Variant &p_key) const;
	bool erase(const Variant &p_key);
	Variant get(const Variant &p_key, const Variant &p_default) const;
	Array keys() const;
	Array values() const;
	Variant &operator[](const Variant &p_key);
	const Variant &operator[](const Variant &p_key) const;
	bool operator==(const Dictionary &p_other) const;
	bool operator!=(const Dictionary &p_other) const;
	Dictionary duplicate(bool p_deep = false) const;
	// Address of the shared storage: two handles with the same id are the same map.
	const void *_host_id() const { return _d.get(); }
};

} // namespace godot
#pragma GCC visibility pop
