// The engine side of extension loading.
#include <godot_cpp/godot.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <host/engine_class_db.hpp>
#include <host/error_channel.hpp>
#include <host/extension_loader.hpp>
#include <host/legacy_interface.hpp>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace host {

namespace {

// The loader whose library is currently served; every interface call from the library reaches the
// host through this pointer, so one loader serves at a time.
ExtensionLoader *active_loader = nullptr;
// Level being initialized while an initialize callback runs, and -1 at all other times; class
// registrations take it as the level that created them.
int registering_level = -1;

// Shared by the four print callbacks so every engine-side report lands in the same channel as host
// messages.
void engine_print(const char *p_description, const char *p_message, const char *p_function, const char *p_file, int32_t p_line, bool p_warning) {
	ErrorMessage m;
	m.description = p_description ? p_description : "";
	m.message = p_message ? p_message : "";
	m.function = p_function ? p_function : "";
	m.file = p_file ? p_file : "";
	m.line = p_line;
	m.warning = p_warning;
	ErrorChannel::print(m);
}

// The final boolean argument of each print callback is ignored.
void iface_print_error(const char *p_description, const char *p_function, const char *p_file, int32_t p_line, GDExtensionBool) {
	engine_print(p_description, nullptr, p_function, p_file, p_line, false);
}
void iface_print_error_with_message(const char *p_description, const char *p_message, const char *p_function, const char *p_file, int32_t p_line, GDExtensionBool) {
	engine_print(p_description, p_message, p_function, p_file, p_line, false);
}
void iface_print_warning(const char *p_description, const char *p_function, const char *p_file, int32_t p_line, GDExtensionBool) {
	engine_print(p_description, nullptr, p_function, p_file, p_line, true);
}
void iface_print_warning_with_message(const char *p_description, const char *p_message, const char *p_function, const char *p_file, int32_t p_line, GDExtensionBool) {
	engine_print(p_description, p_message, p_function, p_file, p_line, true);
}

// With no active loader the version is a default-constructed EngineVersion.
void iface_get_godot_version(GDExtensionGodotVersion *r_version) {
	const EngineVersion v = active_loader ? active_loader->version() : EngineVersion();
	r_version->major = v.major;
	r_version->minor = v.minor;
	r_version->patch = v.patch;
	r_version->string = "Godot Engine (host)";
}

void iface_get_godot_version2(GDExtensionGodotVersion2 *r_version) {
	const EngineVersion v = active_loader ? active_loader->version() : EngineVersion();
	r_version->major = v.major;
	r_version->minor = v.minor;
	r_version->patch = v.patch;
	// Packed as major, minor, patch bytes: for 4.7.1 this is (4 << 16) | (7 << 8) | 1 = 0x040701.
	r_version->hex = (v.major << 16) | (v.minor << 8) | v.patch;
	r_version->status = "stable";
	r_version->build = "host";
	r_version->hash = "";
	r_version->timestamp = 0;
	r_version->string = "Godot Engine (host)";
}

// Forwards registering_level so the record knows which initialization level created the class; a
// registration outside initialize_level passes -1.
void iface_register_class6(GDExtensionClassLibraryPtr p_library, GDExtensionConstStringNamePtr p_class_name, GDExtensionConstStringNamePtr p_parent_class_name, const GDExtensionClassCreationInfo6 *p_info) {
	EngineClassDB::register_extension_class(p_library, *reinterpret_cast<const godot::StringName *>(p_class_name),
			*reinterpret_cast<const godot::StringName *>(p_parent_class_name), *p_info, registering_level);
}

void iface_unregister_class(GDExtensionClassLibraryPtr p_library, GDExtensionConstStringNamePtr p_class_name) {
	EngineClassDB::unregister_extension_class(p_library, *reinterpret_cast<const godot::StringName *>(p_class_name));
}

// Interface functions the bindings resolve but the host serves through direct calls.
void iface_unused() {}

// The legacy table's allocators go straight to the C heap.
void *legacy_alloc(size_t p_size) { return malloc(p_size); }
void *legacy_realloc(void *p_ptr, size_t p_size) { return realloc(p_ptr, p_size); }
void legacy_free(void *p_ptr) { free(p_ptr); }

// For a 4.0 engine the library receives this struct's address in place of a get_proc_address
// function; _run_entry casts it to that pointer type.
LegacyInterface40 legacy_interface = { 4, 0, 0, "Godot Engine v4.0.stable", legacy_alloc, legacy_realloc, legacy_free, iface_print_error };

// The get_proc_address handed to the entry function; it answers null whenever no loader is active.
GDExtensionInterfaceFunctionPtr get_proc_address(const char *p_name) {
	return active_loader ? active_loader->lookup(p_name) : nullptr;
}

// Names lookup answers with a no-op so resolving them succeeds; the host serves these operations
// through its own direct calls rather than these pointers.
const char *const served_by_direct_calls[] = {
	"mem_alloc2", "mem_realloc2", "mem_free2", "classdb_register_extension_class5", "classdb_register_extension_class_method",
	"classdb_register_extension_class_virtual_method", "classdb_register_extension_class_property",
	"classdb_register_extension_class_integer_constant", "classdb_construct_object3", "classdb_get_method_bind",
	"classdb_get_class_tag", "object_method_bind_ptrcall", "object_method_bind_call", "object_set_instance",
	"object_set_instance_binding", "object_get_instance_binding", "object_free_instance_binding", "object_get_instance_id",
	"object_get_instance_from_id", "object_get_class_name", "object_destroy", "global_get_singleton", "get_library_path",
};

} // namespace

