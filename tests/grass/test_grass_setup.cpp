// GrassField's script API, defaults and setup: the MultiMesh it attaches and its capacity.
#include "host_env.hpp"

#include <godot_cpp/classes/box_mesh.hpp>
#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/memory.hpp>
#include <host/engine_class_db.hpp>

#include <gtest/gtest.h>

#include "vegetation/grass_field.h"
#include "vegetation/veg_scatter.h"

using namespace godot;

namespace {

// Frees a node that never entered a tree.
struct FieldHolder {
	// memnew without a tree, so only memdelete in the destructor frees it; no scene owns it.
	GrassField *field = memnew(GrassField);
	~FieldHolder() { memdelete(field); }
	GrassField *operator->() const { return field; }
};

} // namespace

TEST(GrassApi, MethodsAreBoundInOrderWithTheirArgumentNames) {
	// Reads the host's registration record, which keeps bound methods and properties in the order
	// they were registered.
	const host::ClassRecord *rec = host::EngineClassDB::find("GrassField");
	ASSERT_NE(rec, nullptr);
	EXPECT_EQ(rec->parent, StringName("MultiMeshInstance3D"));
	struct Row {
		const char *name;
		std::vector<const char *> args;
		bool is_const;
		bool returns;
		// For getters this is the return type; setters and setup check it against their arguments
		// instead.
		Variant::Type type; // of the result, or of the single argument of a setter
	};
	const Row rows[] = {
		{ "setup", { "mesh", "scatter" }, false, false, Variant::OBJECT },
		{ "rebuild", { "center" }, false, false, Variant::VECTOR3 },
		{ "set_radius", { "v" }, false, false, Variant::FLOAT },
		{ "get_radius", {}, true, true, Variant::FLOAT },
		{ "set_cell", { "v" }, false, false, Variant::FLOAT },
		{ "get_cell", {}, true, true, Variant::FLOAT },
		{ "set_density", { "v" }, false, false, Variant::FLOAT },
		{ "get_density", {}, true, true, Variant::FLOAT },
		{ "set_patch_scale", { "v" }, false, false, Variant::FLOAT },
		{ "get_patch_scale", {}, true, true, Variant::FLOAT },
		{ "set_seed", { "v" }, false, false, Variant::INT },
		{ "get_seed", {}, true, true, Variant::INT },
		{ "set_scale_range", { "min", "max" }, false, false, Variant::FLOAT },
		{ "set_biome", { "v" }, false, false, Variant::INT },
		{ "get_biome", {}, true, true, Variant::INT },
	};
	ASSERT_EQ(rec->methods.size(), std::size(rows));
	for (size_t m = 0; m < std::size(rows); m++) {
		const Row &r = rows[m];
		MethodBind *bind = rec->methods[m];
		SCOPED_TRACE(r.name);
		EXPECT_EQ(bind->get_name(), StringName(r.name));
		ASSERT_EQ(bind->get_argument_count(), (int)r.args.size());
		for (size_t a = 0; a < r.args.size(); a++) {
			EXPECT_EQ(bind->get_argument_names()[a], StringName(r.args[a]));
			// The rows that return have no arguments, so this loop only checks argument types of
			// setters, rebuild and setup.
			EXPECT_EQ(bind->get_argument_info((int)a).type, r.returns ? Variant::NIL : r.type);
		}
		EXPECT_EQ(bind->get_default_argument_count(), 0);
		EXPECT_EQ(bind->is_const(), r.is_const);
		EXPECT_EQ(bind->has_return(), r.returns);
		if (r.returns) {
			// Index -1 asks the bind for its return value's info rather than an argument's.
			EXPECT_EQ(bind->get_argument_info(-1).type, r.type);
		}
	}
	// setup takes objects, so its argument types are pinned down further by class name.
	EXPECT_EQ(rec->methods[0]->get_argument_info(0).class_name, StringName("Mesh"));
	EXPECT_EQ(rec->methods[0]->get_argument_info(1).class_name, StringName("VegScatter"));
}

