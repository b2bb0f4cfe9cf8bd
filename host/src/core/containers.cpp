/*
 * Backs Array and Dictionary with host-side storage held through a shared pointer, so each
 * container object is a handle onto a HostArrayData or HostDictionaryData. Arrays keep a plain
 * vector of Variants plus the builtin type and class name set by _host_set_typed. Dictionaries
 * keep insertion order in a vector of key/value pairs and search it linearly until they hold more
 * than SMALL entries; after that a multimap from key hash to vector index answers lookups. Every
 * erase rebuilds that index, because the indices after the removed slot shift down. duplicate
 * copies the whole record into a fresh handle, so the copy stops sharing storage with the
 * original.
 */
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <unordered_map>
#include <vector>

namespace godot {

struct HostArrayData {
	std::vector<Variant> items;
	uint32_t typed_builtin = Variant::NIL;
	std::string typed_class;
};

Array::Array() :
		_d(std::make_shared<HostArrayData>()) {}
Array::~Array() {}

HostArrayData &Array::_data() {
	return *_d;
}

int64_t Array::size() const { return (int64_t)_d->items.size(); }
bool Array::is_empty() const { return _d->items.empty(); }
void Array::clear() { _d->items.clear(); }
// A negative size changes nothing and returns the nonzero code. Growing fills the new slots with
// Nil Variants.
int64_t Array::resize(int64_t p_size) {
	if (p_size < 0) {
		return 31;
	}
	_d->items.resize((size_t)p_size);
	return 0;
}
void Array::push_back(const Variant &p_value) { _d->items.push_back(p_value); }
void Array::append(const Variant &p_value) { _d->items.push_back(p_value); }
// Copies the other array's items first, so appending an array to itself doubles it instead of
// reading from a vector that insert is growing.
void Array::append_array(const Array &p_other) {
	std::vector<Variant> copy = p_other._d->items;
	_d->items.insert(_d->items.end(), copy.begin(), copy.end());
}
bool Array::has(const Variant &p_value) const { return find(p_value) >= 0; }
// A negative start is treated as 0. The search returns the first equal index, and erase relies on
// that to drop only the first match.
int64_t Array::find(const Variant &p_value, int64_t p_from) const {
	for (size_t i = (size_t)(p_from < 0 ? 0 : p_from); i < _d->items.size(); i++) {
		if (_d->items[i] == p_value) {
			return (int64_t)i;
		}
	}
	return -1;
}
void Array::erase(const Variant &p_value) {
	int64_t i = find(p_value);
	if (i >= 0) {
		remove_at(i);
	}
}
// An index outside [0, size) is ignored without any message.
void Array::remove_at(int64_t p_index) {
	if (p_index < 0 || p_index >= size()) {
		return;
	}
	_d->items.erase(_d->items.begin() + p_index);
}
// Uses at, so an out-of-range index throws std::out_of_range rather than reading past the end.
Variant &Array::operator[](int64_t p_index) { return _d->items.at((size_t)p_index); }
const Variant &Array::operator[](int64_t p_index) const { return _d->items.at((size_t)p_index); }
// Two handles on the same storage compare equal at once; otherwise sizes and then items must match
// in order.
bool Array::operator==(const Array &p_other) const {
	if (_d == p_other._d) {
		return true;
	}
	if (size() != p_other.size()) {
		return false;
	}
	for (size_t i = 0; i < _d->items.size(); i++) {
		if (_d->items[i] != p_other._d->items[i]) {
			return false;
		}
	}
	return true;
}
bool Array::operator!=(const Array &p_other) const { return !(*this == p_other); }
Array Array::duplicate(bool) const {
	Array a;
	*a._d = *_d;
	return a;
}
bool Array::is_typed() const { return _d->typed_builtin != Variant::NIL; }
uint32_t Array::get_typed_builtin() const { return _d->typed_builtin; }
void Array::_host_set_typed(uint32_t p_type, const char *p_class_name) {
	_d->typed_builtin = p_type;
	_d->typed_class = p_class_name ? p_class_name : "";
}

struct HostDictionaryData {
	// Small dictionaries (ray results, option sets) are searched in order; a hash index is built
	// once a dictionary grows past SMALL entries.
	static constexpr size_t SMALL = 16;
	std::vector<std::pair<Variant, Variant>> items;
	std::unordered_multimap<uint32_t, size_t> index;
	bool indexed = false;

