/*
 * Argument gathering and call-error text for method binds. _gather fills a complete argument list,
 * taking trailing values from default_arguments when the caller passes fewer, and reports too many
 * or too few through the call error. _host_call_error_text turns a GDExtensionCallError into the
 * message the host prints for a failed call.
 */
#include <godot_cpp/core/method_bind.hpp>

namespace godot {

// r_args must have room for argument_count pointers. Example: 3 arguments with 1 default and
// p_argcount 2 gives first_default 2, so r_args[2] points at default_arguments[0]; p_argcount 1
// fails as too few.
bool MethodBind::_gather(const Variant **p_args, int p_argcount, const Variant **r_args, GDExtensionCallError &r_error) const {
	if (p_argcount > argument_count) {
		r_error.error = GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS;
		r_error.expected = argument_count;
		return false;
	}
	int first_default = argument_count - (int)default_arguments.size();
	if (p_argcount < first_default) {
		// The bindings report the full count here, defaults included.
		r_error.error = GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.expected = argument_count;
		return false;
	}
	for (int i = 0; i < argument_count; i++) {
		r_args[i] = i < p_argcount ? p_args[i] : &default_arguments[(size_t)(i - first_default)];
	}
	r_error.error = GDEXTENSION_CALL_OK;
	return true;
}

String MethodBind::_host_call_error_text(const GDExtensionCallError &p_error, const StringName &p_method, const String &p_base, const Variant **p_args, int p_argcount) {
	const String where = "function '" + String(p_method) + "' in base '" + p_base + "'";
	switch (p_error.error) {
		case GDEXTENSION_CALL_OK:
			return String();
		case GDEXTENSION_CALL_ERROR_INVALID_METHOD:
			return "Invalid call. Nonexistent " + where + ".";
		case GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT: {
			const int arg = p_error.argument;
			// argument is zero-based and shown one-based; when it falls outside the passed
			// arguments, the source type is shown as missing.
			const String from = p_args && arg >= 0 && arg < p_argcount ? Variant::get_type_name(p_args[arg]->get_type()) : String("[missing argument]");
			return "Invalid type in " + where + ". Cannot convert argument " + itos(arg + 1) + " from " + from + " to " + Variant::get_type_name((Variant::Type)p_error.expected) + ".";
		}
		case GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS:
		case GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS:
			return "Invalid call to " + where + ". Expected " + itos(p_error.expected) + " arguments.";
		case GDEXTENSION_CALL_ERROR_INSTANCE_IS_NULL:
			return "Attempt to call " + where + " on a null instance.";
		case GDEXTENSION_CALL_ERROR_METHOD_NOT_CONST:
			return "Invalid call to " + where + ". Method not const in a const instance.";
	}
	// Reached only for error codes the switch does not list.
	return "Invalid call to " + where + ".";
}

} // namespace godot
