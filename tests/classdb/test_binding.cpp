// The binding machinery the library's classes rely on, exercised with a small probe class:
// argument names and defaults, const and static flags, properties, and calls by name.
#include "host_env.hpp"

#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <host/engine_class_db.hpp>

#include <gtest/gtest.h>

using namespace godot;

namespace godot {

// A small RefCounted class whose _bind_methods registers four methods and one property, so the
// tests can read back the records the binding calls produce.
class BindProbe : public RefCounted {
	GDCLASS(BindProbe, RefCounted)

	float speed = 2.5f;
	// Holds the b of the latest add call, whether it was passed in or filled in from the default.
	int32_t last_b = 0;

protected:
	static void _bind_methods() {
		// DEFVAL(-1) gives a default to the last argument, b, only. So call("add", 5) runs as 5 +
		// (-1) = 4, while a call with no arguments still lacks a and is rejected.
		ClassDB::bind_method(D_METHOD("add", "a", "b"), &BindProbe::add, DEFVAL(-1));
		ClassDB::bind_method(D_METHOD("set_speed", "v"), &BindProbe::set_speed);
		ClassDB::bind_method(D_METHOD("get_speed"), &BindProbe::get_speed);
		// The bind order here (add, set_speed, get_speed, twice) is the order of rec->methods,
		// which the first test reads by index 0 to 3.
		ClassDB::bind_static_method(get_class_static(), D_METHOD("twice", "x"), &BindProbe::twice);
		// The property names its setter and getter by string, so both must already be bound above.
		ClassDB::add_property(get_class_static(), PropertyInfo(Variant::FLOAT, "speed"), "set_speed", "get_speed");
	}

public:
	int32_t add(int32_t a, int32_t b) {
		last_b = b;
		return a + b;
	}
	void set_speed(float v) { speed = v; }
	float get_speed() const { return speed; }
	static float twice(float x) { return x * 2; }
};

} // namespace godot

class Binding : public testing::Test {
protected:
	static void SetUpTestSuite() {
		// SetUpTestSuite runs once per suite. The exists check keeps the class from being
		// registered a second time if the engine's class database already has it.
		if (!host::EngineClassDB::exists("BindProbe")) {
			ClassDB::register_class<BindProbe>();
		}
	}
};

TEST_F(Binding, MethodRecordsKeepNamesDefaultsAndFlags) {
	const host::ClassRecord *rec = host::EngineClassDB::find("BindProbe");
	ASSERT_NE(rec, nullptr);
	ASSERT_EQ(rec->methods.size(), 4u);
	MethodBind *add = rec->methods[0];
	EXPECT_EQ(add->get_name(), StringName("add"));
	ASSERT_EQ(add->get_argument_names().size(), 2u);
	EXPECT_EQ(add->get_argument_names()[1], StringName("b"));
	ASSERT_EQ(add->get_default_arguments().size(), 1u);
	EXPECT_EQ((int64_t)add->get_default_arguments()[0], -1);
	EXPECT_FALSE(add->is_const());
	EXPECT_TRUE(add->has_return());
	EXPECT_EQ(add->get_argument_info(0).type, Variant::INT);
	EXPECT_EQ(add->get_argument_metadata(0), METADATA_INT_IS_INT32);
	EXPECT_TRUE(rec->methods[2]->is_const());
	// Index -1 reads the return value's metadata, here the float returned by get_speed.
	EXPECT_EQ(rec->methods[2]->get_argument_metadata(-1), METADATA_REAL_IS_FLOAT);
	EXPECT_TRUE(rec->methods[3]->is_static());
	ASSERT_EQ(rec->properties.size(), 1u);
	EXPECT_EQ(rec->properties[0].info.type, Variant::FLOAT);
	EXPECT_EQ(rec->properties[0].info.hint, (uint32_t)PROPERTY_HINT_NONE);
	EXPECT_EQ(rec->properties[0].info.usage, (uint32_t)PROPERTY_USAGE_DEFAULT);
	EXPECT_EQ(rec->properties[0].setter, StringName("set_speed"));
	EXPECT_EQ(rec->properties[0].getter, StringName("get_speed"));
}

TEST_F(Binding, CallsByNameUseDefaultsAndReportBadCalls) {
	Ref<BindProbe> p = ClassDB::instantiate("BindProbe");
	ASSERT_TRUE(p.is_valid());
	EXPECT_EQ((int64_t)p->call("add", 5, 7), 12);
	EXPECT_EQ((int64_t)p->call("add", 5), 4);
	// From here on, errors are collected rather than printed. The missing required argument and
	// the unknown method name report one each, hence the count of 2.
	host::ErrorCapture capture;
	EXPECT_EQ(p->call("add").get_type(), Variant::NIL);
	EXPECT_EQ(p->call("nope").get_type(), Variant::NIL);
	EXPECT_EQ(capture.count(), 2u);
}

TEST_F(Binding, PropertiesGoThroughTheirSetterAndGetter) {
	Ref<BindProbe> p = ClassDB::instantiate("BindProbe");
	EXPECT_EQ((double)p->get("speed"), 2.5);
	p->set("speed", 4.0);
	EXPECT_EQ(p->get_speed(), 4.0f);
	bool by_instance = true;
	// Setting by name reports success and clears by_instance, and the value still ends up in
	// set_speed.
	EXPECT_TRUE(host::EngineClassDB::set_property(p.ptr(), "speed", 1.5, &by_instance));
	EXPECT_FALSE(by_instance);
	EXPECT_EQ(p->get_speed(), 1.5f);
}

TEST_F(Binding, StaticMethodsAreCalledOnTheClass) {
	EXPECT_EQ((double)ClassDB::class_call_static("BindProbe", "twice", 1.25), 2.5);
	host::ErrorCapture capture;
	// get_speed is an instance method, so a static call returns NIL and reports an error.
	EXPECT_EQ(ClassDB::class_call_static("BindProbe", "get_speed").get_type(), Variant::NIL);
	EXPECT_TRUE(capture.contains("is not static"));
}
