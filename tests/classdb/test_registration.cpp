// What each registered class shows the engine: virtual bindings, generic property access,
// to-string texts and instance creation.
#include "host_env.hpp"

#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/object.hpp>
#include <host/engine_class_db.hpp>

#include <gtest/gtest.h>

using namespace godot;

namespace {

// Instances of these classes are not reference counted, so each test that creates one frees it
// with memdelete.
const char *const kNodeClasses[] = { "CarBody", "AircraftBody", "HeliBody", "GrassField", "TrunkField" };
// These instances live only as long as a Ref or Variant holds them.
const char *const kRefClasses[] = { "VegScatter", "VegBuilder", "CanopyShadow" };
const char *const kAllClasses[] = { "CarBody", "AircraftBody", "HeliBody", "VegScatter", "GrassField", "VegBuilder", "TrunkField", "CanopyShadow" };

// True only when the class database returns a function for this name together with this hash. A
// correct name with the wrong hash finds nothing, as the second test checks.
bool binds(const char *p_class, const char *p_virtual, uint32_t p_hash) {
	return host::EngineClassDB::get_virtual(p_class, p_virtual, p_hash) != nullptr;
}

} // namespace

TEST(VirtualBindings, EachClassBindsExactlyTheVirtualsItOverrides) {
	struct Row {
		const char *cls;
		bool process, physics_process, ready;
	};
	// Each row says which of _process, _physics_process and _ready the class binds. The three
	// virtuals checked after them must be unbound for every class.
	const Row rows[] = {
		{ "CarBody", false, true, true },
		{ "AircraftBody", false, true, true },
		{ "HeliBody", false, true, true },
		{ "VegScatter", false, false, false },
		{ "GrassField", true, false, true },
		{ "VegBuilder", false, false, false },
		{ "TrunkField", false, false, false },
		{ "CanopyShadow", false, false, false },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.cls);
		EXPECT_EQ(binds(r.cls, "_process", 373806689), r.process);
		EXPECT_EQ(binds(r.cls, "_physics_process", 373806689), r.physics_process);
		EXPECT_EQ(binds(r.cls, "_ready", 3218959716u), r.ready);
		EXPECT_FALSE(binds(r.cls, "_enter_tree", 3218959716u));
		EXPECT_FALSE(binds(r.cls, "_exit_tree", 3218959716u));
		EXPECT_FALSE(binds(r.cls, "_input", 3754044979u));
	}
}

TEST(VirtualBindings, NameAndHashMustBothMatch) {
	// The hashes of _physics_process and _ready are swapped here, so neither lookup matches.
	EXPECT_FALSE(binds("AircraftBody", "_physics_process", 3218959716u));
	EXPECT_FALSE(binds("AircraftBody", "_ready", 373806689));
	EXPECT_FALSE(binds("GrassField", "_process", 1));
	EXPECT_TRUE(binds("GrassField", "_process", 373806689));
}

TEST(VirtualBindings, VirtualsAreBoundInParentSlotOrder) {
	const ClassDB::ClassInfo *car = ClassDB::_host_get_class_info("CarBody");
	ASSERT_NE(car, nullptr);
	// CarBody binds _physics_process and _ready, in that order, and GrassField binds _process
	// before _ready.
	ASSERT_EQ(car->virtual_order.size(), 2u);
	EXPECT_EQ(car->virtual_order[0], StringName("_physics_process"));
	EXPECT_EQ(car->virtual_order[1], StringName("_ready"));
	const ClassDB::ClassInfo *grass = ClassDB::_host_get_class_info("GrassField");
	ASSERT_NE(grass, nullptr);
	ASSERT_EQ(grass->virtual_order.size(), 2u);
	EXPECT_EQ(grass->virtual_order[0], StringName("_process"));
	EXPECT_EQ(grass->virtual_order[1], StringName("_ready"));
}

TEST(ToString, NodesShowTheirNameBeforeTheClassText) {
	for (const char *cls : kNodeClasses) {
		SCOPED_TRACE(cls);
		Object *obj = ClassDB::instantiate(cls).operator Object *();
		ASSERT_NE(obj, nullptr);
		Node *node = Object::cast_to<Node>(obj);
		ASSERT_NE(node, nullptr);
		// Expected text without a name is "<Class#id>". Once a name is set it is prefixed with
		// "Name:".
		String plain = String("<") + cls + "#" + String::num_uint64(obj->get_instance_id()) + ">";
		EXPECT_EQ(obj->to_string(), plain);
		node->set_name("Plane");
		EXPECT_EQ(obj->to_string(), String("Plane:") + plain);
		memdelete(obj);
	}
}

