// Calls by name as the debug bindings make them: every argument goes through the engine's strict
// conversion test, a refused argument or a wrong count gives the engine's call error and the
// method is not reached; accepted arguments arrive converted.
#include "host_env.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/classes/physics_material.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/memory.hpp>
#include <host/engine_class_db.hpp>
#include <host/error_channel.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace godot;

namespace godot {

// A RefCounted probe whose bound methods record each argument as it arrived, so a test can tell
// whether a call reached the method and what the conversion produced.
class StrictProbe : public RefCounted {
	GDCLASS(StrictProbe, RefCounted)

protected:
	// One method per parameter type under test. The "value" property goes through set_value, which
	// also counts calls, so a refused property set can be seen not to reach it.
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("take_float", "v"), &StrictProbe::take_float);
		ClassDB::bind_method(D_METHOD("take_double", "v"), &StrictProbe::take_double);
		ClassDB::bind_method(D_METHOD("take_int32", "v"), &StrictProbe::take_int32);
		ClassDB::bind_method(D_METHOD("take_int64", "v"), &StrictProbe::take_int64);
		ClassDB::bind_method(D_METHOD("take_bool", "v"), &StrictProbe::take_bool);
		ClassDB::bind_method(D_METHOD("take_string", "v"), &StrictProbe::take_string);
		ClassDB::bind_method(D_METHOD("take_string_name", "v"), &StrictProbe::take_string_name);
		ClassDB::bind_method(D_METHOD("take_vector3", "v"), &StrictProbe::take_vector3);
		ClassDB::bind_method(D_METHOD("take_transform", "v"), &StrictProbe::take_transform);
		ClassDB::bind_method(D_METHOD("take_node3d", "v"), &StrictProbe::take_node3d);
		ClassDB::bind_method(D_METHOD("take_material", "v"), &StrictProbe::take_material);
		ClassDB::bind_method(D_METHOD("take_floats", "v"), &StrictProbe::take_floats);
		ClassDB::bind_method(D_METHOD("take_variant", "v"), &StrictProbe::take_variant);
		ClassDB::bind_method(D_METHOD("take_mode", "v"), &StrictProbe::take_mode);
		// DEFVAL(7) defaults only the last parameter c, so mix needs two or three arguments.
		ClassDB::bind_method(D_METHOD("mix", "a", "b", "c"), &StrictProbe::mix, DEFVAL(7));
		ClassDB::bind_method(D_METHOD("get_value"), &StrictProbe::get_value);
		ClassDB::bind_method(D_METHOD("set_value", "v"), &StrictProbe::set_value);
		ClassDB::bind_static_method(get_class_static(), D_METHOD("halve", "x"), &StrictProbe::halve);
		ClassDB::add_property(get_class_static(), PropertyInfo(Variant::FLOAT, "value"), "set_value", "get_value");
	}

public:
	// take_mode's parameter is bound as INT, so a float such as 1.7 is accepted and truncated to
	// 1.
	enum Mode {
		MODE_A,
		MODE_B,
	};

	// Raised by _got and set_value; call() compares it before and after to tell whether the method
	// body ran.
	int calls = 0;
	// call() resets it to nil before each call, so a value from an earlier call never passes for a
	// new one.
	Variant last; // what the method received, as a Variant

	void take_float(float v) { _got(v); }
	void take_double(double v) { _got(v); }
	void take_int32(int32_t v) { _got(v); }
	void take_int64(int64_t v) { _got(v); }
	void take_bool(bool v) { _got(v); }
	void take_string(const String &v) { _got(v); }
	void take_string_name(const StringName &v) { _got(v); }
	void take_vector3(const Vector3 &v) { _got(v); }
	void take_transform(const Transform3D &v) { _got(v); }
	// The pointer goes back into a Variant, so the test can compare it with the object passed, or
	// with null.
	void take_node3d(Node3D *v) { _got(Variant(v)); }
	void take_material(const Ref<PhysicsMaterial> &v) { _got(Variant(v)); }
	void take_floats(const PackedFloat32Array &v) { _got(v); }
	void take_variant(const Variant &v) { _got(v); }
	// Stored as int64 so it compares equal to an INT Variant.
	void take_mode(Mode v) { _got((int64_t)v); }
	// Only a is recorded; the sum lets a test see the default, as in mix(1.0, 2) giving 2 + 7 = 9.
	int32_t mix(float a, int32_t b, int32_t c) {
		_got(a);
		return b + c;
	}
	float value = 0.5f;
	float get_value() const { return value; }
	void set_value(float v) {
		calls++;
		value = v;
	}
	// Static and does not touch calls, so calling it leaves the count at 0.
	static float halve(float x) { return x * 0.5f; }

