// The engine's class database as the host keeps it.
#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <godot_cpp/core/memory.hpp>
#include <host/engine_class_db.hpp>

#include <algorithm>
#include <map>

namespace host {

namespace {
// registrations logs each extension class with its level, and unregistrations each removed name,
// both in call order until clear_logs.
struct Storage {
	std::unordered_map<StringName, ClassRecord> classes;
	std::vector<std::pair<StringName, int>> registrations;
	std::vector<StringName> unregistrations;
};
Storage &storage() {
	// Never destroyed, so objects and loaders torn down at exit can still reach it.
	static Storage &s = *new Storage();
	return s;
}
} // namespace

// The pointer refers into the hash table and stays valid until that class is erased.
const ClassRecord *EngineClassDB::find(const StringName &p_class) {
	auto it = storage().classes.find(p_class);
	return it == storage().classes.end() ? nullptr : &it->second;
}

ClassRecord *EngineClassDB::find_mut(const StringName &p_class) {
	auto it = storage().classes.find(p_class);
	return it == storage().classes.end() ? nullptr : &it->second;
}

bool EngineClassDB::exists(const StringName &p_class) {
	return find(p_class) != nullptr;
}

// A class counts as inheriting from itself. The walk ends at the first parent name that has no
// record.
bool EngineClassDB::is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	const ClassRecord *rec = find(p_class);
	while (rec) {
		if (rec->name == p_inherits) {
			return true;
		}
		rec = find(rec->parent);
	}
	return false;
}

// Overwrites any existing record of the same name and logs nothing; only extension registrations
// go into the log.
void EngineClassDB::register_engine_class(const StringName &p_name, const StringName &p_parent, godot::Object *(*p_create)()) {
	ClassRecord rec;
	rec.name = p_name;
	rec.parent = p_parent;
	rec.engine_create = p_create;
	storage().classes[p_name] = rec;
}

// Requires the parent to be registered already, so every extension chain reaches engine classes
// through find. A failure leaves both storage and log unchanged.
void EngineClassDB::register_extension_class(GDExtensionClassLibraryPtr p_library, const StringName &p_name, const StringName &p_parent, const GDExtensionClassCreationInfo6 &p_info, int p_level) {
	ERR_FAIL_COND_MSG(exists(p_name), godot::String("Class '") + godot::String(p_name) + "' already exists.");
	ERR_FAIL_COND_MSG(!exists(p_parent), godot::String("Parent class '") + godot::String(p_parent) + "' of '" + godot::String(p_name) + "' does not exist.");
	ClassRecord rec;
	rec.name = p_name;
	rec.parent = p_parent;
	rec.is_extension = true;
	rec.level = p_level;
	rec.library = p_library;
	rec.info = p_info;
	storage().classes[p_name] = rec;
	storage().registrations.emplace_back(p_name, p_level);
}

// Refuses while any class names this one as its parent, so removal must go leaves first. The
// record's method binds are deleted with it, since the class owns them.
void EngineClassDB::unregister_extension_class(GDExtensionClassLibraryPtr p_library, const StringName &p_name) {
	auto it = storage().classes.find(p_name);
	ERR_FAIL_COND_MSG(it == storage().classes.end() || !it->second.is_extension, godot::String("Class '") + godot::String(p_name) + "' is not an extension class.");
	for (const auto &kv : storage().classes) {
		ERR_FAIL_COND_MSG(kv.second.parent == p_name, godot::String("Class '") + godot::String(p_name) + "' still has the child class '" + godot::String(kv.first) + "'.");
	}
	for (godot::MethodBind *b : it->second.methods) {
		delete b;
	}
	storage().classes.erase(it);
	storage().unregistrations.push_back(p_name);
}

// methods owns the binds for deletion, and method_map indexes them by name for lookup. A second
// bind with the same name would replace the map entry while both stay in methods, which is why
// _bind_methodfi rejects duplicates first.
void EngineClassDB::add_method(const StringName &p_class, godot::MethodBind *p_bind) {
	ClassRecord *rec = find_mut(p_class);
	ERR_FAIL_NULL(rec);
	rec->methods.push_back(p_bind);
	rec->method_map[p_bind->get_name()] = p_bind;
}

void EngineClassDB::add_property(const StringName &p_class, const PropertyRecord &p_property) {
	ClassRecord *rec = find_mut(p_class);
	ERR_FAIL_NULL(rec);
	rec->properties.push_back(p_property);
}

// Walks the registration log in order, skipping names that were since unregistered and listing
// each name once. Example: A, registered, unregistered and registered again, appears twice in the
// log but once here.
std::vector<StringName> EngineClassDB::extension_classes() {
	std::vector<StringName> out;
	for (const auto &r : storage().registrations) {
		if (exists(r.first) && find(r.first)->is_extension && std::find(out.begin(), out.end(), r.first) == out.end()) {
			out.push_back(r.first);
		}
	}
	return out;
}

const std::vector<std::pair<StringName, int>> &EngineClassDB::registration_log() {
	return storage().registrations;
}

const std::vector<StringName> &EngineClassDB::unregistration_log() {
	return storage().unregistrations;
}

void EngineClassDB::clear_logs() {
	storage().registrations.clear();
	storage().unregistrations.clear();
}

// The nearest class wins, so a method rebound in a subclass shadows the parent's.
godot::MethodBind *EngineClassDB::find_method(const StringName &p_class, const StringName &p_method) {
	const ClassRecord *rec = find(p_class);
	while (rec) {
		auto it = rec->method_map.find(p_method);
		if (it != rec->method_map.end()) {
			return it->second;
		}
		rec = find(rec->parent);
	}
	return nullptr;
}