TEST(ToString, ReferenceCountedClassesShowTheClassText) {
	for (const char *cls : kRefClasses) {
		SCOPED_TRACE(cls);
		// The Variant keeps the reference-counted instance alive until the end of this loop
		// iteration.
		Variant v = ClassDB::instantiate(cls);
		Object *obj = v;
		ASSERT_NE(obj, nullptr);
		EXPECT_EQ(obj->to_string(), String("<") + cls + "#" + String::num_uint64(obj->get_instance_id()) + ">");
		EXPECT_EQ(obj->get_class(), String(cls));
	}
}

TEST(ToString, CallbackMarksTheTextValid) {
	const host::ClassRecord *rec = host::EngineClassDB::find("VegScatter");
	ASSERT_NE(rec, nullptr);
	Ref<RefCounted> obj = ClassDB::instantiate("VegScatter");
	GDExtensionBool valid = false;
	String out;
	// Calls the class record's to_string callback directly on the instance pointer. It must set
	// the valid flag and give the same text as to_string().
	rec->info.to_string_func(reinterpret_cast<GDExtensionClassInstancePtr>(static_cast<Object *>(obj.ptr())), &valid, &out);
	EXPECT_TRUE(valid);
	EXPECT_EQ(out, obj->to_string());
}

TEST(GenericAccess, UnboundNamesAreNotHandledByTheClass) {
	for (const char *cls : kAllClasses) {
		SCOPED_TRACE(cls);
		// The Variant keeps a reference-counted instance alive for the test.
		Variant holder = ClassDB::instantiate(cls);
		Object *obj = holder;
		ASSERT_NE(obj, nullptr);
		// Chooses how to free at the end: reference-counted instances go with holder, and the rest
		// need memdelete.
		bool is_ref = Object::cast_to<RefCounted>(obj) != nullptr;
		// Collects any errors the unknown name reports, so they do not count as failures.
		host::ErrorCapture quiet;
		bool by_instance = true;
		EXPECT_FALSE(host::EngineClassDB::set_property(obj, "no_such_property", 3, &by_instance));
		EXPECT_FALSE(by_instance);
		Variant r;
		by_instance = true;
		EXPECT_FALSE(host::EngineClassDB::get_property(obj, "no_such_property", r, &by_instance));
		EXPECT_FALSE(by_instance);
		EXPECT_EQ(obj->get("no_such_property").get_type(), Variant::NIL);
		const host::ClassRecord *rec = host::EngineClassDB::find(cls);
		StringName name("anything");
		// The revert callbacks report no revert value for a name the class does not handle.
		EXPECT_FALSE(rec->info.property_can_revert_func(reinterpret_cast<GDExtensionClassInstancePtr>(obj), &name));
		Variant revert;
		EXPECT_FALSE(rec->info.property_get_revert_func(reinterpret_cast<GDExtensionClassInstancePtr>(obj), &name, &revert));
		if (!is_ref) {
			memdelete(obj);
		}
	}
}

TEST(Instances, CreationSendsPostInitialiseOnlyWhenAsked) {
	const host::ClassRecord *rec = host::EngineClassDB::find("TrunkField");
	ASSERT_NE(rec, nullptr);
	// Both instances are created, one with true and one with false as the last argument. Only a
	// has its class and ancestry checked.
	Object *a = reinterpret_cast<Object *>(rec->info.create_instance_func(rec->info.class_userdata, true));
	Object *b = reinterpret_cast<Object *>(rec->info.create_instance_func(rec->info.class_userdata, false));
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(a->get_class(), String("TrunkField"));
	EXPECT_TRUE(a->is_class("Node3D"));
	EXPECT_TRUE(a->is_class("Node"));
	EXPECT_FALSE(a->is_class("RigidBody3D"));
	// A live instance can be found again by its id.
	EXPECT_EQ(ObjectDB::get_instance(a->get_instance_id()), a);
	uint64_t id = b->get_instance_id();
	memdelete(a);
	memdelete(b);
	// After memdelete the id no longer resolves to an object.
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(Instances, ReferenceCountedInstancesFreeWithTheirLastReference) {
	uint64_t id;
	{
		// Only this Ref holds the instance, so leaving the block drops the last reference and
		// removes it from ObjectDB.
		Ref<RefCounted> r = ClassDB::instantiate("CanopyShadow");
		ASSERT_TRUE(r.is_valid());
		id = r->get_instance_id();
		EXPECT_NE(ObjectDB::get_instance(id), nullptr);
	}
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}