private:
	// Every take_* method and mix record through here: the count first, then the value.
	void _got(const Variant &p_v) {
		calls++;
		last = p_v;
	}
};

} // namespace godot

namespace {

class StrictCalls : public testing::Test {
protected:
	// Registers the probe only when the engine does not know the class yet, so repeating the setup
	// does not register it twice.
	static void SetUpTestSuite() {
		if (!host::EngineClassDB::exists("StrictProbe")) {
			ClassDB::register_class<StrictProbe>();
		}
	}
};

// error is what the engine filled in, called is true only if calls changed, and received is nil
// when the method did not run.
struct CallResult {
	GDExtensionCallError error;
	bool called;
	Variant received;
};

// The engine takes an array of Variant pointers; they point into p_args, which must outlive the
// call.
CallResult call(const Ref<StrictProbe> &p_probe, const char *p_method, const std::vector<Variant> &p_args) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args) {
		ptrs.push_back(&v);
	}
	const int before = p_probe->calls;
	p_probe->last = Variant();
	CallResult r;
	p_probe->_host_callp(p_method, ptrs.data(), (int)ptrs.size(), r.error);
	// A refused call leaves calls unchanged, so called is false and received stays the nil set
	// above.
	r.called = p_probe->calls != before;
	r.received = p_probe->last;
	return r;
}

