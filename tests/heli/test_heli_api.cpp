// What scripts see of the helicopter: bound methods and properties, defaults, the setters that
// wake the body, the box inertia helper and the material installed when it enters the tree.
#include "heli_fixture.hpp"

#include <godot_cpp/classes/physics_material.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <host/engine_class_db.hpp>

#include <string>

using namespace godot;

TEST(HeliApi, MethodsAreBoundInRegistrationOrder) {
	const host::ClassRecord *rec = host::EngineClassDB::find("HeliBody");
	ASSERT_NE(rec, nullptr);
	EXPECT_EQ(rec->parent, StringName("RigidBody3D"));
	const char *const expected[] = {
		"set_box_inertia",
		"set_collective", "get_collective", "set_pitch_in", "get_pitch_in", "set_side_in", "get_side_in",
		"set_yaw_in", "get_yaw_in", "set_climb", "get_climb", "set_max_lift_g", "get_max_lift_g",
		"set_engine_on", "get_engine_on", "set_piloted", "get_piloted", "set_acro", "get_acro",
		"get_rpm", "get_lift", "get_altitude", "get_grounded", "get_airspeed"
	};
	// The count check comes first so that the loop below never indexes past the recorded methods;
	// the order of the expected names must follow the order of registration.
	ASSERT_EQ(rec->methods.size(), std::size(expected));
	for (size_t i = 0; i < std::size(expected); i++) {
		SCOPED_TRACE(expected[i]);
		MethodBind *m = rec->methods[i];
		EXPECT_EQ(m->get_name(), StringName(expected[i]));
		EXPECT_EQ(m->get_default_argument_count(), 0);
		const std::string name = expected[i];
		// rfind with a start position of 0 only matches at the front, so this is a prefix test for
		// getters.
		if (name.rfind("get_", 0) == 0) {
			EXPECT_TRUE(m->is_const());
			EXPECT_EQ(m->get_argument_count(), 0);
			EXPECT_TRUE(m->has_return());
		} else if (name != "set_box_inertia") {
			EXPECT_FALSE(m->is_const());
			EXPECT_FALSE(m->has_return());
			ASSERT_EQ(m->get_argument_names().size(), 1u);
			EXPECT_EQ(m->get_argument_names()[0], StringName("v"));
		}
	}
	MethodBind *box = rec->methods[0];
	ASSERT_EQ(box->get_argument_names().size(), 2u);
	EXPECT_EQ(box->get_argument_names()[0], StringName("size"));
	EXPECT_EQ(box->get_argument_names()[1], StringName("k"));
	EXPECT_EQ(box->get_argument_info(0).type, Variant::VECTOR3);
	EXPECT_EQ(box->get_argument_info(1).type, Variant::FLOAT);
	EXPECT_FALSE(box->has_return());
}

TEST(HeliApi, PropertiesInOrderWithTheirTypesAndDefaults) {
	const host::ClassRecord *rec = host::EngineClassDB::find("HeliBody");
	ASSERT_NE(rec, nullptr);
	struct Row {
		const char *name;
		Variant::Type type;
		Variant def;
		Variant other;
	};
	const Row rows[] = {
		{ "collective", Variant::FLOAT, 0.0, -0.75 },
		{ "pitch_in", Variant::FLOAT, 0.0, 0.5 },
		{ "side_in", Variant::FLOAT, 0.0, -1.0 },
		{ "yaw_in", Variant::FLOAT, 0.0, 0.25 },
		{ "climb", Variant::FLOAT, 8.0, 12.5 },
		{ "max_lift_g", Variant::FLOAT, 2.0, 3.5 },
		{ "engine_on", Variant::BOOL, false, true },
		{ "piloted", Variant::BOOL, false, true },
		{ "acro", Variant::BOOL, false, true },
	};
	// Rows are matched to the recorded properties by index, so a reordered registration fails here
	// even when every name exists.
	ASSERT_EQ(rec->properties.size(), std::size(rows));
	// The Variant from ClassDB::instantiate is converted to a raw Object pointer, which is freed
	// by hand at the end of the test.
	Object *obj = ClassDB::instantiate("HeliBody").operator Object *();
	ASSERT_NE(obj, nullptr);
	for (size_t i = 0; i < std::size(rows); i++) {
		const Row &r = rows[i];
		SCOPED_TRACE(r.name);
		const host::PropertyRecord &p = rec->properties[i];
		EXPECT_EQ(p.info.name, StringName(r.name));
		EXPECT_EQ(p.info.type, r.type);
		EXPECT_EQ(p.info.hint, (uint32_t)PROPERTY_HINT_NONE);
		EXPECT_TRUE(p.info.hint_string.is_empty());
		EXPECT_EQ(p.info.usage, (uint32_t)PROPERTY_USAGE_DEFAULT);
		// Setter and getter names are derived from the property name, so "climb" must map to
		// set_climb and get_climb.
		EXPECT_EQ(p.setter, StringName((std::string("set_") + r.name).c_str()));
		EXPECT_EQ(p.getter, StringName((std::string("get_") + r.name).c_str()));
		// Reading through the property first checks the default; the write and the second read
		// then check that the value round-trips through the bound setter and getter.
		EXPECT_EQ(obj->get(r.name), r.def);
		obj->set(r.name, r.other);
		EXPECT_EQ(obj->get(r.name), r.other);
	}
	// Read-only state: a new helicopter stands on the ground with the rotor stopped.
	EXPECT_EQ((double)obj->call("get_rpm"), 0.0);
	// Lift and altitude start at zero before any tick has run, together with the stopped rotor
	// above.
	EXPECT_EQ((double)obj->call("get_lift"), 0.0);
	EXPECT_EQ((double)obj->call("get_altitude"), 0.0);
	EXPECT_EQ((bool)obj->call("get_grounded"), true);
	EXPECT_EQ((double)obj->call("get_airspeed"), 0.0);
	memdelete(obj);
}

