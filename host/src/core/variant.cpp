/*
 * Host implementation of Variant on a std::variant: get_type maps the held alternative to a
 * Variant::Type, and the conversion operators, equality, hashing and stringify all switch on that
 * alternative. Objects are held in a HostObjectSlot, which keeps the pointer together with its
 * instance id and holds a reference on RefCounted objects. live() checks the id against ObjectDB,
 * so a Variant that outlives its object reads as null. Conversions follow loose rules, such as
 * numbers into each other and Array to and from packed arrays, and return a default value when no
 * rule applies.
 */
#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/core/object.hpp>
#include <godot_cpp/variant/variant.hpp>
#include <host/float_to_int.hpp>

#include <cstring>
#include <functional>
#include <type_traits>

namespace godot {

// --- object slot --------------------------------------------------------------------------------

HostObjectSlot::HostObjectSlot(Object *p_obj) :
		ptr(p_obj), id(p_obj ? p_obj->get_instance_id() : 0) {
	// Takes a reference on RefCounted objects; a null object keeps id 0.
	_ref();
}

HostObjectSlot::HostObjectSlot(const HostObjectSlot &p_other) :
		ptr(p_other.ptr), id(p_other.id) {
	_ref();
}

HostObjectSlot &HostObjectSlot::operator=(const HostObjectSlot &p_other) {
	if (this == &p_other) {
		return *this;
	}
	// The local copy references p_other's object and holds its fields before _unref, which may
	// delete the old object and anything it owns, possibly p_other itself.
	HostObjectSlot keep(p_other);
	_unref();
	ptr = keep.ptr;
	id = keep.id;
	_ref();
	return *this;
}

HostObjectSlot::~HostObjectSlot() {
	_unref();
}

// A Variant may outlive the object it names; the id tells whether it is still there.
static Object *live(Object *p_ptr, uint64_t p_id) {
	// Both the id and the pointer must match, so a new object at a reused address is not taken for
	// the old one.
	return p_ptr && ObjectDB::get_instance(p_id) == p_ptr ? p_ptr : nullptr;
}

void HostObjectSlot::_ref() {
	if (RefCounted *rc = Object::cast_to<RefCounted>(live(ptr, id))) {
		rc->reference();
	}
}

void HostObjectSlot::_unref() {
	RefCounted *rc = Object::cast_to<RefCounted>(live(ptr, id));
	// ptr is cleared before the possible delete so this slot never names a freed object.
	ptr = nullptr;
	// Deletes the object when this slot held its last reference.
	if (rc && rc->unreference()) {
		memdelete(rc);
	}
}

// --- Variant ------------------------------------------------------------------------------------

Variant::Variant(const Object *p_v) {
	// A null pointer leaves the Variant as Nil rather than an empty Object slot.
	if (p_v) {
		_v = HostObjectSlot(const_cast<Object *>(p_v));
	}
}

Variant::Type Variant::get_type() const {
	static const Type map[] = { NIL, BOOL, INT, FLOAT, STRING, VECTOR2, VECTOR2I, VECTOR3, BASIS, TRANSFORM3D, COLOR, STRING_NAME, RID, OBJECT,
		DICTIONARY, ARRAY, PACKED_BYTE_ARRAY, PACKED_INT32_ARRAY, PACKED_INT64_ARRAY, PACKED_FLOAT32_ARRAY, PACKED_FLOAT64_ARRAY,
		PACKED_STRING_ARRAY, PACKED_VECTOR2_ARRAY, PACKED_VECTOR3_ARRAY, PACKED_COLOR_ARRAY, PLANE };
	// Indexed by the alternative's position in _v, so this table's order must match the
	// std::variant's alternative order.
	return map[_v.index()];
}

String Variant::get_type_name(Type p_type) {
	static const char *names[] = { "Nil", "bool", "int", "float", "String", "Vector2", "Vector2i", "Rect2", "Rect2i", "Vector3",
		"Vector3i", "Transform2D", "Vector4", "Vector4i", "Plane", "Quaternion", "AABB", "Basis", "Transform3D", "Projection", "Color",
		"StringName", "NodePath", "RID", "Object", "Callable", "Signal", "Dictionary", "Array", "PackedByteArray", "PackedInt32Array",
		"PackedInt64Array", "PackedFloat32Array", "PackedFloat64Array", "PackedStringArray", "PackedVector2Array", "PackedVector3Array",
		"PackedColorArray", "PackedVector4Array" };
	// Out-of-range types get an empty name.
	if (p_type < 0 || p_type >= VARIANT_MAX) {
		return "";
	}
	return names[p_type];
}

bool Variant::can_convert_strict(Type p_from, Type p_to) {
	// Same type and conversion to NIL are always allowed; Nil converts only to OBJECT, as a null
	// object.
	if (p_from == p_to || p_to == NIL) {
		return true;
	}
	if (p_from == NIL) {
		return p_to == OBJECT;
	}
	switch (p_to) {
		case BOOL:
			return p_from == INT || p_from == FLOAT;
		case INT:
			return p_from == BOOL || p_from == FLOAT;
		case FLOAT:
			return p_from == BOOL || p_from == INT;
		case STRING:
			return p_from == NODE_PATH || p_from == STRING_NAME;
		case STRING_NAME:
		case NODE_PATH:
			return p_from == STRING;
		case VECTOR2:
			return p_from == VECTOR2I;
		case VECTOR2I:
			return p_from == VECTOR2;
		case RECT2:
			return p_from == RECT2I;
		case RECT2I:
			return p_from == RECT2;
		case VECTOR3:
			return p_from == VECTOR3I;
		case VECTOR3I:
			return p_from == VECTOR3;
		case VECTOR4:
			return p_from == VECTOR4I;
		case VECTOR4I:
			return p_from == VECTOR4;
		case TRANSFORM2D:
			return p_from == TRANSFORM3D;
		case QUATERNION:
			return p_from == BASIS;
		case BASIS:
			return p_from == QUATERNION;
		case TRANSFORM3D:
			return p_from == TRANSFORM2D || p_from == QUATERNION || p_from == BASIS || p_from == PROJECTION;
		case PROJECTION:
			return p_from == TRANSFORM3D;
		case COLOR:
			return p_from == STRING || p_from == INT;
		case RID:
			return p_from == OBJECT;
		case ARRAY:
			// Relies on enum order: every type from PACKED_BYTE_ARRAY through PACKED_VECTOR4_ARRAY
			// counts as a packed array.
			return p_from >= PACKED_BYTE_ARRAY && p_from <= PACKED_VECTOR4_ARRAY;
		case PACKED_BYTE_ARRAY:
		case PACKED_INT32_ARRAY:
		case PACKED_INT64_ARRAY:
		case PACKED_FLOAT32_ARRAY:
		case PACKED_FLOAT64_ARRAY:
		case PACKED_STRING_ARRAY:
		case PACKED_VECTOR2_ARRAY:
		case PACKED_VECTOR3_ARRAY:
		case PACKED_COLOR_ARRAY:
		case PACKED_VECTOR4_ARRAY:
			return p_from == ARRAY;
		default:
			return false;
	}
}

Variant::operator bool() const {
	// Nil is false, numbers are true when non-zero, strings when non-empty, objects when the
	// stored pointer is non-null, and every other type is true.
	switch (_v.index()) {
		case 0:
			return false;
		case 1:
			return std::get<bool>(_v);
		case 2:
			return std::get<int64_t>(_v) != 0;
		case 3:
			return std::get<double>(_v) != 0.0;
		case 4:
			return !std::get<String>(_v).is_empty();
		default:
			break;
	}
	if (const HostObjectSlot *o = std::get_if<HostObjectSlot>(&_v)) {
		return o->ptr != nullptr;
	}
	return true;
}

Variant::operator int64_t() const {
	if (const int64_t *i = std::get_if<int64_t>(&_v)) {
		return *i;
	}
	if (const double *d = std::get_if<double>(&_v)) {
		// Doubles go through host::float_to_int64; types other than int, float and bool read as 0.
		return host::float_to_int64(*d);
	}
	if (const bool *b = std::get_if<bool>(&_v)) {
		return *b ? 1 : 0;
	}
	return 0;
}

Variant::operator double() const {
	if (const double *d = std::get_if<double>(&_v)) {
		return *d;
	}
	if (const int64_t *i = std::get_if<int64_t>(&_v)) {
		return (double)*i;
	}
	if (const bool *b = std::get_if<bool>(&_v)) {
		return *b ? 1.0 : 0.0;
	}
	return 0.0;
}

Variant::operator String() const {
	if (const String *s = std::get_if<String>(&_v)) {
		return *s;
	}
	if (const StringName *s = std::get_if<StringName>(&_v)) {
		return String(*s);
	}
	// Any other type gives its text form, so this conversion always produces a String.
	return stringify();
}

Variant::operator StringName() const {
	if (const StringName *s = std::get_if<StringName>(&_v)) {
		return *s;
	}
	if (const String *s = std::get_if<String>(&_v)) {
		return StringName(*s);
	}
	// Only String and StringName convert; every other type gives an empty StringName.
	return StringName();
}

// Exact-type conversion only: any other held type yields a default-constructed value.
#define HOST_VARIANT_GET(m_type)                              \
	Variant::operator m_type() const {                        \
		if (const m_type *p = std::get_if<m_type>(&_v)) {     \
			return *p;                                        \
		}                                                     \
		return m_type();                                      \
	}

HOST_VARIANT_GET(Basis)

Variant::operator Vector2() const {
	if (const Vector2 *p = std::get_if<Vector2>(&_v)) {
		return *p;
	}
	if (const Vector2i *p = std::get_if<Vector2i>(&_v)) {
		return Vector2(*p);
	}
	return Vector2();
}

Variant::operator Vector2i() const {
	if (const Vector2i *p = std::get_if<Vector2i>(&_v)) {
		return *p;
	}
	if (const Vector2 *p = std::get_if<Vector2>(&_v)) {
		return Vector2i(*p);
	}
	return Vector2i();
}

Variant::operator Color() const {
	if (const Color *p = std::get_if<Color>(&_v)) {
		return *p;
	}
	// An integer is read as 0xRRGGBBAA, as the engine reads it.
	if (const int64_t *p = std::get_if<int64_t>(&_v)) {
		// Only the low 32 bits are used. Example: 0xFF0000FF gives red 255/255 = 1, green 0, blue
		// 0, alpha 1.
		const uint32_t c = (uint32_t)*p;
		return Color((float)((c >> 24) & 0xFF) / 255.0f, (float)((c >> 16) & 0xFF) / 255.0f, (float)((c >> 8) & 0xFF) / 255.0f, (float)(c & 0xFF) / 255.0f);
	}
	return Color();
}
HOST_VARIANT_GET(Plane)
HOST_VARIANT_GET(Dictionary)

// An Array and the packed arrays convert into each other element by element, as in the engine
// (which is why the strict test lets them through).
template <class P, class E>
static P packed_from_array(const Array &p_array) {
	// E is the element type the packed array stores; each Array element converts through Variant's
	// own conversion operators.
	P out;
	out.resize(p_array.size());
	for (int64_t i = 0; i < p_array.size(); i++) {
		out.set(i, (E)p_array[i]);
	}
	return out;
}

template <class P>
static Array array_from_packed(const P &p_packed) {
	Array out;
	for (int64_t i = 0; i < p_packed.size(); i++) {
		out.push_back(Variant(p_packed[i]));
	}
	return out;
}

// Accepts the exact packed type or an Array converted element by element; anything else gives an
// empty packed array.
#define HOST_VARIANT_GET_PACKED(m_type, m_element)                 \
	Variant::operator m_type() const {                             \
		if (const m_type *p = std::get_if<m_type>(&_v)) {          \
			return *p;                                             \
		}                                                          \
		if (const Array *a = std::get_if<Array>(&_v)) {            \
			return packed_from_array<m_type, m_element>(*a);       \
		}                                                          \
		return m_type();                                           \
	}

HOST_VARIANT_GET_PACKED(PackedByteArray, uint8_t)
HOST_VARIANT_GET_PACKED(PackedInt32Array, int32_t)
HOST_VARIANT_GET_PACKED(PackedInt64Array, int64_t)
HOST_VARIANT_GET_PACKED(PackedFloat32Array, float)
HOST_VARIANT_GET_PACKED(PackedFloat64Array, double)
HOST_VARIANT_GET_PACKED(PackedStringArray, String)
HOST_VARIANT_GET_PACKED(PackedVector2Array, Vector2)
HOST_VARIANT_GET_PACKED(PackedVector3Array, Vector3)
HOST_VARIANT_GET_PACKED(PackedColorArray, Color)

Variant::operator Array() const {
	if (const Array *p = std::get_if<Array>(&_v)) {
		return *p;
	}
	// std::visit chooses at compile time: a packed alternative is copied element by element into a
	// new Array, and every other alternative gives an empty Array.
	return std::visit([](const auto &p_value) -> Array {
		using T = std::decay_t<decltype(p_value)>;
		if constexpr (std::is_base_of_v<HostPackedArray<uint8_t>, T> || std::is_base_of_v<HostPackedArray<int32_t>, T> ||
				std::is_base_of_v<HostPackedArray<int64_t>, T> || std::is_base_of_v<HostPackedArray<float>, T> ||
				std::is_base_of_v<HostPackedArray<double>, T> || std::is_base_of_v<HostPackedArray<String>, T> ||
				std::is_base_of_v<HostPackedArray<Vector2>, T> || std::is_base_of_v<HostPackedArray<Vector3>, T> ||
				std::is_base_of_v<HostPackedArray<Color>, T>) {
			return array_from_packed(p_value);
		} else {
			return Array();
		}
	},
			_v);
}

Variant::operator Vector3() const {
	if (const Vector3 *p = std::get_if<Vector3>(&_v)) {
		return *p;
	}
	return Vector3();
}

Variant::operator Transform3D() const {
	if (const Transform3D *p = std::get_if<Transform3D>(&_v)) {
		return *p;
	}
	if (const Basis *p = std::get_if<Basis>(&_v)) {
		// A Basis becomes a Transform3D with a zero origin.
		return Transform3D(*p, Vector3());
	}
	return Transform3D();
}

Variant::operator ::godot::RID() const {
	if (const ::godot::RID *p = std::get_if<::godot::RID>(&_v)) {
		return *p;
	}
	return ::godot::RID();
}

Variant::operator Object *() const {
	if (const HostObjectSlot *o = std::get_if<HostObjectSlot>(&_v)) {
		// Reads as null once the object is gone, although the slot still holds the old pointer.
		return live(o->ptr, o->id);
	}
	return nullptr;
}

bool Variant::operator==(const Variant &p_other) const {
	// Different alternatives are unequal, except int against float. Example: Variant(1) ==
	// Variant(1.0) is true because both read as 1.0.
	if (_v.index() != p_other._v.index()) {
		// Numbers compare across int and float, as in the engine.
		Type a = get_type(), b = p_other.get_type();
		if ((a == INT || a == FLOAT) && (b == INT || b == FLOAT)) {
			return operator double() == p_other.operator double();
		}
		return false;
	}
	switch (_v.index()) {
		case 0:
			return true;
		// Floats compare with ==, so NaN is unequal even to itself.
		case 3:
			return std::get<double>(_v) == std::get<double>(p_other._v);
		default:
			break;
	}
	// Containers compare through their own operator==; the remaining alternatives through
	// std::variant's ==.
	if (const Dictionary *d = std::get_if<Dictionary>(&_v)) {
		return *d == std::get<Dictionary>(p_other._v);
	}
	if (const Array *a = std::get_if<Array>(&_v)) {
		return *a == std::get<Array>(p_other._v);
	}
	return _v == p_other._v;
}

// Folds one value into a running hash.
static size_t mix(size_t h, size_t v) {
	return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

template <class T>
static size_t bytes_hash(const T &p_v) {
	// Hashes the value's object representation byte by byte.
	std::string s(reinterpret_cast<const char *>(&p_v), sizeof(T));
	return std::hash<std::string>()(s);
}

uint32_t Variant::hash() const {
	// The alternative's index is mixed in first, so an int and a float with the same value still
	// hash differently.
	size_t h = std::hash<size_t>()(_v.index());
	switch (get_type()) {
		case NIL:
			break;
		case BOOL:
			h = mix(h, std::get<bool>(_v));
			break;
		case INT:
			h = mix(h, std::hash<double>()((double)std::get<int64_t>(_v)));
			break;
		case FLOAT:
			h = mix(h, std::hash<double>()(std::get<double>(_v)));
			break;
		case STRING:
			h = mix(h, std::hash<String>()(std::get<String>(_v)));
			break;
		case STRING_NAME:
			h = mix(h, std::hash<StringName>()(std::get<StringName>(_v)));
			break;
		case VECTOR2I: {
			const Vector2i &v = std::get<Vector2i>(_v);
			h = mix(mix(h, (size_t)(uint32_t)v.x), (size_t)(uint32_t)v.y);
		} break;
		case VECTOR2:
			h = mix(h, bytes_hash(std::get<Vector2>(_v)));
			break;
		case VECTOR3:
			h = mix(h, bytes_hash(std::get<Vector3>(_v)));
			break;
		case RID:
			h = mix(h, std::hash<::godot::RID>()(std::get<::godot::RID>(_v)));
			break;
		case OBJECT:
			h = mix(h, std::hash<const void *>()(std::get<HostObjectSlot>(_v).ptr));
			break;
		// Types without a case hash by their alternative index alone.
		default:
			break;
	}
	// Folds the high half of the hash into the low half before truncating to 32 bits.
	return (uint32_t)(h ^ (h >> 32));
}

String Variant::stringify() const {
	switch (get_type()) {
		case NIL:
			return "<null>";
		case BOOL:
			return std::get<bool>(_v) ? "true" : "false";
		case INT:
			return itos(std::get<int64_t>(_v));
		case FLOAT:
			return String::num(std::get<double>(_v));
		case STRING:
			return std::get<String>(_v);
		case STRING_NAME:
			return String(std::get<StringName>(_v));
		case VECTOR2: {
			const Vector2 &v = std::get<Vector2>(_v);
			return "(" + String::num(v.x) + ", " + String::num(v.y) + ")";
		}
		case VECTOR2I: {
			const Vector2i &v = std::get<Vector2i>(_v);
			return "(" + itos(v.x) + ", " + itos(v.y) + ")";
		}
		case VECTOR3: {
			const Vector3 &v = std::get<Vector3>(_v);
			return "(" + String::num(v.x) + ", " + String::num(v.y) + ", " + String::num(v.z) + ")";
		}
		case RID:
			// Prints the numeric id, e.g. "RID(7)".
			return "RID(" + itos(std::get<::godot::RID>(_v).get_id()) + ")";
		case OBJECT: {
			Object *o = std::get<HostObjectSlot>(_v).ptr;
			return o ? o->to_string() : String("<Object#null>");
		}
		default:
			// Types without a case print their type name in brackets, e.g. "[Dictionary]".
			return "[" + get_type_name(get_type()) + "]";
	}
}

} // namespace godot
