/*
 * Method descriptions, object lookup by id, and property registration macros. ADD_PROPERTY
 * forwards to ClassDB::add_property using the unqualified get_class_static, so it only works where
 * that names the class being registered. ADD_GROUP and ADD_SUBGROUP expand to nothing.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/core/property_info.hpp>

#include <vector>

namespace godot {

struct MethodInfo {
	StringName name;
	PropertyInfo return_val;
	uint32_t flags = METHOD_FLAGS_DEFAULT;
	std::vector<PropertyInfo> arguments;
	std::vector<Variant> default_arguments;
	MethodInfo() {}
	MethodInfo(StringName p_name) : name(p_name) {}
};

class ObjectDB {
public:
	static Object *get_instance(uint64_t p_object_id);
	static int _host_object_count();
};

#define ADD_PROPERTY(m_property, m_setter, m_getter) ::godot::ClassDB::add_property(get_class_static(), m_property, m_setter, m_getter)
#define ADD_GROUP(m_name, m_prefix) ((void)0)
#define ADD_SUBGROUP(m_name, m_prefix) ((void)0)

} // namespace godot
#pragma GCC visibility pop
