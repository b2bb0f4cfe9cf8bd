#pragma once
#include <gdextension_interface.h>

namespace host {

// The head of the interface table a 4.0 engine passed instead of a lookup function.
struct LegacyInterface40 {
	uint32_t version_major;
	uint32_t version_minor;
	uint32_t version_patch;
	const char *version_string;
	void *(*mem_alloc)(size_t);
	void *(*mem_realloc)(void *, size_t);
	void (*mem_free)(void *);
	GDExtensionInterfacePrintError print_error;
};

} // namespace host