// Asks the engine's strict conversion test for each pair directly, without any call.
TEST(StrictConversion, TableOfTypePairs) {
	struct Case {
		Variant::Type from, to;
		bool passes;
	};
	const Case cases[] = {
		// Numbers and bool convert among themselves.
		{ Variant::INT, Variant::FLOAT, true },
		{ Variant::FLOAT, Variant::INT, true },
		{ Variant::BOOL, Variant::FLOAT, true },
		{ Variant::FLOAT, Variant::BOOL, true },
		{ Variant::INT, Variant::BOOL, true },
		// Text never becomes a number or a bool, nor a number text.
		{ Variant::STRING, Variant::FLOAT, false },
		{ Variant::STRING, Variant::INT, false },
		{ Variant::STRING, Variant::BOOL, false },
		{ Variant::INT, Variant::STRING, false },
		{ Variant::FLOAT, Variant::STRING, false },
		{ Variant::STRING, Variant::STRING_NAME, true },
		{ Variant::STRING_NAME, Variant::STRING, true },
		{ Variant::NODE_PATH, Variant::STRING, true },
		{ Variant::STRING, Variant::NODE_PATH, true },
		{ Variant::STRING_NAME, Variant::NODE_PATH, false },
		// nil only into an object; anything into a Variant parameter.
		{ Variant::NIL, Variant::OBJECT, true },
		{ Variant::NIL, Variant::FLOAT, false },
		{ Variant::NIL, Variant::VECTOR3, false },
		{ Variant::NIL, Variant::STRING, false },
		{ Variant::NIL, Variant::NIL, true },
		{ Variant::OBJECT, Variant::NIL, true },
		{ Variant::VECTOR3, Variant::NIL, true },
		// Integer and float vectors into each other, nothing across sizes.
		{ Variant::VECTOR2I, Variant::VECTOR2, true },
		{ Variant::VECTOR2, Variant::VECTOR2I, true },
		{ Variant::VECTOR3I, Variant::VECTOR3, true },
		{ Variant::VECTOR3, Variant::VECTOR3I, true },
		{ Variant::VECTOR4I, Variant::VECTOR4, true },
		{ Variant::RECT2I, Variant::RECT2, true },
		{ Variant::VECTOR2, Variant::VECTOR3, false },
		{ Variant::VECTOR3, Variant::VECTOR2, false },
		{ Variant::FLOAT, Variant::VECTOR3, false },
		{ Variant::VECTOR3, Variant::COLOR, false },
		// Rotations and transforms.
		{ Variant::BASIS, Variant::TRANSFORM3D, true },
		{ Variant::QUATERNION, Variant::TRANSFORM3D, true },
		{ Variant::TRANSFORM2D, Variant::TRANSFORM3D, true },
		{ Variant::PROJECTION, Variant::TRANSFORM3D, true },
		{ Variant::TRANSFORM3D, Variant::TRANSFORM2D, true },
		{ Variant::TRANSFORM3D, Variant::PROJECTION, true },
		{ Variant::TRANSFORM3D, Variant::BASIS, false },
		{ Variant::QUATERNION, Variant::BASIS, true },
		{ Variant::BASIS, Variant::QUATERNION, true },
		{ Variant::VECTOR3, Variant::BASIS, false },
		// Colours from text or a packed integer; an object to its RID.
		{ Variant::STRING, Variant::COLOR, true },
		{ Variant::INT, Variant::COLOR, true },
		{ Variant::FLOAT, Variant::COLOR, false },
		{ Variant::OBJECT, Variant::RID, true },
		{ Variant::INT, Variant::RID, false },
		{ Variant::RID, Variant::OBJECT, false },
		{ Variant::INT, Variant::OBJECT, false },
		// Arrays and packed arrays into each other, packed arrays not among themselves.
		{ Variant::ARRAY, Variant::PACKED_FLOAT32_ARRAY, true },
		{ Variant::ARRAY, Variant::PACKED_VECTOR4_ARRAY, true },
		{ Variant::PACKED_BYTE_ARRAY, Variant::ARRAY, true },
		{ Variant::PACKED_VECTOR4_ARRAY, Variant::ARRAY, true },
		{ Variant::PACKED_FLOAT64_ARRAY, Variant::PACKED_FLOAT32_ARRAY, false },
		{ Variant::PACKED_INT32_ARRAY, Variant::PACKED_INT64_ARRAY, false },
		{ Variant::DICTIONARY, Variant::ARRAY, false },
		{ Variant::ARRAY, Variant::DICTIONARY, false },
		{ Variant::CALLABLE, Variant::SIGNAL, false },
		{ Variant::PLANE, Variant::PLANE, true },
		{ Variant::AABB, Variant::PLANE, false },
	};
	for (const Case &c : cases) {
		// On failure the message names the pair, as in "String -> float".
		EXPECT_EQ(Variant::can_convert_strict(c.from, c.to), c.passes) << std::string(Variant::get_type_name(c.from).utf8().get_data()) << " -> " << std::string(Variant::get_type_name(c.to).utf8().get_data());
	}
}

