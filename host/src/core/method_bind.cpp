#include <godot_cpp/core/method_bind.hpp>

namespace godot {

bool MethodBind::_gather(const Variant **p_args, int p_argcount, const Variant **r_args, GDExtensionCallError &r_error) const {
	if (p_argcount > argument_count) {
		r_error.error = GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS;
		r_error.expected = argument_count;
		return false;
	}
	int first_default = argument_count - (int)default_arguments.size();
	if (p_argcount < first_default) {
		r_error.error = GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS;
		r_error.expected = first_default;
		return false;
	}
	for (int i = 0; i < argument_count; i++) {
		r_args[i] = i < p_argcount ? p_args[i] : &default_arguments[(size_t)(i - first_default)];
	}
	r_error.error = GDEXTENSION_CALL_OK;
	return true;
}

} // namespace godot