	// Below the threshold this is a linear scan in insertion order. Above it, only entries whose
	// key hash matches are compared, and == settles hash collisions.
	int64_t find(const Variant &p_key) const {
		if (!indexed) {
			for (size_t i = 0; i < items.size(); i++) {
				if (items[i].first == p_key) {
					return (int64_t)i;
				}
			}
			return -1;
		}
		auto range = index.equal_range(p_key.hash());
		for (auto it = range.first; it != range.second; ++it) {
			if (items[it->second].first == p_key) {
				return (int64_t)it->second;
			}
		}
		return -1;
	}
	// Example: adding the 17th entry makes size 17 > 16, so rebuild indexes all 17; from then on
	// each insert adds just its own entry.
	void added() {
		if (indexed) {
			index.emplace(items.back().first.hash(), items.size() - 1);
		} else if (items.size() > SMALL) {
			rebuild();
		}
	}
	// Also drops the index when the dictionary has shrunk back to SMALL or fewer entries.
	void rebuild() {
		index.clear();
		indexed = items.size() > SMALL;
		if (!indexed) {
			return;
		}
		for (size_t i = 0; i < items.size(); i++) {
			index.emplace(items[i].first.hash(), i);
		}
	}
};

Dictionary::Dictionary() :
		_d(std::make_shared<HostDictionaryData>()) {}
Dictionary::~Dictionary() {}

HostDictionaryData &Dictionary::_data() {
	return *_d;
}

int64_t Dictionary::size() const { return (int64_t)_d->items.size(); }
bool Dictionary::is_empty() const { return _d->items.empty(); }
void Dictionary::clear() {
	_d->items.clear();
	_d->index.clear();
	_d->indexed = false;
}
bool Dictionary::has(const Variant &p_key) const { return _d->find(p_key) >= 0; }
bool Dictionary::erase(const Variant &p_key) {
	int64_t i = _d->find(p_key);
	if (i < 0) {
		return false;
	}
	// Erasing shifts every later index down by one, so the whole hash index is rebuilt.
	_d->items.erase(_d->items.begin() + i);
	_d->rebuild();
	return true;
}
Variant Dictionary::get(const Variant &p_key, const Variant &p_default) const {
	int64_t i = _d->find(p_key);
	return i < 0 ? p_default : _d->items[(size_t)i].second;
}
Array Dictionary::keys() const {
	Array a;
	for (const auto &kv : _d->items) {
		a.push_back(kv.first);
	}
	return a;
}
Array Dictionary::values() const {
	Array a;
	for (const auto &kv : _d->items) {
		a.push_back(kv.second);
	}
	return a;
}
// Inserts a Nil value for a missing key. The returned reference points into the items vector, so a
// later insertion may move it.
Variant &Dictionary::operator[](const Variant &p_key) {
	int64_t i = _d->find(p_key);
	if (i >= 0) {
		return _d->items[(size_t)i].second;
	}
	if (_d->items.empty()) {
		_d->items.reserve(8);
	}
	_d->items.emplace_back(p_key, Variant());
	_d->added();
	return _d->items.back().second;
}
const Variant &Dictionary::operator[](const Variant &p_key) const {
	static const Variant nil;
	int64_t i = _d->find(p_key);
	return i < 0 ? nil : _d->items[(size_t)i].second;
}
// Order does not matter: each key is looked up in the other dictionary, so equal contents inserted
// in different orders compare equal.
bool Dictionary::operator==(const Dictionary &p_other) const {
	if (_d == p_other._d) {
		return true;
	}
	if (size() != p_other.size()) {
		return false;
	}
	for (const auto &kv : _d->items) {
		int64_t j = p_other._d->find(kv.first);
		if (j < 0 || p_other._d->items[(size_t)j].second != kv.second) {
			return false;
		}
	}
	return true;
}
bool Dictionary::operator!=(const Dictionary &p_other) const { return !(*this == p_other); }
Dictionary Dictionary::duplicate(bool) const {
	Dictionary d;
	*d._d = *_d;
	return d;
}

} // namespace godot