// Properties are searched in the order added, class by class up the chain.
const PropertyRecord *EngineClassDB::find_property(const StringName &p_class, const StringName &p_property) {
	const ClassRecord *rec = find(p_class);
	while (rec) {
		for (const PropertyRecord &p : rec->properties) {
			if (p.info.name == p_property) {
				return &p;
			}
		}
		rec = find(rec->parent);
	}
	return nullptr;
}

// Extension classes go through their creation info, passing true, and are refused when abstract,
// virtual or lacking a creation function. Engine classes need a create function; without one they
// are reported as abstract.
godot::Object *EngineClassDB::instantiate(const StringName &p_class) {
	const ClassRecord *rec = find(p_class);
	ERR_FAIL_NULL_V_MSG(rec, nullptr, godot::String("Cannot instantiate unknown class '") + godot::String(p_class) + "'.");
	if (rec->is_extension) {
		ERR_FAIL_COND_V_MSG(!rec->info.create_instance_func || rec->info.is_abstract || rec->info.is_virtual, nullptr, godot::String("Class '") + godot::String(p_class) + "' cannot be instantiated.");
		return reinterpret_cast<godot::Object *>(rec->info.create_instance_func(rec->info.class_userdata, true));
	}
	ERR_FAIL_NULL_V_MSG(rec->engine_create, nullptr, godot::String("Class '") + godot::String(p_class) + "' is abstract.");
	return rec->engine_create();
}

GDExtensionClassCallVirtual EngineClassDB::get_virtual(const StringName &p_class, const StringName &p_name, uint32_t p_hash) {
	const ClassRecord *rec = find(p_class);
	if (!rec || !rec->is_extension || !rec->info.get_virtual_func) {
		return nullptr;
	}
	return rec->info.get_virtual_func(rec->info.class_userdata, &p_name, p_hash);
}

// Returns false when the object is not of an extension class or its class offers no function for
// this name and hash, so the caller can tell nothing ran.
bool EngineClassDB::call_virtual(godot::Object *p_object, const StringName &p_name, uint32_t p_hash, const GDExtensionConstTypePtr *p_args, GDExtensionTypePtr r_ret) {
	if (!p_object || p_object->_host_extension_class().is_empty()) {
		return false;
	}
	GDExtensionClassCallVirtual fn = get_virtual(p_object->_host_extension_class(), p_name, p_hash);
	if (!fn) {
		return false;
	}
	// The Object pointer itself serves as the instance pointer.
	fn(reinterpret_cast<GDExtensionClassInstancePtr>(p_object), p_args, r_ret);
	return true;
}

// The instance's set_func gets the first chance. Only if it declines is a declared property's
// setter called through the object's class. A property with no setter counts as not set, as does a
// failed call.
bool EngineClassDB::set_property(godot::Object *p_object, const StringName &p_name, const godot::Variant &p_value, bool *r_handled_by_instance) {
	if (r_handled_by_instance) {
		*r_handled_by_instance = false;
	}
	ERR_FAIL_NULL_V(p_object, false);
	const ClassRecord *ext = p_object->_host_extension_class().is_empty() ? nullptr : find(p_object->_host_extension_class());
	if (ext && ext->info.set_func && ext->info.set_func(reinterpret_cast<GDExtensionClassInstancePtr>(p_object), &p_name, &p_value)) {
		if (r_handled_by_instance) {
			*r_handled_by_instance = true;
		}
		return true;
	}
	const PropertyRecord *prop = find_property(p_object->get_class(), p_name);
	if (!prop || prop->setter.is_empty()) {
		return false;
	}
	godot::MethodBind *setter = find_method(p_object->get_class(), prop->setter);
	if (!setter) {
		return false;
	}
	const godot::Variant *args[1] = { &p_value };
	GDExtensionCallError err = { GDEXTENSION_CALL_OK, 0, 0 };
	setter->call(p_object, args, 1, err);
	return err.error == GDEXTENSION_CALL_OK;
}

// Mirrors set_property. The const is cast away because the getter call takes a non-const object. A
// getter was required when the property was added, so here only a getter name that no longer
// resolves fails.
bool EngineClassDB::get_property(const godot::Object *p_object, const StringName &p_name, godot::Variant &r_value, bool *r_handled_by_instance) {
	if (r_handled_by_instance) {
		*r_handled_by_instance = false;
	}
	ERR_FAIL_NULL_V(p_object, false);
	godot::Object *obj = const_cast<godot::Object *>(p_object);
	const ClassRecord *ext = obj->_host_extension_class().is_empty() ? nullptr : find(obj->_host_extension_class());
	if (ext && ext->info.get_func && ext->info.get_func(reinterpret_cast<GDExtensionClassInstancePtr>(obj), &p_name, &r_value)) {
		if (r_handled_by_instance) {
			*r_handled_by_instance = true;
		}
		return true;
	}
	const PropertyRecord *prop = find_property(obj->get_class(), p_name);
	if (!prop) {
		return false;
	}
	godot::MethodBind *getter = find_method(obj->get_class(), prop->getter);
	if (!getter) {
		return false;
	}
	GDExtensionCallError err = { GDEXTENSION_CALL_OK, 0, 0 };
	r_value = getter->call(obj, nullptr, 0, err);
	return err.error == GDEXTENSION_CALL_OK;
}

} // namespace host