ExtensionLoader::ExtensionLoader(EngineVersion p_version) :
		_version(p_version) {}

ExtensionLoader::~ExtensionLoader() {
	close();
}

ExtensionLoader *ExtensionLoader::active() {
	return active_loader;
}

// Resolution order: names in _missing always fail, then the version gates apply, then the table of
// real callbacks, then the no-op list; any other name yields null.
GDExtensionInterfaceFunctionPtr ExtensionLoader::lookup(const char *p_name) const {
	std::string name = p_name;
	if (_missing.count(name)) {
		return nullptr;
	}
	// Example: version 4.6 gives v45 true and v47 false, so get_godot_version2 resolves but the
	// class6 and construct_object3 names do not.
	bool v45 = _version.major > 4 || (_version.major == 4 && _version.minor >= 5);
	bool v47 = _version.major > 4 || (_version.major == 4 && _version.minor >= 7);
	// Built once on the first lookup and shared by every loader; version-dependent gating happens
	// in the checks below, not in the table.
	static const std::map<std::string, GDExtensionInterfaceFunctionPtr> table = {
		{ "get_godot_version", reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&iface_get_godot_version) },
		{ "get_godot_version2", reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&iface_get_godot_version2) },
		{ "print_error", reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&iface_print_error) },
		{ "print_error_with_message", reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&iface_print_error_with_message) },
		{ "print_warning", reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&iface_print_warning) },
		{ "print_warning_with_message", reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&iface_print_warning_with_message) },
		{ "classdb_register_extension_class6", reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&iface_register_class6) },
		{ "classdb_unregister_extension_class", reinterpret_cast<GDExtensionInterfaceFunctionPtr>(&iface_unregister_class) },
	};
	// Functions that newer engines added.
	if (name == "get_godot_version2" && !v45) {
		return nullptr;
	}
	// classdb_construct_object3 is also in the no-op list, so below 4.7 this check is what makes
	// it resolve to null.
	if ((name == "classdb_register_extension_class6" || name == "classdb_construct_object3") && !v47) {
		return nullptr;
	}
	auto it = table.find(name);
	if (it != table.end()) {
		return it->second;
	}
	// A non-null no-op makes these names look present to whoever resolves them.
	for (const char *n : served_by_direct_calls) {
		if (name == n) {
			return &iface_unused;
		}
	}
	return nullptr;
}

