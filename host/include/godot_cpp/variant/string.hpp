/*
 * Wraps a std::string of UTF-8 bytes with the text operations, comparisons, concatenation and
 * hashing the bindings use; lengths and positions count bytes, not characters.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/variant/char_string.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace godot {

class StringName;

// Text value. The host keeps it as UTF-8.
class String {
	std::string _s;

public:
	String() {}
	// A null pointer gives an empty string rather than reaching std::string with null.
	String(const char *p_from) : _s(p_from ? p_from : "") {}
	String(const char *p_from, int64_t p_len) : _s(p_from, (size_t)p_len) {}
	String(const StringName &p_name);

	// utf8 and ascii both hand the same stored bytes to CharString.
	CharString utf8() const { return CharString(_s); }
	CharString ascii() const { return CharString(_s); }
	int64_t length() const { return (int64_t)_s.size(); }
	bool is_empty() const { return _s.empty(); }
	// If the prefix is longer than the text, compare sees fewer characters than the prefix and
	// returns nonzero, so the result is false.
	bool begins_with(const String &p_s) const { return _s.compare(0, p_s._s.size(), p_s._s) == 0; }
	// The size check comes first, so the start offset cannot underflow.
	bool ends_with(const String &p_s) const { return _s.size() >= p_s._s.size() && _s.compare(_s.size() - p_s._s.size(), p_s._s.size(), p_s._s) == 0; }
	bool contains(const String &p_s) const { return _s.find(p_s._s) != std::string::npos; }
	int64_t find(const String &p_s, int64_t p_from = 0) const {
		size_t r = _s.find(p_s._s, (size_t)p_from);
		// A miss, including a start past the end, turns npos into -1.
		return r == std::string::npos ? -1 : (int64_t)r;
	}
	String substr(int64_t p_from, int64_t p_len = -1) const { return String(_s.substr((size_t)p_from, p_len < 0 ? std::string::npos : (size_t)p_len).c_str()); }

	static String num_int64(int64_t p_num, int p_base = 10, bool p_capitalize_hex = false);
	static String num_uint64(uint64_t p_num, int p_base = 10, bool p_capitalize_hex = false);
	static String num(double p_num, int p_decimals = -1);

	// Built with an explicit length, so any bytes after an embedded NUL are kept.
	String operator+(const String &p_other) const { return String((_s + p_other._s).c_str(), (int64_t)(_s.size() + p_other._s.size())); }
	String operator+(const char *p_other) const { return *this + String(p_other); }
	String &operator+=(const String &p_other) {
		_s += p_other._s;
		return *this;
	}
	bool operator==(const String &p_other) const { return _s == p_other._s; }
	bool operator!=(const String &p_other) const { return _s != p_other._s; }
	bool operator==(const char *p_other) const { return _s == (p_other ? p_other : ""); }
	bool operator!=(const char *p_other) const { return !(*this == p_other); }
	bool operator<(const String &p_other) const { return _s < p_other._s; }

	// Host access to the UTF-8 text.
	const std::string &_host_std() const { return _s; }
};

// Lets a literal stand on the left, as in "a" + s and "a" == s.
inline String operator+(const char *p_a, const String &p_b) { return String(p_a) + p_b; }
inline bool operator==(const char *p_a, const String &p_b) { return p_b == p_a; }

String itos(int64_t p_val);
String rtos(double p_val);

} // namespace godot

template <>
struct std::hash<godot::String> {
	// Hashes the UTF-8 bytes, so equal strings hash equally and a String hashes the same as a
	// StringName with the same text.
	size_t operator()(const godot::String &p_s) const { return std::hash<std::string>()(p_s._host_std()); }
};
#pragma GCC visibility pop