TEST(GrassApi, PropertiesAreRegisteredInOrder) {
	const host::ClassRecord *rec = host::EngineClassDB::find("GrassField");
	ASSERT_NE(rec, nullptr);
	struct Row {
		const char *name;
		Variant::Type type;
	};
	// Property order differs from method order: biome comes first here but last among the binds.
	const Row rows[] = {
		{ "biome", Variant::INT },
		{ "radius", Variant::FLOAT },
		{ "cell", Variant::FLOAT },
		{ "density", Variant::FLOAT },
		{ "patch_scale", Variant::FLOAT },
		{ "seed", Variant::INT },
	};
	ASSERT_EQ(rec->properties.size(), std::size(rows));
	for (size_t p = 0; p < std::size(rows); p++) {
		const host::PropertyRecord &prop = rec->properties[p];
		SCOPED_TRACE(rows[p].name);
		EXPECT_EQ(prop.info.name, StringName(rows[p].name));
		EXPECT_EQ(prop.info.type, rows[p].type);
		EXPECT_EQ(prop.info.hint, (uint32_t)PROPERTY_HINT_NONE);
		EXPECT_TRUE(prop.info.hint_string.is_empty());
		EXPECT_EQ(prop.info.usage, (uint32_t)PROPERTY_USAGE_DEFAULT);
		// Each property is wired to the set_ and get_ method of the same name, so scripts reach
		// the same setters the tests call directly.
		EXPECT_EQ(prop.setter, StringName(String("set_") + rows[p].name));
		EXPECT_EQ(prop.getter, StringName(String("get_") + rows[p].name));
	}
}

TEST(GrassApi, DefaultsThroughThePropertiesAndSettersStoreUnchanged) {
	// Instantiated by class name through ClassDB, which checks the registration as well as the
	// defaults.
	Object *o = ClassDB::instantiate("GrassField");
	ASSERT_NE(o, nullptr);
	ASSERT_NE(Object::cast_to<GrassField>(o), nullptr);
	// The Variant holds a double; converting back to float must give the exact stored default
	// bits, for example 1.4f for cell.
	EXPECT_FLOAT_BITS((double)o->get("radius"), 55.0f);
	EXPECT_FLOAT_BITS((double)o->get("cell"), 1.4f);
	EXPECT_FLOAT_BITS((double)o->get("density"), 0.75f);
	EXPECT_FLOAT_BITS((double)o->get("patch_scale"), 22.0f);
	EXPECT_EQ((int64_t)o->get("seed"), 7);
	EXPECT_EQ((int64_t)o->get("biome"), -1);
	GrassField *field = Object::cast_to<GrassField>(o);
	EXPECT_FALSE(field->is_built());
	EXPECT_TRUE(field->get_multimesh().is_null());
	EXPECT_EQ(field->get_last_center(), Vector3(0, 0, 0));

	// No clamping or validation: what goes in comes out.
	o->set("radius", -3.5);
	// A zero cell and negative radius and patch scale are stored as given; the setters do no range
	// checks.
	o->set("cell", 0.0);
	o->set("density", 7.25);
	o->set("patch_scale", -0.5);
	o->set("seed", -123456);
	o->set("biome", 42);
	EXPECT_FLOAT_BITS((double)o->get("radius"), -3.5f);
	EXPECT_FLOAT_BITS((double)o->get("cell"), 0.0f);
	EXPECT_FLOAT_BITS((double)o->get("density"), 7.25f);
	EXPECT_FLOAT_BITS((double)o->get("patch_scale"), -0.5f);
	EXPECT_EQ((int64_t)o->get("seed"), -123456);
	EXPECT_EQ((int64_t)o->get("biome"), 42);
	memdelete(o);
}

