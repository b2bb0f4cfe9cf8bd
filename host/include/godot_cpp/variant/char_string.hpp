/*
 * Holds narrow text in an owned std::string.
 */
#pragma once
#pragma GCC visibility push(default)
#include <string>
namespace godot {
class CharString {
	std::string _data;

public:
	CharString() {}
	explicit CharString(std::string p_data) : _data(std::move(p_data)) {}
	const char *get_data() const { return _data.c_str(); }
	const char *ptr() const { return _data.c_str(); }
	int64_t length() const { return (int64_t)_data.size(); }
	// Counts the terminating null, so the result is always length + 1; a three-character string
	// gives 4.
	int64_t size() const { return (int64_t)_data.size() + 1; }
};
} // namespace godot
#pragma GCC visibility pop
