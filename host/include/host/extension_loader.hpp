#pragma once
#pragma GCC visibility push(default)
#include <gdextension_interface.h>

#include <set>
#include <string>

namespace host {

struct EngineVersion {
	uint32_t major = 4;
	uint32_t minor = 7;
	uint32_t patch = 0;
};

using EntryFunction = GDExtensionBool (*)(GDExtensionInterfaceGetProcAddress, GDExtensionClassLibraryPtr, GDExtensionInitialization *);

// The engine side of loading an extension: finds the entry, hands it the interface lookup,
// then raises and lowers the initialisation levels.
class ExtensionLoader {
	EngineVersion _version;
	std::set<std::string> _missing;
	void *_handle = nullptr;
	bool _open = false;
	int _level = -1; // highest level initialised, -1 for none
	GDExtensionInitialization _init = {};
	bool _entry_result = false;

	bool _run_entry(EntryFunction p_entry);

public:
	explicit ExtensionLoader(EngineVersion p_version = EngineVersion());
	~ExtensionLoader();

	// Pretends the engine lacks an interface function.
	void remove_interface_function(const std::string &p_name) { _missing.insert(p_name); }

	// Loads a shared library and calls its entry symbol. Returns the entry's answer.
	bool open_library(const std::string &p_path, const std::string &p_entry_symbol = "brindorf2_init");
	// Calls an entry that is linked into this program.
	bool open_entry(EntryFunction p_entry);

	void initialize_levels();
	void deinitialize_levels();
	// Raises or lowers one level, as the engine does during start-up and shut-down.
	void initialize_level(GDExtensionInitializationLevel p_level);
	void deinitialize_level(GDExtensionInitializationLevel p_level);
	// Lowers every level still up, then unloads the library.
	void close();

	bool is_open() const { return _open; }
	int current_level() const { return _level; }
	const GDExtensionInitialization &initialization() const { return _init; }
	const EngineVersion &version() const { return _version; }
	void *library_handle() const { return _handle; }

	// The loader whose interface the extension is talking to.
	static ExtensionLoader *active();
	GDExtensionInterfaceFunctionPtr lookup(const char *p_name) const;
};

} // namespace host
#pragma GCC visibility pop