// Each case passes one argument and checks, in order: no call error, the method ran, and the
// received value has the expected type and the expected value.
TEST_F(StrictCalls, AcceptedArgumentsArriveConverted) {
	Ref<StrictProbe> p = ClassDB::instantiate("StrictProbe");
	ASSERT_TRUE(p.is_valid());
	const double nan = std::numeric_limits<double>::quiet_NaN();
	struct Case {
		const char *method;
		Variant arg;
		Variant received;
	};
	// Worked values: 0.1 arrives as 0.1f widened to double, so the case compares with
	// (double)0.1f. 2.9 and -2.9 truncate toward zero to 2 and -2. 1e10 into int32 gives
	// 10000000000 - 2 * 4294967296 = 1410065408. NaN and -1e300 into int64 give INT64_MIN, and NaN
	// into int32 gives 0. -0.5 into bool is true because it is not zero.
	const Case cases[] = {
		{ "take_float", 3, 3.0 },
		{ "take_float", true, 1.0 },
		{ "take_float", 0.1, (double)0.1f },
		{ "take_double", -7, -7.0 },
		{ "take_int32", 2.9, 2 },
		{ "take_int32", -2.9, -2 },
		{ "take_int32", false, 0 },
		{ "take_int32", 1e10, 1410065408 }, // the low 32 bits of 10^10
		{ "take_int32", nan, 0 }, // the low 32 bits of INT64_MIN
		{ "take_int64", nan, INT64_MIN },
		{ "take_int64", -1e300, INT64_MIN },
		{ "take_bool", 2, true },
		{ "take_bool", 0.0, false },
		{ "take_bool", -0.5, true },
		{ "take_string", StringName("abc"), String("abc") },
		{ "take_string_name", String("abc"), StringName("abc") },
		{ "take_transform", Basis(0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f), Transform3D(Basis(0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f), Vector3()) },
		{ "take_mode", 1.7, 1 },
		{ "take_variant", Variant(), Variant() },
		{ "take_variant", String("x"), String("x") },
	};
	for (const Case &c : cases) {
		const CallResult r = call(p, c.method, { c.arg });
		EXPECT_EQ(r.error.error, GDEXTENSION_CALL_OK) << c.method << " " << c.arg.stringify().utf8().get_data();
		EXPECT_TRUE(r.called) << c.method;
		// The type is checked apart from the value, so an INT cannot stand in for the FLOAT that
		// was expected.
		EXPECT_EQ(r.received.get_type(), c.received.get_type()) << c.method << " " << c.arg.stringify().utf8().get_data();
		EXPECT_TRUE(r.received == c.received) << c.method << " " << c.arg.stringify().utf8().get_data() << " gave " << r.received.stringify().utf8().get_data();
	}

	// An Array where a packed array is expected converts element by element.
	Array a;
	// The Array mixes an int and a float; both elements become floats in the packed array.
	a.push_back(1);
	a.push_back(2.5);
	const CallResult r = call(p, "take_floats", { a });
	ASSERT_TRUE(r.called);
	// Converts the recorded Variant back to the packed type to read its elements.
	const PackedFloat32Array got = r.received;
	ASSERT_EQ(got.size(), 2);
	EXPECT_EQ(got[0], 1.0f);
	EXPECT_EQ(got[1], 2.5f);
}

// A refused argument gives INVALID_ARGUMENT with a zero-based argument index and the parameter's
// Variant type. The method never runs.
TEST_F(StrictCalls, RefusedArgumentsNameTheArgumentAndTypeAndSkipTheMethod) {
	Ref<StrictProbe> p = ClassDB::instantiate("StrictProbe");
	// An Array, not an object, passed where a Ref<PhysicsMaterial> is expected.
	Array floats;
	floats.push_back(1.0);
	// A packed float64 array passed where a packed float32 array is expected, which the table also
	// refuses.
	PackedFloat64Array doubles;
	doubles.push_back(1.0);
	struct Case {
		const char *method;
		std::vector<Variant> args;
		int argument;
		Variant::Type expected;
	};
	// double parameters report FLOAT; int32, int64 and the enum report INT; Node3D pointers and
	// Refs report OBJECT. mix with two strings fails at a, index 0, even though c is left to its
	// default.
	const std::vector<Case> cases = {
		{ "take_float", { String("1.5") }, 0, Variant::FLOAT },
		{ "take_float", { Variant() }, 0, Variant::FLOAT },
		{ "take_float", { Vector3(1, 2, 3) }, 0, Variant::FLOAT },
		{ "take_double", { StringName("x") }, 0, Variant::FLOAT },
		{ "take_int32", { String("3") }, 0, Variant::INT },
		{ "take_int64", { Vector2(1, 1) }, 0, Variant::INT },
		{ "take_bool", { String("true") }, 0, Variant::BOOL },
		{ "take_string", { 12 }, 0, Variant::STRING },
		{ "take_string", { Variant() }, 0, Variant::STRING },
		{ "take_vector3", { Vector2(1, 2) }, 0, Variant::VECTOR3 },
		{ "take_vector3", { Variant() }, 0, Variant::VECTOR3 },
		{ "take_transform", { Vector3() }, 0, Variant::TRANSFORM3D },
		{ "take_floats", { doubles }, 0, Variant::PACKED_FLOAT32_ARRAY },
		{ "take_floats", { 1.0 }, 0, Variant::PACKED_FLOAT32_ARRAY },
		{ "take_mode", { String("1") }, 0, Variant::INT },
		{ "take_node3d", { 5 }, 0, Variant::OBJECT },
		{ "take_material", { floats }, 0, Variant::OBJECT },
		// The first refused argument is the one reported.
		{ "mix", { String("a"), String("b") }, 0, Variant::FLOAT },
		{ "mix", { 1.0, 2, String("c") }, 2, Variant::INT },
		{ "mix", { 1.0, Vector3(), 3 }, 1, Variant::INT },
	};
	for (const Case &c : cases) {
		const CallResult r = call(p, c.method, c.args);
		EXPECT_EQ(r.error.error, GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT) << c.method;
		EXPECT_EQ(r.error.argument, c.argument) << c.method;
		EXPECT_EQ(r.error.expected, (int32_t)c.expected) << c.method;
		EXPECT_FALSE(r.called) << c.method;
	}
}

