/*
 * Defines Variant as a tagged value over a std::variant of the supported built-in types. It also
 * defines HostObjectSlot for held objects and HostTypedArrayType for array element tags. Values
 * enter through one implicit constructor per type, which widens every integer type to int64_t and
 * float to double. They leave through conversion operators that narrow back from those two. Type
 * names every engine type, but only types with a Storage alternative can be held.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/core/defs.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/packed_arrays.hpp>
#include <godot_cpp/variant/plane.hpp>
#include <godot_cpp/variant/rid.hpp>
#include <godot_cpp/variant/string.hpp>
#include <godot_cpp/variant/string_name.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/vector2.hpp>
#include <godot_cpp/variant/vector2i.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <cstdint>
#include <functional>
#include <variant>

namespace godot {

class Object;
template <class T>
class Ref;

// Reference to an object held by a Variant: keeps a reference on reference-counted objects.
struct HostObjectSlot {
	Object *ptr = nullptr;
	uint64_t id = 0;
	HostObjectSlot() {}
	explicit HostObjectSlot(Object *p_obj);
	// Copy, assignment and destruction are user-defined and paired with the private _ref and
	// _unref.
	HostObjectSlot(const HostObjectSlot &p_other);
	HostObjectSlot &operator=(const HostObjectSlot &p_other);
	~HostObjectSlot();
	// Equality looks only at the pointer, not at id.
	bool operator==(const HostObjectSlot &p_other) const { return ptr == p_other.ptr; }

private:
	void _ref();
	void _unref();
};

class Variant {
public:
	// VARIANT_MAX equals the number of listed types and is not a type itself.
	enum Type {
		NIL,
		BOOL,
		INT,
		FLOAT,
		STRING,
		VECTOR2,
		VECTOR2I,
		RECT2,
		RECT2I,
		VECTOR3,
		VECTOR3I,
		TRANSFORM2D,
		VECTOR4,
		VECTOR4I,
		PLANE,
		QUATERNION,
		AABB,
		BASIS,
		TRANSFORM3D,
		PROJECTION,
		COLOR,
		STRING_NAME,
		NODE_PATH,
		RID,
		OBJECT,
		CALLABLE,
		SIGNAL,
		DICTIONARY,
		ARRAY,
		PACKED_BYTE_ARRAY,
		PACKED_INT32_ARRAY,
		PACKED_INT64_ARRAY,
		PACKED_FLOAT32_ARRAY,
		PACKED_FLOAT64_ARRAY,
		PACKED_STRING_ARRAY,
		PACKED_VECTOR2_ARRAY,
		PACKED_VECTOR3_ARRAY,
		PACKED_COLOR_ARRAY,
		PACKED_VECTOR4_ARRAY,
		VARIANT_MAX
	};

private:
	using Storage = std::variant<std::monostate, bool, int64_t, double, String, Vector2, Vector2i, Vector3, Basis, Transform3D, Color,
			StringName, ::godot::RID, HostObjectSlot, Dictionary, Array, PackedByteArray, PackedInt32Array, PackedInt64Array,
			PackedFloat32Array, PackedFloat64Array, PackedStringArray, PackedVector2Array, PackedVector3Array, PackedColorArray, Plane>;
	// The alternatives come in a different order from Type, so _v.index() is not a Type value;
	// types such as RECT2, AABB or CALLABLE have no alternative at all.
	Storage _v;

public:
	// Default holds std::monostate, the NIL case.
	Variant() {}
	Variant(bool p_v) : _v(p_v) {}
	// Each integer width and signedness goes into the same int64_t alternative, so Variant(3u) and
	// Variant(3LL) hold the same value.
	Variant(int p_v) : _v((int64_t)p_v) {}
	Variant(unsigned int p_v) : _v((int64_t)p_v) {}
	Variant(long p_v) : _v((int64_t)p_v) {}
	Variant(unsigned long p_v) : _v((int64_t)p_v) {}
	Variant(long long p_v) : _v((int64_t)p_v) {}
	Variant(unsigned long long p_v) : _v((int64_t)p_v) {}
	Variant(short p_v) : _v((int64_t)p_v) {}
	Variant(unsigned short p_v) : _v((int64_t)p_v) {}
	Variant(signed char p_v) : _v((int64_t)p_v) {}
	Variant(unsigned char p_v) : _v((int64_t)p_v) {}
	// A float is widened to double, the only floating alternative.
	Variant(float p_v) : _v((double)p_v) {}
	Variant(double p_v) : _v(p_v) {}
	// A C string becomes a String, not a StringName.
	Variant(const char *p_v) : _v(String(p_v)) {}
	Variant(const String &p_v) : _v(p_v) {}
	Variant(const StringName &p_v) : _v(p_v) {}
	Variant(const Vector2 &p_v) : _v(p_v) {}
	Variant(const Vector2i &p_v) : _v(p_v) {}
	Variant(const Vector3 &p_v) : _v(p_v) {}
	Variant(const Basis &p_v) : _v(p_v) {}
	Variant(const Transform3D &p_v) : _v(p_v) {}
	Variant(const Color &p_v) : _v(p_v) {}
	Variant(const Plane &p_v) : _v(p_v) {}
	Variant(const ::godot::RID &p_v) : _v(p_v) {}
	Variant(const Object *p_v);
	Variant(const Dictionary &p_v) : _v(p_v) {}
	Variant(const Array &p_v) : _v(p_v) {}
	Variant(const PackedByteArray &p_v) : _v(p_v) {}
	Variant(const PackedInt32Array &p_v) : _v(p_v) {}
	Variant(const PackedInt64Array &p_v) : _v(p_v) {}
	Variant(const PackedFloat32Array &p_v) : _v(p_v) {}
	Variant(const PackedFloat64Array &p_v) : _v(p_v) {}
	Variant(const PackedStringArray &p_v) : _v(p_v) {}
	Variant(const PackedVector2Array &p_v) : _v(p_v) {}
	Variant(const PackedVector3Array &p_v) : _v(p_v) {}
	Variant(const PackedColorArray &p_v) : _v(p_v) {}
	// A Ref goes through the Object pointer constructor, so a Ref and its raw pointer produce the
	// same kind of Variant.
	template <class T>
	Variant(const Ref<T> &p_ref) : Variant(static_cast<const Object *>(p_ref.ptr())) {}

	Type get_type() const;
	static String get_type_name(Type p_type);
	// The engine's strict conversion test, which debug builds of the bindings apply to every
	// argument of a call: numbers and bool convert among themselves, a few closely related
	// types convert into each other, nil only into an object, nothing else into another type.
	static bool can_convert_strict(Type p_from, Type p_to);

	operator bool() const;
	operator int64_t() const;
	// Narrow integer conversions cast the int64_t result and keep only its low bits: a held 300
	// read as uint8_t gives 44.
	operator int32_t() const { return (int32_t) operator int64_t(); }
	operator uint32_t() const { return (uint32_t) operator int64_t(); }
	operator uint64_t() const { return (uint64_t) operator int64_t(); }
	operator int16_t() const { return (int16_t) operator int64_t(); }
	operator uint16_t() const { return (uint16_t) operator int64_t(); }
	operator int8_t() const { return (int8_t) operator int64_t(); }
	operator uint8_t() const { return (uint8_t) operator int64_t(); }
	operator double() const;
	// A float read goes through double and is then rounded to float.
	operator float() const { return (float)operator double(); }
	operator String() const;
	operator StringName() const;
	operator Vector2() const;
	operator Vector2i() const;
	operator Vector3() const;
	operator Basis() const;
	operator Transform3D() const;
	operator Color() const;
	operator Plane() const;
	operator ::godot::RID() const;
	operator Object *() const;
	operator Dictionary() const;
	operator Array() const;
	operator PackedByteArray() const;
	operator PackedInt32Array() const;
	operator PackedInt64Array() const;
	operator PackedFloat32Array() const;
	operator PackedFloat64Array() const;
	operator PackedStringArray() const;
	operator PackedVector2Array() const;
	operator PackedVector3Array() const;
	operator PackedColorArray() const;

	bool operator==(const Variant &p_other) const;
	bool operator!=(const Variant &p_other) const { return !(*this == p_other); }
	// Same result as the bool conversion.
	bool booleanize() const { return operator bool(); }
	String stringify() const;
	uint32_t hash() const;
};

template <class T>
struct HostTypedArrayType {
	// Any T without a specialization is tagged as an object type with an empty class name.
	static constexpr uint32_t TYPE = Variant::OBJECT;
	static const char *class_name() { return ""; }
};
// Specializes HostTypedArrayType for one built-in type, giving its Type value and an empty class
// name.
#define HOST_TYPED_ARRAY_BUILTIN(m_type, m_enum)         \
	template <>                                          \
	struct HostTypedArrayType<m_type> {                  \
		static constexpr uint32_t TYPE = Variant::m_enum; \
		static const char *class_name() { return ""; }   \
	};
// The built-in element types and their tags; Variant itself maps to NIL.
HOST_TYPED_ARRAY_BUILTIN(::godot::RID, RID)
HOST_TYPED_ARRAY_BUILTIN(String, STRING)
HOST_TYPED_ARRAY_BUILTIN(StringName, STRING_NAME)
HOST_TYPED_ARRAY_BUILTIN(Vector3, VECTOR3)
HOST_TYPED_ARRAY_BUILTIN(Variant, NIL)
HOST_TYPED_ARRAY_BUILTIN(Dictionary, DICTIONARY)

} // namespace godot

template <>
struct std::hash<godot::Variant> {
	// Delegates to Variant::hash and widens its 32-bit result to size_t.
	size_t operator()(const godot::Variant &p_v) const { return p_v.hash(); }
};
#pragma GCC visibility pop
