/*
 * Compile-time tables that map each C++ parameter or return type to the engine's Variant type,
 * numeric metadata and PropertyInfo, plus converters from Variant to each type. GetTypeInfo is
 * specialised per type, with partial specialisations for Object pointers, Ref, TypedArray and
 * enums chosen through the second enable_if parameter. A type with no specialisation fails to
 * compile, because the primary template is only declared. VariantCaster defaults to the Variant's
 * own conversion operator and overrides it for objects, refs, enums and typed arrays. Method binds
 * read both tables when they build argument tables and unpack calls.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/global_constants.hpp>
#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/core/property_info.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <type_traits>

namespace godot {

class Object;
template <class T>
class Ref;
template <class T>
class TypedArray;

// Argument metadata the engine shows for sized numbers.
enum HostArgMetadata {
	// Values count up from 0 in declaration order, so inserting one shifts every later value.
	METADATA_NONE = 0,
	METADATA_INT_IS_INT8,
	METADATA_INT_IS_INT16,
	METADATA_INT_IS_INT32,
	METADATA_INT_IS_INT64,
	METADATA_INT_IS_UINT8,
	METADATA_INT_IS_UINT16,
	METADATA_INT_IS_UINT32,
	METADATA_INT_IS_UINT64,
	METADATA_REAL_IS_FLOAT,
	METADATA_REAL_IS_DOUBLE,
};

template <class T, class = void>
struct GetTypeInfo;

// Each use defines a full specialisation for one fixed type; the PropertyInfo has an empty name
// because MethodBind keeps argument names separately.
#define HOST_TYPE_INFO(m_type, m_var_type, m_meta)                                   \
	template <>                                                                      \
	struct GetTypeInfo<m_type> {                                                     \
		static constexpr Variant::Type VARIANT_TYPE = Variant::m_var_type;           \
		static constexpr int METADATA = m_meta;                                      \
		static PropertyInfo get_class_info() { return PropertyInfo(VARIANT_TYPE, ""); } \
	};

// Every sized integer maps to INT and every real to FLOAT, and only METADATA tells them apart;
// uint8_t, for example, reports METADATA_INT_IS_UINT8.
HOST_TYPE_INFO(bool, BOOL, METADATA_NONE)
HOST_TYPE_INFO(uint8_t, INT, METADATA_INT_IS_UINT8)
HOST_TYPE_INFO(int8_t, INT, METADATA_INT_IS_INT8)
HOST_TYPE_INFO(uint16_t, INT, METADATA_INT_IS_UINT16)
HOST_TYPE_INFO(int16_t, INT, METADATA_INT_IS_INT16)
HOST_TYPE_INFO(uint32_t, INT, METADATA_INT_IS_UINT32)
HOST_TYPE_INFO(int32_t, INT, METADATA_INT_IS_INT32)
HOST_TYPE_INFO(uint64_t, INT, METADATA_INT_IS_UINT64)
HOST_TYPE_INFO(int64_t, INT, METADATA_INT_IS_INT64)
HOST_TYPE_INFO(float, FLOAT, METADATA_REAL_IS_FLOAT)
HOST_TYPE_INFO(double, FLOAT, METADATA_REAL_IS_DOUBLE)
HOST_TYPE_INFO(String, STRING, METADATA_NONE)
HOST_TYPE_INFO(StringName, STRING_NAME, METADATA_NONE)
HOST_TYPE_INFO(Vector2, VECTOR2, METADATA_NONE)
HOST_TYPE_INFO(Vector2i, VECTOR2I, METADATA_NONE)
HOST_TYPE_INFO(Vector3, VECTOR3, METADATA_NONE)
HOST_TYPE_INFO(Basis, BASIS, METADATA_NONE)
HOST_TYPE_INFO(Transform3D, TRANSFORM3D, METADATA_NONE)
HOST_TYPE_INFO(Color, COLOR, METADATA_NONE)
HOST_TYPE_INFO(RID, RID, METADATA_NONE)
HOST_TYPE_INFO(Dictionary, DICTIONARY, METADATA_NONE)
HOST_TYPE_INFO(Array, ARRAY, METADATA_NONE)
HOST_TYPE_INFO(PackedByteArray, PACKED_BYTE_ARRAY, METADATA_NONE)
HOST_TYPE_INFO(PackedInt32Array, PACKED_INT32_ARRAY, METADATA_NONE)
HOST_TYPE_INFO(PackedInt64Array, PACKED_INT64_ARRAY, METADATA_NONE)
HOST_TYPE_INFO(PackedFloat32Array, PACKED_FLOAT32_ARRAY, METADATA_NONE)
HOST_TYPE_INFO(PackedFloat64Array, PACKED_FLOAT64_ARRAY, METADATA_NONE)
HOST_TYPE_INFO(PackedStringArray, PACKED_STRING_ARRAY, METADATA_NONE)
HOST_TYPE_INFO(PackedVector2Array, PACKED_VECTOR2_ARRAY, METADATA_NONE)
HOST_TYPE_INFO(PackedVector3Array, PACKED_VECTOR3_ARRAY, METADATA_NONE)
HOST_TYPE_INFO(PackedColorArray, PACKED_COLOR_ARRAY, METADATA_NONE)

template <>
struct GetTypeInfo<void> {
	// Fills the return slot of void methods.
	static constexpr Variant::Type VARIANT_TYPE = Variant::NIL;
	static constexpr int METADATA = METADATA_NONE;
	static PropertyInfo get_class_info() { return PropertyInfo(Variant::NIL, ""); }
};

template <>
struct GetTypeInfo<Variant> {
	static constexpr Variant::Type VARIANT_TYPE = Variant::NIL;
	static constexpr int METADATA = METADATA_NONE;
	// Variant parameters report NIL, and the usage carries an extra flag bit on top of the
	// default.
	static PropertyInfo get_class_info() { return PropertyInfo(Variant::NIL, "", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | 131072); }
};

template <class T>
struct GetTypeInfo<T *, std::enable_if_t<std::is_base_of_v<Object, T>>> {
	static constexpr Variant::Type VARIANT_TYPE = Variant::OBJECT;
	static constexpr int METADATA = METADATA_NONE;
	// Object pointers report OBJECT, with T's class name in class_name.
	static PropertyInfo get_class_info() { return PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT, T::get_class_static()); }
};

template <class T>
struct GetTypeInfo<Ref<T>> {
	static constexpr Variant::Type VARIANT_TYPE = Variant::OBJECT;
	static constexpr int METADATA = METADATA_NONE;
	// Ref also sets the resource-type hint, with the class name as the hint string.
	static PropertyInfo get_class_info() { return PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, T::get_class_static(), PROPERTY_USAGE_DEFAULT, T::get_class_static()); }
};

template <class T>
struct GetTypeInfo<TypedArray<T>> {
	static constexpr Variant::Type VARIANT_TYPE = Variant::ARRAY;
	static constexpr int METADATA = METADATA_NONE;
	// The element type is not recorded; the hint string is empty.
	static PropertyInfo get_class_info() { return PropertyInfo(Variant::ARRAY, "", PROPERTY_HINT_ARRAY_TYPE, ""); }
};

template <class T>
struct GetTypeInfo<T, std::enable_if_t<std::is_enum_v<T>>> {
	// Enums travel as plain INT without metadata.
	static constexpr Variant::Type VARIANT_TYPE = Variant::INT;
	static constexpr int METADATA = METADATA_NONE;
	static PropertyInfo get_class_info() { return PropertyInfo(Variant::INT, ""); }
};

// Converts a Variant argument to the C++ parameter type of a bound method.
template <class T, class = void>
struct VariantCaster {
	static T cast(const Variant &p_variant) { return p_variant; }
};

template <class T>
struct VariantCaster<T *, std::enable_if_t<std::is_base_of_v<Object, T>>> {
	// Casts through Object*, so an object of another class becomes null here.
	static T *cast(const Variant &p_variant) { return Object::cast_to<T>(p_variant.operator Object *()); }
};

template <class T>
struct VariantCaster<Ref<T>> {
	static Ref<T> cast(const Variant &p_variant) { return Ref<T>(p_variant); }
};

template <class T>
struct VariantCaster<T, std::enable_if_t<std::is_enum_v<T>>> {
	// The value is read as int64_t and then cast to the enum.
	static T cast(const Variant &p_variant) { return (T)(int64_t)p_variant; }
};

template <class T>
struct VariantCaster<TypedArray<T>> {
	// Converts to a plain Array first and then wraps it.
	static TypedArray<T> cast(const Variant &p_variant) { return TypedArray<T>(p_variant.operator Array()); }
};

} // namespace godot
#pragma GCC visibility pop