// An object is accepted only if it is of the parameter's class. Null is accepted for both a raw
// pointer and a Ref. A refusal names OBJECT, not the class.
TEST_F(StrictCalls, ObjectArgumentsMustBeOfTheClassOrNull) {
	Ref<StrictProbe> p = ClassDB::instantiate("StrictProbe");
	// These nodes are in no tree, so the test must free them; the Refs free the material and the
	// RefCounted.
	Node3D *n3 = memnew(Node3D);
	Node *plain = memnew(Node);
	Ref<PhysicsMaterial> material;
	material.instantiate();
	Ref<RefCounted> other;
	other.instantiate();

	// The method receives the same object that was passed.
	CallResult r = call(p, "take_node3d", { Variant(n3) });
	EXPECT_EQ(r.error.error, GDEXTENSION_CALL_OK);
	EXPECT_EQ((Object *)r.received, n3);
	// Nil is accepted for an object parameter and arrives as a null pointer.
	r = call(p, "take_node3d", { Variant() });
	EXPECT_EQ(r.error.error, GDEXTENSION_CALL_OK);
	EXPECT_TRUE(r.called);
	EXPECT_EQ((Object *)r.received, nullptr);
	r = call(p, "take_material", { Variant(material) });
	EXPECT_EQ(r.error.error, GDEXTENSION_CALL_OK);
	EXPECT_EQ((Object *)r.received, material.ptr());
	r = call(p, "take_material", { Variant() });
	EXPECT_EQ(r.error.error, GDEXTENSION_CALL_OK);
	EXPECT_TRUE(r.called);

	// A parent class, a sibling class, a resource where a node is expected: all refused.
	const std::vector<std::pair<const char *, Variant>> refused = {
		{ "take_node3d", Variant(plain) },
		{ "take_node3d", Variant(material) },
		{ "take_material", Variant(other) },
		{ "take_material", Variant(n3) },
		{ "take_material", Variant(p) },
	};
	for (const auto &c : refused) {
		r = call(p, c.first, { c.second });
		EXPECT_EQ(r.error.error, GDEXTENSION_CALL_ERROR_INVALID_ARGUMENT) << c.first;
		EXPECT_EQ(r.error.argument, 0);
		EXPECT_EQ(r.error.expected, (int32_t)Variant::OBJECT);
		EXPECT_FALSE(r.called) << c.first;
	}
	// The probe no longer holds either node: last was reset by the final refused call, which left
	// it nil.
	memdelete(plain);
	memdelete(n3);
}

