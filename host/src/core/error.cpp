/*
 * Collects every error and warning into one process-wide list and, unless quiet, echoes each to
 * stderr; it also supplies godot-cpp's error-printing entry points. Those entry points go through
 * print_through_engine, which prefers the engine interface function pointers resolved at load and
 * falls back to ErrorChannel::print when they are null. ErrorCapture records the list size at
 * construction and forces quiet on, so the messages it returns are exactly those stored since
 * then. Its destructor restores the quiet flag it found, which lets captures nest.
 */
#include <godot_cpp/core/error_macros.hpp>
#include <host/error_channel.hpp>
#include <host/extension_loader.hpp>

#include <cstdio>

namespace host {

// A function-local static is built on first use, so the list exists even when messages arrive
// during static initialization of other files.
static std::vector<ErrorMessage> &storage() {
	static std::vector<ErrorMessage> s;
	return s;
}
static bool quiet = false;

void ErrorChannel::print(const ErrorMessage &p_message) {
	// The message is stored before the quiet check, so quiet mode only silences stderr and
	// captures still see every message.
	storage().push_back(p_message);
	if (!quiet) {
		fprintf(stderr, "%s: %s\n   at: %s (%s:%d)\n", p_message.warning ? "WARNING" : "ERROR", p_message.text().c_str(),
				p_message.function.c_str(), p_message.file.c_str(), p_message.line);
	}
}

const std::vector<ErrorMessage> &ErrorChannel::messages() {
	return storage();
}

void ErrorChannel::clear() {
	storage().clear();
}

void ErrorChannel::set_quiet(bool p_quiet) {
	quiet = p_quiet;
}

bool ErrorChannel::is_quiet() {
	return quiet;
}

// Remembers where its messages start and the quiet flag it found; nested captures each restore
// their own flag, so they must end in reverse order of creation.
ErrorCapture::ErrorCapture() :
		_start(storage().size()), _was_quiet(quiet) {
	quiet = true;
}

ErrorCapture::~ErrorCapture() {
	quiet = _was_quiet;
}

std::vector<ErrorMessage> ErrorCapture::messages() const {
	const std::vector<ErrorMessage> &all = storage();
	// After ErrorChannel::clear() the list can be shorter than the recorded start; the capture
	// then reports nothing instead of slicing past the end.
	if (_start >= all.size()) {
		return {};
	}
	return std::vector<ErrorMessage>(all.begin() + (long)_start, all.end());
}

// Substring match on each captured message's combined text; with nothing captured the answer is
// false.
bool ErrorCapture::contains(const std::string &p_text) const {
	for (const ErrorMessage &m : messages()) {
		if (m.text().find(p_text) != std::string::npos) {
			return true;
		}
	}
	return false;
}

} // namespace host

namespace godot {

// godot-cpp's printing path: the engine's print_error / print_error_with_message (or warnings),
// resolved through the interface at load. Before a load, the host channel is used directly.
namespace internal {
extern GDExtensionInterfacePrintError gdextension_interface_print_error;
extern GDExtensionInterfacePrintErrorWithMessage gdextension_interface_print_error_with_message;
extern GDExtensionInterfacePrintError gdextension_interface_print_warning;
extern GDExtensionInterfacePrintErrorWithMessage gdextension_interface_print_warning_with_message;
} // namespace internal

// A non-empty detail goes to the matching *_with_message function; if that pointer is null, the
// detail is appended to the description and sent through print_error, even for warnings. With no
// usable pointer at all, the message is built and stored in the host channel.
static void print_through_engine(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, bool p_is_warning) {
	if (p_message && p_message[0]) {
		GDExtensionInterfacePrintErrorWithMessage fn = p_is_warning ? internal::gdextension_interface_print_warning_with_message : internal::gdextension_interface_print_error_with_message;
		if (fn) {
			fn(p_error, p_message, p_function, p_file, p_line, false);
			return;
		}
		if (internal::gdextension_interface_print_error) {
			// Example: error "Bad" with message "x" becomes "Bad x"; a null error gives " x".
			std::string joined = std::string(p_error ? p_error : "") + " " + p_message;
			internal::gdextension_interface_print_error(joined.c_str(), p_function, p_file, p_line, false);
			return;
		}
	} else {
		GDExtensionInterfacePrintError fn = p_is_warning ? internal::gdextension_interface_print_warning : internal::gdextension_interface_print_error;
		if (fn) {
			fn(p_error, p_function, p_file, p_line, false);
			return;
		}
	}
	// Null strings become empty so the stored ErrorMessage never holds a null pointer.
	host::ErrorMessage m;
	m.description = p_error ? p_error : "";
	m.message = p_message ? p_message : "";
	m.function = p_function ? p_function : "";
	m.file = p_file ? p_file : "";
	m.line = p_line;
	m.warning = p_is_warning;
	host::ErrorChannel::print(m);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, bool p_is_warning) {
	print_through_engine(p_function, p_file, p_line, p_error, nullptr, p_is_warning);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, bool p_is_warning) {
	// The utf8 buffer is a temporary that lives until the end of the full expression, which covers
	// the whole call.
	print_through_engine(p_function, p_file, p_line, p_error.utf8().get_data(), nullptr, p_is_warning);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, bool p_is_warning) {
	print_through_engine(p_function, p_file, p_line, p_error, p_message, p_is_warning);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const String &p_message, bool p_is_warning) {
	print_through_engine(p_function, p_file, p_line, p_error, p_message.utf8().get_data(), p_is_warning);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, const String &p_message, bool p_is_warning) {
	print_through_engine(p_function, p_file, p_line, p_error.utf8().get_data(), p_message.utf8().get_data(), p_is_warning);
}

void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, const String &p_message, bool p_fatal) {
	// Example: index 5 against size 3 with p_index_str "i" and p_size_str "size" gives "Index i =
	// 5 is out of bounds (size = 3).", always reported as an error.
	String err = String("Index ") + p_index_str + " = " + itos(p_index) + " is out of bounds (" + p_size_str + " = " + itos(p_size) + ").";
	print_through_engine(p_function, p_file, p_line, err.utf8().get_data(), p_message.utf8().get_data(), false);
}

} // namespace godot
