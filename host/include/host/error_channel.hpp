#pragma once
#pragma GCC visibility push(default)
#include <string>
#include <vector>

namespace host {

// The engine's error output. Tests read what was printed through it.
struct ErrorMessage {
	std::string description;
	std::string message;
	std::string function;
	std::string file;
	int line = 0;
	bool warning = false;
	std::string text() const { return message.empty() ? description : description + " " + message; }
};

class ErrorChannel {
public:
	static void print(const ErrorMessage &p_message);
	static const std::vector<ErrorMessage> &messages();
	static void clear();
	// When quiet, messages are kept but not written to stderr.
	static void set_quiet(bool p_quiet);
	static bool is_quiet();
};

// Collects the errors printed during its lifetime and keeps them off stderr.
class ErrorCapture {
	size_t _start;
	bool _was_quiet;

public:
	ErrorCapture();
	~ErrorCapture();
	std::vector<ErrorMessage> messages() const;
	size_t count() const { return messages().size(); }
	bool contains(const std::string &p_text) const;
};

} // namespace host
#pragma GCC visibility pop