TEST(GrassSetup, CapacityFollowsRadiusAndCell) {
	struct Row {
		float radius;
		float cell;
		int32_t capacity;
	};
	const Row rows[] = {
		{ 55.0f, 1.4f, 4912 }, // the defaults: 4848 + 64
		{ 10.0f, 1.0f, 378 }, // 314 + 64
		{ 0.0f, 1.4f, 64 },
		{ 5.0f, 1.4f, 104 }, // 78.54 / 1.96 = 40.07, truncated
		{ 1.0f, 2.0f, 64 }, // 0.7854, truncated to 0
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.radius);
		// The formula in single precision, with 3.1416 and not pi.
		const float area = ((3.1416f * r.radius) * r.radius) / (r.cell * r.cell);
		EXPECT_EQ(int32_t(area) + 64, r.capacity);

		FieldHolder field;
		field->set_radius(r.radius);
		field->set_cell(r.cell);
		field->setup(Ref<Mesh>(), Ref<VegScatter>());
		Ref<MultiMesh> mm = field->get_multimesh();
		ASSERT_TRUE(mm.is_valid());
		EXPECT_EQ(mm->get_instance_count(), r.capacity);
	}
}

// setup is called through the bound method; it must set the format and custom data before the
// count, or the buffer would be sized for a different layout.
TEST(GrassSetup, ConfiguresTheMultiMeshAndClearsBuilt) {
	FieldHolder field;
	Ref<BoxMesh> mesh;
	mesh.instantiate();
	Ref<VegScatter> scatter;
	scatter.instantiate();

	field->call("setup", mesh, scatter);
	Ref<MultiMesh> mm = field->get_multimesh();
	ASSERT_TRUE(mm.is_valid());
	EXPECT_EQ(mm->get_transform_format(), MultiMesh::TRANSFORM_3D);
	EXPECT_TRUE(mm->is_using_custom_data());
	EXPECT_FALSE(mm->is_using_colors());
	EXPECT_EQ(mm->get_mesh(), Ref<Mesh>(mesh));
	EXPECT_EQ(mm->get_instance_count(), 4912);
	EXPECT_EQ(mm->get_visible_instance_count(), 0);
	// 16 floats per instance: the format was set before the count.
	EXPECT_EQ(mm->get_buffer().size(), 4912 * 16);
	EXPECT_FALSE(field->is_built());
	// The field shares the scatter.
	EXPECT_EQ(scatter->get_reference_count(), 2);

	field->rebuild(Vector3());
	EXPECT_TRUE(field->is_built());

	// A second setup replaces the MultiMesh, follows the current radius and cell, drops the
	// old scatter and clears built.
	field->set_radius(10.0f);
	field->set_cell(1.0f);
	field->rebuild(Vector3());
	// The MultiMesh from the first setup keeps 4912 slots although radius and cell now give 378.
	EXPECT_EQ(mm->get_instance_count(), 4912); // setters leave the capacity alone
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	EXPECT_FALSE(field->is_built());
	// The second setup passes a null scatter, so the field's reference to the first one is
	// released.
	EXPECT_EQ(scatter->get_reference_count(), 1);
	Ref<MultiMesh> mm2 = field->get_multimesh();
	ASSERT_TRUE(mm2.is_valid());
	EXPECT_NE(mm2, mm);
	EXPECT_TRUE(mm2->get_mesh().is_null());
	EXPECT_EQ(mm2->get_instance_count(), 378);
	EXPECT_EQ(mm2->get_visible_instance_count(), 0);
}

TEST(GrassSetup, DestructionReleasesTheScatter) {
	Ref<VegScatter> scatter;
	scatter.instantiate();
	{
		FieldHolder field;
		field->setup(Ref<Mesh>(), scatter);
		EXPECT_EQ(scatter->get_reference_count(), 2);
	}
	// Freeing the field drops its reference, leaving only the test's own.
	EXPECT_EQ(scatter->get_reference_count(), 1);
}
