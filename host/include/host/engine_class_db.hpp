#pragma once
#pragma GCC visibility push(default)
#include <gdextension_interface.h>
#include <godot_cpp/core/method_bind.hpp>
#include <godot_cpp/core/property_info.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace godot {
class Object;
}

namespace host {

using godot::StringName;

struct PropertyRecord {
	godot::PropertyInfo info;
	StringName setter;
	StringName getter;
};

// The engine's record of a class: built-in classes of the host and registered extension classes.
struct ClassRecord {
	StringName name;
	StringName parent;
	bool is_extension = false;
	int level = -1;
	GDExtensionClassLibraryPtr library = nullptr;
	GDExtensionClassCreationInfo6 info = {};
	godot::Object *(*engine_create)() = nullptr;
	std::vector<godot::MethodBind *> methods; // in binding order
	std::unordered_map<StringName, godot::MethodBind *> method_map;
	std::vector<PropertyRecord> properties; // in registration order
};

class EngineClassDB {
public:
	static const ClassRecord *find(const StringName &p_class);
	static ClassRecord *find_mut(const StringName &p_class);
	static bool exists(const StringName &p_class);
	static bool is_parent_class(const StringName &p_class, const StringName &p_inherits);

	static void register_engine_class(const StringName &p_name, const StringName &p_parent, godot::Object *(*p_create)());
	static void register_extension_class(GDExtensionClassLibraryPtr p_library, const StringName &p_name, const StringName &p_parent, const GDExtensionClassCreationInfo6 &p_info, int p_level);
	static void unregister_extension_class(GDExtensionClassLibraryPtr p_library, const StringName &p_name);
	static void add_method(const StringName &p_class, godot::MethodBind *p_bind);
	static void add_property(const StringName &p_class, const PropertyRecord &p_property);

	static std::vector<StringName> extension_classes();
	// (class, level) for every extension registration and every unregistration, in order.
	static const std::vector<std::pair<StringName, int>> &registration_log();
	static const std::vector<StringName> &unregistration_log();
	static void clear_logs();

	static godot::MethodBind *find_method(const StringName &p_class, const StringName &p_method);
	static const PropertyRecord *find_property(const StringName &p_class, const StringName &p_property);
	static godot::Object *instantiate(const StringName &p_class);

	// The engine asking an extension class for a virtual, by name and hash.
	static GDExtensionClassCallVirtual get_virtual(const StringName &p_class, const StringName &p_name, uint32_t p_hash);
	static bool call_virtual(godot::Object *p_object, const StringName &p_name, uint32_t p_hash, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr r_ret);

	// Generic property access as a script does it. r_handled_by_instance tells whether the
	// class's own set/get callback handled the name.
	static bool set_property(godot::Object *p_object, const StringName &p_name, const godot::Variant &p_value, bool *r_handled_by_instance = nullptr);
	static bool get_property(const godot::Object *p_object, const StringName &p_name, godot::Variant &r_value, bool *r_handled_by_instance = nullptr);
};

// Engine-side virtual hashes.
constexpr uint32_t HASH_PROCESS = 373806689;
constexpr uint32_t HASH_PHYSICS_PROCESS = 373806689;
constexpr uint32_t HASH_READY = 3218959716u;
constexpr uint32_t HASH_ENTER_TREE = 3218959716u;
constexpr uint32_t HASH_EXIT_TREE = 3218959716u;

} // namespace host

// Registers one of the host's built-in classes with the engine class database at start-up.
#define HOST_REGISTER_ENGINE_CLASS(m_class)                                                                            \
	static const bool _host_registered_##m_class = [] {                                                              \
		::host::EngineClassDB::register_engine_class(#m_class, ::godot::m_class::get_parent_class_static(),                \
				[]() -> ::godot::Object * { return memnew(::godot::m_class); });                                             \
		return true;                                                                                                 \
	}();

#define HOST_REGISTER_ABSTRACT_ENGINE_CLASS(m_class)                                                                 \
	static const bool _host_registered_##m_class = [] {                                                              \
		::host::EngineClassDB::register_engine_class(#m_class, ::godot::m_class::get_parent_class_static(), nullptr);         \
		return true;                                                                                                 \
	}();
#pragma GCC visibility pop
