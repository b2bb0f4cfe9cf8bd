// The godot-cpp side of class registration: remembers each class with its level, forwards the
// registration to the engine through the interface, and unregisters classes level by level.
#include <godot_cpp/core/class_db.hpp>
#include <host/engine_class_db.hpp>

#include <algorithm>

namespace godot {

namespace internal {
// Defined and filled by GDExtensionBinding::init; a null register pointer means no engine
// interface was loaded.
extern GDExtensionClassLibraryPtr library;
extern GDExtensionInterfaceClassdbRegisterExtensionClass6 gdextension_interface_classdb_register_extension_class6;
extern GDExtensionInterfaceClassdbUnregisterExtensionClass gdextension_interface_classdb_unregister_extension_class;
} // namespace internal

// Updated by the level dispatchers before each library callback; every class registered meanwhile
// records this value as its level.
GDExtensionInitializationLevel ClassDB::current_level = GDEXTENSION_INITIALIZATION_CORE;

MethodDefinition D_METHOD(StringName p_name) {
	return MethodDefinition(p_name);
}

// Builds a definition carrying one argument name, which _bind_methodfi checks against the bind's
// argument count.
MethodDefinition D_METHOD(StringName p_name, StringName p_arg1) {
	MethodDefinition md(p_name);
	md.args.push_back(p_arg1);
	return md;
}

// Heap-allocated and never freed, like the host's own storage, so teardown code can still look
// classes up.
std::unordered_map<StringName, ClassDB::ClassInfo> &ClassDB::_classes() {
	static std::unordered_map<StringName, ClassInfo> &classes = *new std::unordered_map<StringName, ClassInfo>();
	return classes;
}

// Names in the order they were registered; deinitialize walks this list backwards.
std::vector<StringName> &ClassDB::_class_register_order() {
	static std::vector<StringName> &order = *new std::vector<StringName>();
	return order;
}

// A duplicate name fails before any table changes. The class is filed locally with the current
// level, then registered through the engine interface. When no interface was loaded, it goes
// straight into EngineClassDB with the same level.
void ClassDB::_register_class_info(const StringName &p_name, const StringName &p_parent, const GDExtensionClassCreationInfo6 &p_info, bool p_parent_is_extension) {
	ERR_FAIL_COND_MSG(_classes().count(p_name), String("Class '") + String(p_name) + "' already registered.");
	ClassInfo cl;
	cl.name = p_name;
	cl.parent_name = p_parent;
	cl.level = current_level;
	cl.is_extension_parent = p_parent_is_extension;
	_classes()[p_name] = cl;
	_class_register_order().push_back(p_name);

	if (internal::gdextension_interface_classdb_register_extension_class6) {
		internal::gdextension_interface_classdb_register_extension_class6(internal::library, &p_name, &p_parent, &p_info);
	} else {
		// Not loaded through an engine interface: register with the host directly.
		host::EngineClassDB::register_extension_class(nullptr, p_name, p_parent, p_info, current_level);
	}
}

// Names the bind and stores its argument names and defaults, then hands it to EngineClassDB, which
// owns it from then on. On failure the bind is deleted and nullptr returned, so callers must not
// touch p_bind afterwards.
MethodBind *ClassDB::_bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const MethodDefinition &p_def, const Variant **p_defs, int p_defcount) {
	StringName instance_class = p_bind->get_instance_class();
	p_bind->set_name(p_def.name);
	p_bind->set_hint_flags(p_flags);
	// A count mismatch is only reported, and the bind still goes ahead; an empty name list on a
	// method with no arguments matches. Example: a two-argument method bound with one name prints
	// the error and keeps the single name.
	if (p_bind->get_argument_count() != (int)p_def.args.size() && !(p_def.args.empty() && p_bind->get_argument_count() == 0)) {
		ERR_PRINT(String("Method '") + String(p_def.name) + "' of class '" + String(instance_class) + "' binds " + itos(p_def.args.size()) + " argument names for " + itos(p_bind->get_argument_count()) + " arguments.");
	}
	p_bind->set_argument_names(p_def.args);
	std::vector<Variant> defaults;
	// The defaults are copied out of the pointer array, so the caller's Variants need not outlive
	// the call.
	for (int i = 0; i < p_defcount; i++) {
		defaults.push_back(*p_defs[i]);
	}
	p_bind->set_default_arguments(defaults);

	const host::ClassRecord *rec = host::EngineClassDB::find(instance_class);
	if (!rec) {
		ERR_PRINT(String("Class '") + String(instance_class) + "' is not registered: cannot bind '" + String(p_def.name) + "'.");
		delete p_bind;
		return nullptr;
	}
	// Checks only this class's own map, so redefining a method a parent already binds is allowed
	// and shadows it in lookups.
	if (rec->method_map.count(p_def.name)) {
		ERR_PRINT(String("Binding duplicate method: ") + String(instance_class) + "::" + String(p_def.name) + ".");
		delete p_bind;
		return nullptr;
	}
	host::EngineClassDB::add_method(instance_class, p_bind);
	return p_bind;
}

// The setter may be empty for a read-only property, but the getter must resolve. Both lookups walk
// up the parent chain, so inherited accessors are accepted.
void ClassDB::add_property(const StringName &p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index) {
	ERR_FAIL_COND_MSG(!_classes().count(p_class), String("Trying to add property '") + String(p_pinfo.name) + "' to non-existing class '" + String(p_class) + "'.");
	if (!p_setter.is_empty()) {
		ERR_FAIL_COND_MSG(!host::EngineClassDB::find_method(p_class, p_setter), String("Setter method '") + String(p_setter) + "' not found for property '" + String(p_pinfo.name) + "' of class '" + String(p_class) + "'.");
	}
	ERR_FAIL_COND_MSG(!host::EngineClassDB::find_method(p_class, p_getter), String("Getter method '") + String(p_getter) + "' not found for property '" + String(p_pinfo.name) + "' of class '" + String(p_class) + "'.");
	host::PropertyRecord rec;
	rec.info = p_pinfo;
	rec.setter = p_setter;
	rec.getter = p_getter;
	host::EngineClassDB::add_property(p_class, rec);
}