// The loader becomes active before the entry runs, so lookups made during the entry already
// resolve through it; _init is reset so callbacks from an earlier library cannot run.
bool ExtensionLoader::_run_entry(EntryFunction p_entry) {
	active_loader = this;
	_init = {};
	GDExtensionInterfaceGetProcAddress lookup_fn = &get_proc_address;
	if (_version.major == 4 && _version.minor == 0) {
		lookup_fn = reinterpret_cast<GDExtensionInterfaceGetProcAddress>(reinterpret_cast<void *>(&legacy_interface));
	}
	// With no dlopen handle, as when an entry is passed in directly, the loader's own address
	// stands for the library pointer.
	GDExtensionClassLibraryPtr library = _handle ? _handle : static_cast<GDExtensionClassLibraryPtr>(this);
	_entry_result = p_entry(lookup_fn, library, &_init);
	// _open mirrors the entry's result, so after a failed entry the level functions do nothing.
	_open = _entry_result;
	return _entry_result;
}

bool ExtensionLoader::open_library(const std::string &p_path, const std::string &p_entry_symbol) {
	// close() first deinitializes and unloads any library this loader already holds.
	close();
	_handle = dlopen(p_path.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (!_handle) {
		ErrorMessage m;
		m.description = std::string("Can't open dynamic library: ") + p_path + ". Error: " + dlerror();
		ErrorChannel::print(m);
		return false;
	}
	void *sym = dlsym(_handle, p_entry_symbol.c_str());
	if (!sym) {
		ErrorMessage m;
		m.description = std::string("GDExtension entry point '") + p_entry_symbol + "' not found in library " + p_path + ".";
		ErrorChannel::print(m);
		// Closing and clearing the handle leaves the loader as if no library had been opened.
		dlclose(_handle);
		_handle = nullptr;
		return false;
	}
	// When the entry fails, the handle stays open and the loader stays active until close().
	bool ok = _run_entry(reinterpret_cast<EntryFunction>(sym));
	if (!ok) {
		ErrorMessage m;
		m.description = std::string("GDExtension initialization function '") + p_entry_symbol + "' returned an error.";
		ErrorChannel::print(m);
	}
	return ok;
}

bool ExtensionLoader::open_entry(EntryFunction p_entry) {
	close();
	return _run_entry(p_entry);
}

void ExtensionLoader::initialize_level(GDExtensionInitializationLevel p_level) {
	// Does nothing before a successful open or when the library gave no initialize callback;
	// _level then stays where it was.
	if (!_open || !_init.initialize) {
		return;
	}
	// Set around the callback so classes registered inside it are tagged with p_level, then reset
	// to -1.
	registering_level = p_level;
	_init.initialize(_init.userdata, p_level);
	registering_level = -1;
	_level = p_level;
}

void ExtensionLoader::deinitialize_level(GDExtensionInitializationLevel p_level) {
	if (!_open || !_init.deinitialize) {
		return;
	}
	_init.deinitialize(_init.userdata, p_level);
	// After deinitializing level N, _level is N - 1, so deinitialize_levels and a later
	// initialize_levels resume from the right place.
	_level = (int)p_level - 1;
}

void ExtensionLoader::initialize_levels() {
	// Starts just above the last level reached; with _level at -1 it runs every level from CORE
	// through EDITOR.
	for (int level = _level + 1; level <= GDEXTENSION_INITIALIZATION_EDITOR; level++) {
		initialize_level(static_cast<GDExtensionInitializationLevel>(level));
	}
}

void ExtensionLoader::deinitialize_levels() {
	// Walks down from the highest initialized level to CORE; with _level at -1 the loop does
	// nothing.
	for (int level = _level; level >= GDEXTENSION_INITIALIZATION_CORE; level--) {
		deinitialize_level(static_cast<GDExtensionInitializationLevel>(level));
	}
}

// The library's deinitialize callbacks run before dlclose unmaps their code, and bindings state is
// reset only when this loader is the active one.
void ExtensionLoader::close() {
	if (_open) {
		deinitialize_levels();
	}
	if (_handle) {
		dlclose(_handle);
		_handle = nullptr;
	}
	if (active_loader == this) {
		// The library's bindings die with it; forget their state.
		godot::GDExtensionBinding::_host_reset();
		active_loader = nullptr;
	}
	_open = false;
	// Reset so the next open starts initialization from CORE again.
	_level = -1;
}

} // namespace host