// expected is the method's full parameter count, defaults included, so mix reports 3 both when too
// few and when too many arguments are given.
TEST_F(StrictCalls, WrongCountsGiveTheBindingsCallErrors) {
	Ref<StrictProbe> p = ClassDB::instantiate("StrictProbe");
	struct Case {
		const char *method;
		std::vector<Variant> args;
		GDExtensionCallErrorType error;
		int32_t expected;
	};
	// The bindings report the method's whole argument count, defaults included.
	const std::vector<Case> cases = {
		{ "take_float", {}, GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS, 1 },
		{ "take_float", { 1.0, 2.0 }, GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS, 1 },
		{ "mix", { 1.0 }, GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS, 3 },
		{ "mix", { 1.0, 2, 3, 4 }, GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS, 3 },
		{ "get_value", { 1 }, GDEXTENSION_CALL_ERROR_TOO_MANY_ARGUMENTS, 0 },
		// A wrong count is found before any type is looked at.
		{ "mix", { String("a") }, GDEXTENSION_CALL_ERROR_TOO_FEW_ARGUMENTS, 3 },
	};
	// No wrong count ever reaches the method.
	for (const Case &c : cases) {
		const CallResult r = call(p, c.method, c.args);
		EXPECT_EQ(r.error.error, c.error) << c.method << " with " << c.args.size();
		EXPECT_EQ(r.error.expected, c.expected) << c.method << " with " << c.args.size();
		EXPECT_FALSE(r.called) << c.method;
	}
	// The default fills the missing last argument.
	CallResult r = call(p, "mix", { 1.0, 2 });
	EXPECT_EQ(r.error.error, GDEXTENSION_CALL_OK);
	// b + c = 2 + 7.
	EXPECT_EQ((int64_t)p->call("mix", 1.0, 2), 9);
}

// ErrorCapture collects the engine's error messages while it is in scope. Five calls on the probe
// and one static call fail, each printing one message; halve(3) succeeds and prints nothing. The
// printed argument numbers count from 1, so index 1 shows as argument 2.
TEST_F(StrictCalls, RefusedCallsPrintWhatAScriptShows) {
	Ref<StrictProbe> p = ClassDB::instantiate("StrictProbe");
	host::ErrorCapture capture;
	// A refused call returns nil.
	EXPECT_EQ(p->call("take_float", String("1.5")).get_type(), Variant::NIL);
	EXPECT_EQ(p->call("mix", 1.0, Vector3(), 3).get_type(), Variant::NIL);
	p->call("mix", 1.0);
	p->call("take_float", 1.0, 2.0);
	p->call("nope");
	EXPECT_EQ(ClassDB::class_call_static("StrictProbe", "halve", String("2")).get_type(), Variant::NIL);
	// The int 3 is converted to 3.0f, and halving it gives 1.5.
	EXPECT_EQ((double)ClassDB::class_call_static("StrictProbe", "halve", 3), 1.5);
	const std::vector<host::ErrorMessage> m = capture.messages();
	// Exactly six messages, in call order; the successful halve(3) adds none.
	ASSERT_EQ(m.size(), 6u);
	EXPECT_NE(m[0].text().find("Invalid type in function 'take_float' in base 'StrictProbe'. Cannot convert argument 1 from String to float."), std::string::npos) << m[0].text();
	EXPECT_NE(m[1].text().find("Invalid type in function 'mix' in base 'StrictProbe'. Cannot convert argument 2 from Vector3 to int."), std::string::npos) << m[1].text();
	EXPECT_NE(m[2].text().find("Invalid call to function 'mix' in base 'StrictProbe'. Expected 3 arguments."), std::string::npos) << m[2].text();
	EXPECT_NE(m[3].text().find("Invalid call to function 'take_float' in base 'StrictProbe'. Expected 1 arguments."), std::string::npos) << m[3].text();
	EXPECT_NE(m[4].text().find("Invalid call. Nonexistent function 'nope' in base 'StrictProbe'."), std::string::npos) << m[4].text();
	EXPECT_NE(m[5].text().find("Cannot convert argument 1 from String to float."), std::string::npos) << m[5].text();
	// No failed call reached a method, and halve does not count.
	EXPECT_EQ(p->calls, 0);
}

// A refused value makes set_property return false without calling set_value, so calls stays 0 and
// value keeps its initial 0.5. An int is accepted and arrives as 2.0f.
TEST_F(StrictCalls, PropertySetWithARefusedValueChangesNothing) {
	Ref<StrictProbe> p = ClassDB::instantiate("StrictProbe");
	EXPECT_FALSE(host::EngineClassDB::set_property(p.ptr(), "value", String("2")));
	EXPECT_FALSE(host::EngineClassDB::set_property(p.ptr(), "value", Variant()));
	EXPECT_EQ(p->calls, 0);
	EXPECT_EQ(p->value, 0.5f);
	EXPECT_TRUE(host::EngineClassDB::set_property(p.ptr(), "value", 2));
	EXPECT_EQ(p->value, 2.0f);
}

} // namespace