// virtual_order keeps the binding order alongside the map. Binding the same name twice on one
// class is refused.
void ClassDB::bind_virtual_method(const StringName &p_class, const StringName &p_method, GDExtensionClassCallVirtual p_call, uint32_t p_hash) {
	auto it = _classes().find(p_class);
	ERR_FAIL_COND_MSG(it == _classes().end(), String("Class '") + String(p_class) + "' doesn't exist.");
	ClassInfo &cl = it->second;
	ERR_FAIL_COND_MSG(cl.virtual_methods.count(p_method), String("Virtual '") + String(p_method) + "' already bound for class '" + String(p_class) + "'.");
	cl.virtual_methods[p_method] = { p_call, p_hash };
	cl.virtual_order.push_back(p_method);
}

// p_userdata must point at the class's StringName. A match needs both the name and the hash; a
// hash mismatch falls through to the parent. The walk continues only while the current class's
// parent is itself an extension class, so engine classes are never searched here.
GDExtensionClassCallVirtual ClassDB::get_virtual_func(void *p_userdata, GDExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	const StringName *class_name = reinterpret_cast<const StringName *>(p_userdata);
	const StringName *name = reinterpret_cast<const StringName *>(p_name);
	auto it = _classes().find(*class_name);
	// Walk the class and its extension parents.
	while (it != _classes().end()) {
		const ClassInfo &cl = it->second;
		auto v = cl.virtual_methods.find(*name);
		if (v != cl.virtual_methods.end() && v->second.hash == p_hash) {
			return v->second.call;
		}
		if (!cl.is_extension_parent) {
			break;
		}
		it = _classes().find(cl.parent_name);
	}
	return nullptr;
}

void ClassDB::initialize(GDExtensionInitializationLevel p_level) {
}

void ClassDB::deinitialize(GDExtensionInitializationLevel p_level) {
	// Unregister the level's classes in reverse registration order.
	std::vector<StringName> &order = _class_register_order();
	// The names are gathered first and removed afterwards, because erasing from order while
	// iterating it would invalidate the iterators. Reverse order takes children before their
	// parents, which the host's unregister_extension_class needs, since it refuses a class that
	// still has a child.
	std::vector<StringName> to_remove;
	for (auto it = order.rbegin(); it != order.rend(); ++it) {
		auto cl = _classes().find(*it);
		if (cl != _classes().end() && cl->second.level == p_level) {
			to_remove.push_back(*it);
		}
	}
	for (const StringName &name : to_remove) {
		if (internal::gdextension_interface_classdb_unregister_extension_class) {
			internal::gdextension_interface_classdb_unregister_extension_class(internal::library, &name);
		} else {
			host::EngineClassDB::unregister_extension_class(nullptr, name);
		}
		_classes().erase(name);
		order.erase(std::find(order.begin(), order.end(), name));
	}
}

// A failed instantiation still returns a Variant, built from a null Object pointer.
Variant ClassDB::instantiate(const StringName &p_class) {
	Object *obj = host::EngineClassDB::instantiate(p_class);
	return Variant(obj);
}

bool ClassDB::class_exists(const StringName &p_class) {
	return host::EngineClassDB::exists(p_class);
}

// With p_no_inheritance only the class's own method map is checked; otherwise the search climbs
// through the parents.
bool ClassDB::class_has_method(const StringName &p_class, const StringName &p_method, bool p_no_inheritance) {
	if (p_no_inheritance) {
		const host::ClassRecord *rec = host::EngineClassDB::find(p_class);
		return rec && rec->method_map.count(p_method);
	}
	return host::EngineClassDB::find_method(p_class, p_method) != nullptr;
}

StringName ClassDB::get_parent_class(const StringName &p_class) {
	const host::ClassRecord *rec = host::EngineClassDB::find(p_class);
	return rec ? rec->parent : StringName();
}

bool ClassDB::is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	return host::EngineClassDB::is_parent_class(p_class, p_inherits);
}

// A call error is printed, but whatever the bind returned is still handed back.
Variant ClassDB::_host_class_call_static(const StringName &p_class, const StringName &p_method, const Variant **p_args, int p_argcount) {
	MethodBind *bind = host::EngineClassDB::find_method(p_class, p_method);
	ERR_FAIL_NULL_V_MSG(bind, Variant(), String("Method '") + String(p_method) + "' not found in class '" + String(p_class) + "'.");
	ERR_FAIL_COND_V_MSG(!bind->is_static(), Variant(), String("Method '") + String(p_method) + "' is not static.");
	GDExtensionCallError err = { GDEXTENSION_CALL_OK, 0, 0 };
	Variant r = bind->call(nullptr, p_args, p_argcount, err);
	if (err.error != GDEXTENSION_CALL_OK) {
		ERR_PRINT(MethodBind::_host_call_error_text(err, p_method, String(p_class), p_args, p_argcount));
	}
	return r;
}

const ClassDB::ClassInfo *ClassDB::_host_get_class_info(const StringName &p_class) {
	auto it = _classes().find(p_class);
	return it == _classes().end() ? nullptr : &it->second;
}

// Clears only the local tables; classes already given to EngineClassDB stay there.
void ClassDB::_host_reset() {
	_classes().clear();
	_class_register_order().clear();
	current_level = GDEXTENSION_INITIALIZATION_CORE;
}

} // namespace godot
