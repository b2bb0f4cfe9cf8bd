/*
 * Wraps a String, so names compare, order and hash by their text, and defines the
 * String-from-StringName constructor that String only declares.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/variant/string.hpp>

namespace godot {

// Interned-name value. The host compares it by text.
class StringName {
	String _s;

public:
	StringName() {}
	// Implicit from const char* and String, so a name can be passed wherever text is at hand.
	StringName(const char *p_from) : _s(p_from) {}
	StringName(const String &p_from) : _s(p_from) {}
	bool is_empty() const { return _s.is_empty(); }
	bool operator==(const StringName &p_other) const { return _s == p_other._s; }
	bool operator!=(const StringName &p_other) const { return _s != p_other._s; }
	bool operator==(const char *p_other) const { return _s == p_other; }
	bool operator!=(const char *p_other) const { return _s != p_other; }
	bool operator==(const String &p_other) const { return _s == p_other; }
	bool operator<(const StringName &p_other) const { return _s < p_other._s; }
	// Concatenation yields a String, not a StringName.
	String operator+(const String &p_other) const { return _s + p_other; }
	const std::string &_host_std() const { return _s._host_std(); }
};

// Defined here because the String declaration sees StringName only as an incomplete type.
inline String::String(const StringName &p_name) : String(p_name._host_std().c_str()) {}

} // namespace godot

template <>
struct std::hash<godot::StringName> {
	size_t operator()(const godot::StringName &p_s) const { return std::hash<std::string>()(p_s._host_std()); }
};
#pragma GCC visibility pop