TEST(HeliApi, AirspeedIsTheCurrentVelocity) {
	HeliBody *heli = memnew(HeliBody);
	heli->_host_set_state(Transform3D(), Vector3(3, 0, 4), Vector3(), false);
	// A velocity of (3, 0, 4) has length 5, so airspeed is the magnitude of the velocity.
	EXPECT_FLOAT_EQ((float)(double)heli->call("get_airspeed"), 5.0f);
	// A purely vertical velocity of (0, -2, 0) still counts, giving 2.
	heli->set_linear_velocity(Vector3(0, -2, 0));
	EXPECT_FLOAT_EQ(heli->get_airspeed(), 2.0f);
	memdelete(heli);
}

TEST(HeliApi, OnlyEngineAndPilotWakeTheBody) {
	struct Row {
		const char *setter;
		Variant value;
		bool wakes;
	};
	const Row rows[] = {
		{ "set_engine_on", true, true },
		{ "set_engine_on", false, false },
		{ "set_piloted", true, true },
		{ "set_piloted", false, false },
		{ "set_acro", true, false },
		{ "set_collective", 1.0, false },
		{ "set_pitch_in", 1.0, false },
		{ "set_side_in", 1.0, false },
		{ "set_yaw_in", 1.0, false },
		{ "set_climb", 4.0, false },
		{ "set_max_lift_g", 3.0, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.setter << " " << r.value.stringify()._host_std());
		HeliBody *heli = memnew(HeliBody);
		// The final true puts each body to sleep first, so the check below shows whether the
		// setter woke it.
		heli->_host_set_state(Transform3D(), Vector3(), Vector3(), true);
		heli->call(r.setter, r.value);
		EXPECT_EQ(heli->is_sleeping(), !r.wakes);
		memdelete(heli);
	}
}

TEST(HeliApi, BoxInertiaFromTheMassAtTheTimeOfTheCall) {
	struct Row {
		float mass;
		Vector3 size;
		float k;
		Vector3 inertia;
	};
	// Each expected value equals mass × k × (sum of the squares of the other two sizes) / 12: for
	// example 12 × 1 × (9 + 16) / 12 = 25 for x.
	const Row rows[] = {
		{ 12.0f, Vector3(2, 3, 4), 1.0f, Vector3(25, 20, 13) },
		{ 6.0f, Vector3(2, 3, 4), 2.0f, Vector3(25, 20, 13) },
		{ 1200.0f, Vector3(2, 2, 8), 0.5f, Vector3(3400, 3400, 400) },
		{ 12.0f, Vector3(), 1.0f, Vector3() },
	};
	for (const Row &r : rows) {
		HeliBody *heli = memnew(HeliBody);
		heli->set_mass(r.mass);
		// The call goes through the bound method, so the Vector3 and float arguments pass through
		// the Variant binding.
		heli->call("set_box_inertia", r.size, r.k);
		const Vector3 i = heli->get_inertia();
		EXPECT_FLOAT_BITS(i.x, r.inertia.x);
		EXPECT_FLOAT_BITS(i.y, r.inertia.y);
		EXPECT_FLOAT_BITS(i.z, r.inertia.z);
		// Doubling the mass afterwards must leave the inertia as it was, because it is computed
		// once at the call.
		heli->set_mass(r.mass * 2.0f);
		EXPECT_EQ(heli->get_inertia(), i);
		memdelete(heli);
	}
}

TEST(HeliApi, ReadyInstallsALowFrictionMaterialUnlessOneIsSet) {
	testenv::Scene scene;
	HeliBody *plain = memnew(HeliBody);
	EXPECT_TRUE(plain->get_physics_material_override().is_null());
	scene.root()->add_child(plain);
	// Entering the tree turns physics processing on, whether or not a material was already set.
	EXPECT_TRUE(plain->is_physics_processing());
	Ref<PhysicsMaterial> installed = plain->get_physics_material_override();
	ASSERT_TRUE(installed.is_valid());
	EXPECT_FLOAT_BITS(installed->get_friction(), 0.1f);

	HeliBody *custom = memnew(HeliBody);
	Ref<PhysicsMaterial> own;
	own.instantiate();
	own->set_friction(0.7f);
	custom->set_physics_material_override(own);
	scene.root()->add_child(custom);
	EXPECT_TRUE(custom->is_physics_processing());
	// A material that is already set is kept as the same object and is not replaced, and its
	// friction stays at 0.7.
	EXPECT_EQ(custom->get_physics_material_override(), own);
	EXPECT_FLOAT_BITS(own->get_friction(), 0.7f);
}

TEST(HeliApi, TheEngineCallsTheTickThroughTheBoundVirtual) {
	testenv::Scene scene;
	HeliBody *heli = memnew(HeliBody);
	scene.root()->add_child(heli);
	heli->set_engine_on(true);
	scene.physics_frames(3);
	// Three frames of 1/60 s, with the rotor rising at 0.2 per second from 0, give an rpm of 0.01.
	// This shows the engine reached _physics_process once per frame through the bound virtual.
	EXPECT_FLOAT_EQ(heli->get_rpm(), 3.0f * (float)(1.0 / 60.0) * 0.2f);
}
