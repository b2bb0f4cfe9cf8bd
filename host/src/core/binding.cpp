// The godot-cpp side of loading: the entry object, the engine version check, the interface
// lookup, and the level dispatchers that call the library's initialiser and terminator.
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/godot.hpp>
#include <host/legacy_interface.hpp>

#include <cstdio>
#include <cstring>
#include <vector>

namespace godot {

namespace internal {
// Set by init once the lookup succeeds and cleared again by _host_reset. The class registration
// code reads library and the two classdb pointers to decide whether to go through the engine
// interface.
GDExtensionInterfaceGetProcAddress gdextension_interface_get_proc_address = nullptr;
GDExtensionClassLibraryPtr library = nullptr;
// Filled by get_godot_version2 during init, before the version comparison reads it.
GDExtensionGodotVersion2 godot_version = {};
GDExtensionInterfacePrintError gdextension_interface_print_error = nullptr;
GDExtensionInterfacePrintErrorWithMessage gdextension_interface_print_error_with_message = nullptr;
GDExtensionInterfacePrintError gdextension_interface_print_warning = nullptr;
GDExtensionInterfacePrintErrorWithMessage gdextension_interface_print_warning_with_message = nullptr;
GDExtensionInterfaceClassdbRegisterExtensionClass6 gdextension_interface_classdb_register_extension_class6 = nullptr;
GDExtensionInterfaceClassdbUnregisterExtensionClass gdextension_interface_classdb_unregister_extension_class = nullptr;
} // namespace internal

namespace {
// Set only at the very end of a successful init. While true, a later init call skips every lookup
// and check and just fills in the callbacks for its own InitData.
bool api_initialized = false;
// How many times each level has been initialised. ClassDB::initialize runs on the first call for a
// level, and ClassDB::deinitialize runs only when the count returns to zero.
int level_initialized[MODULE_INITIALIZATION_LEVEL_MAX] = {};

// Every interface function the bindings resolve by name at load.
const char *const required_functions[] = {
	"get_godot_version2",
	"mem_alloc2",
	"mem_realloc2",
	"mem_free2",
	"print_error",
	"print_error_with_message",
	"print_warning",
	"print_warning_with_message",
	"classdb_register_extension_class6",
	"classdb_unregister_extension_class",
	"classdb_register_extension_class_method",
	"classdb_register_extension_class_virtual_method",
	"classdb_register_extension_class_property",
	"classdb_register_extension_class_integer_constant",
	"classdb_construct_object3",
	"classdb_get_method_bind",
	"classdb_get_class_tag",
	"object_method_bind_ptrcall",
	"object_method_bind_call",
	"object_set_instance",
	"object_set_instance_binding",
	"object_get_instance_binding",
	"object_free_instance_binding",
	"object_get_instance_id",
	"object_get_instance_from_id",
	"object_get_class_name",
	"object_destroy",
	"global_get_singleton",
	"get_library_path",
};

// Holds every InitData created by an InitObject, so that _host_reset can delete them.
std::vector<GDExtensionBinding::InitData *> &init_data_list() {
	// Never destroyed: the engine may unload the library while statics are torn down.
	static std::vector<GDExtensionBinding::InitData *> &list = *new std::vector<GDExtensionBinding::InitData *>();
	return list;
}
} // namespace

GDExtensionBool GDExtensionBinding::init(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, InitData *p_init_data, GDExtensionInitialization *r_initialization) {
	// A missing record or callback fails before anything is touched, leaving every global unset.
	if (!p_init_data || !p_init_data->init_callback) {
		ERR_FAIL_V_MSG(false, "Initialization callback must be defined.");
	}

	// Only the first successful load performs the lookups. Later loads reuse the stored interface
	// pointers and just hand back the level dispatchers with their own userdata.
	if (api_initialized) {
		r_initialization->initialize = initialize_level;
		r_initialization->deinitialize = deinitialize_level;
		r_initialization->userdata = p_init_data;
		r_initialization->minimum_initialization_level = p_init_data->minimum_initialization_level;
		return true;
	}

	// A 4.0 engine passes its interface table where newer engines pass the lookup function.
	uint32_t raw_interface[2];
	// Reads the first eight bytes at that address as two 32-bit words. Any pair other than 4 and 0
	// is taken to be a lookup function and falls through to the normal path.
	memcpy(raw_interface, reinterpret_cast<const void *>(p_get_proc_address), sizeof(raw_interface));
	if (raw_interface[0] == 4 && raw_interface[1] == 0) {
		const host::LegacyInterface40 *legacy = reinterpret_cast<const host::LegacyInterface40 *>(reinterpret_cast<const void *>(p_get_proc_address));
		legacy->print_error("Cannot load a GDExtension built for Godot 4.1+ in Godot 4.0.", __FUNCTION__, __FILE__, __LINE__, false);
		return false;
	}

	// print_error is resolved first so that every later failure can be reported through the
	// engine; without it the only channel left is stdout.
	internal::gdextension_interface_print_error = reinterpret_cast<GDExtensionInterfacePrintError>(p_get_proc_address("print_error"));
	if (!internal::gdextension_interface_print_error) {
		printf("ERROR: Unable to load GDExtension interface function print_error().\n");
		return false;
	}

	internal::gdextension_interface_get_proc_address = p_get_proc_address;
	internal::library = p_library;

	GDExtensionInterfaceGetGodotVersion2 get_godot_version2 = reinterpret_cast<GDExtensionInterfaceGetGodotVersion2>(p_get_proc_address("get_godot_version2"));
	if (!get_godot_version2) {
		internal::gdextension_interface_print_error("Unable to load GDExtension interface function get_godot_version2()", __FUNCTION__, __FILE__, __LINE__, false);
		// Every failure path from here on clears print_error before returning false, so the stored
		// printer is left set only by a load that succeeded.
		internal::gdextension_interface_print_error = nullptr;
		return false;
	}
	get_godot_version2(&internal::godot_version);

	// The engine must be at least the version these bindings were built for, compared field by
	// field from major down. For example, an engine reporting 4.6.9 has the same major and a
	// differing minor, and 6 > 7 is false, so it is rejected. 5.0.0 passes on the major alone, and
	// 4.7.3 passes on the patch.
	const uint32_t built_major = 4, built_minor = 7, built_patch = 0;
	bool compatible;
	if (internal::godot_version.major != built_major) {
		compatible = internal::godot_version.major > built_major;
	} else if (internal::godot_version.minor != built_minor) {
		compatible = internal::godot_version.minor > built_minor;
	} else {
		compatible = internal::godot_version.patch >= built_patch;
	}
	if (!compatible) {
		// 128 bytes holds the message with both three-number versions; snprintf truncates anything
		// longer.
		char msg[128];
		snprintf(msg, 128, "Cannot load a GDExtension built for Godot %d.%d.%d using an older version of Godot (%d.%d.%d).",
				(int)built_major, (int)built_minor, (int)built_patch,
				(int)internal::godot_version.major, (int)internal::godot_version.minor, (int)internal::godot_version.patch);
		internal::gdextension_interface_print_error(msg, __FUNCTION__, __FILE__, __LINE__, false);
		internal::gdextension_interface_print_error = nullptr;
		return false;
	}

	// Every name in required_functions must resolve before any of the pointers below are stored.
	// Only the first missing name is reported.
	for (const char *name : required_functions) {
		if (!p_get_proc_address(name)) {
			char msg[160];
			snprintf(msg, sizeof(msg), "Unable to load GDExtension interface function %s()", name);
			internal::gdextension_interface_print_error(msg, __FUNCTION__, __FILE__, __LINE__, false);
			internal::gdextension_interface_print_error = nullptr;
			return false;
		}
	}
	// Only the printers and the two classdb entry points are cached here; the rest of the list is
	// only checked for presence.
	internal::gdextension_interface_print_error_with_message = reinterpret_cast<GDExtensionInterfacePrintErrorWithMessage>(p_get_proc_address("print_error_with_message"));
	internal::gdextension_interface_print_warning = reinterpret_cast<GDExtensionInterfacePrintError>(p_get_proc_address("print_warning"));
	internal::gdextension_interface_print_warning_with_message = reinterpret_cast<GDExtensionInterfacePrintErrorWithMessage>(p_get_proc_address("print_warning_with_message"));
	internal::gdextension_interface_classdb_register_extension_class6 = reinterpret_cast<GDExtensionInterfaceClassdbRegisterExtensionClass6>(p_get_proc_address("classdb_register_extension_class6"));
	internal::gdextension_interface_classdb_unregister_extension_class = reinterpret_cast<GDExtensionInterfaceClassdbUnregisterExtensionClass>(p_get_proc_address("classdb_unregister_extension_class"));

	// The engine gets the two dispatchers back with this library's InitData as userdata, so each
	// level call reaches the callbacks registered on its InitObject.
	r_initialization->initialize = initialize_level;
	r_initialization->deinitialize = deinitialize_level;
	r_initialization->userdata = p_init_data;
	r_initialization->minimum_initialization_level = p_init_data->minimum_initialization_level;

	api_initialized = true;
	return true;
}

// ClassDB::current_level is set before the library's callback runs, because _register_class_info
// stamps each class registered inside the callback with that level. deinitialize later uses that
// level to pick what to unregister.
void GDExtensionBinding::initialize_level(void *p_userdata, GDExtensionInitializationLevel p_level) {
	InitData *init_data = static_cast<InitData *>(p_userdata);
	ClassDB::current_level = p_level;
	if (init_data && init_data->init_callback) {
		init_data->init_callback(static_cast<ModuleInitializationLevel>(p_level));
	}
	// Counted per level: with two libraries sharing this binding, the level's ClassDB::initialize
	// runs once, on the first.
	if (level_initialized[p_level] == 0) {
		ClassDB::initialize(p_level);
	}
	level_initialized[p_level]++;
}

// Runs the terminator before ClassDB::deinitialize, so the library still sees its classes
// registered while it tears down. The classes go only when the last user of the level has left.
void GDExtensionBinding::deinitialize_level(void *p_userdata, GDExtensionInitializationLevel p_level) {
	InitData *init_data = static_cast<InitData *>(p_userdata);
	ClassDB::current_level = p_level;
	if (init_data && init_data->terminate_callback) {
		init_data->terminate_callback(static_cast<ModuleInitializationLevel>(p_level));
	}
	// Example: two loads bring a level's count to 2. The first deinitialisation drops it to 1 and
	// keeps the classes; the second reaches 0 and unregisters them.
	level_initialized[p_level]--;
	if (level_initialized[p_level] == 0) {
		ClassDB::deinitialize(p_level);
	}
}

// Returns the binding to its unloaded state so the next init performs every lookup again. InitData
// records are freed, level counts zeroed, cached interface pointers cleared and ClassDB's own
// tables emptied.
void GDExtensionBinding::_host_reset() {
	api_initialized = false;
	// An InitObject must not be used again after a reset, because the InitData it points at is
	// deleted here.
	for (InitData *d : init_data_list()) {
		delete d;
	}
	init_data_list().clear();
	for (int &l : level_initialized) {
		l = 0;
	}
	internal::gdextension_interface_get_proc_address = nullptr;
	internal::library = nullptr;
	internal::gdextension_interface_print_error = nullptr;
	internal::gdextension_interface_print_error_with_message = nullptr;
	internal::gdextension_interface_print_warning = nullptr;
	internal::gdextension_interface_print_warning_with_message = nullptr;
	internal::gdextension_interface_classdb_register_extension_class6 = nullptr;
	internal::gdextension_interface_classdb_unregister_extension_class = nullptr;
	ClassDB::_host_reset();
}

// Each InitObject allocates a fresh InitData and files it in init_data_list, so the record
// outlives the InitObject until _host_reset frees it.
GDExtensionBinding::InitObject::InitObject(GDExtensionInterfaceGetProcAddress p_get_proc_address, GDExtensionClassLibraryPtr p_library, GDExtensionInitialization *r_initialization) :
		get_proc_address(p_get_proc_address), library(p_library), initialization(r_initialization) {
	// godot-cpp keeps the record for the life of the process.
	init_data = new InitData();
	init_data_list().push_back(init_data);
}

// These setters only fill the record; the callbacks are read later, when the engine drives the
// level dispatchers.
void GDExtensionBinding::InitObject::register_initializer(Callback p_init) const {
	init_data->init_callback = p_init;
}

void GDExtensionBinding::InitObject::register_terminator(Callback p_terminate) const {
	init_data->terminate_callback = p_terminate;
}

void GDExtensionBinding::InitObject::set_minimum_library_initialization_level(ModuleInitializationLevel p_level) const {
	init_data->minimum_initialization_level = static_cast<GDExtensionInitializationLevel>(p_level);
}

// Forwards the constructor's arguments together with the filled record. An initialiser must be
// registered before this call, since init rejects a record without one.
GDExtensionBool GDExtensionBinding::InitObject::init() const {
	return GDExtensionBinding::init(get_proc_address, library, init_data, initialization);
}

} // namespace godot
