// AircraftBody's script API as the class database shows it, its defaults, the leg list, box
// inertia, load shares and the setters that wake the body.
#include "aircraft_rig.hpp"

#include <godot_cpp/classes/global_constants.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <host/engine_class_db.hpp>
#include <host/error_channel.hpp>

#include <gtest/gtest.h>

#include <string>

using namespace godot;
using namespace aircraft_test;

namespace {

// One method the class database should list, in binding order: its name, argument names and types,
// return type (NIL for none) and constness.
struct MethodRow {
	const char *name;
	std::vector<const char *> args;
	std::vector<Variant::Type> arg_types;
	Variant::Type ret;
	bool is_const;
};

// Builds the rows in the order the test expects the bindings: the fixed methods first, then a
// set_/get_ pair for each property in property order, then the read-only getters. The check
// compares index by index, so any reordering here fails it.
std::vector<MethodRow> expected_methods() {
	std::vector<MethodRow> rows = {
		{ "add_leg", { "pos", "radius", "steer", "spring" }, { Variant::VECTOR3, Variant::FLOAT, Variant::BOOL, Variant::FLOAT }, Variant::NIL, false },
		{ "clear_legs", {}, {}, Variant::NIL, false },
		{ "set_box_inertia", { "size", "k" }, { Variant::VECTOR3, Variant::FLOAT }, Variant::NIL, false },
		{ "get_leg_count", {}, {}, Variant::INT, true },
		{ "get_leg_compression", { "i" }, { Variant::INT }, Variant::FLOAT, true },
		{ "get_leg_roll_speed", { "i" }, { Variant::INT }, Variant::FLOAT, true },
		{ "get_leg_contact", { "i" }, { Variant::INT }, Variant::BOOL, true },
		{ "get_nose_steer", {}, {}, Variant::FLOAT, true },
		{ "get_vertical_speed", {}, {}, Variant::FLOAT, true },
		{ "get_last_touchdown_vs", {}, {}, Variant::FLOAT, true },
	};
	// Each property gives a setter with one argument named "v" of the property's type and no
	// return, followed by a const getter returning that type.
	const std::pair<const char *, Variant::Type> props[] = {
		{ "arcade", Variant::BOOL },
		{ "wing_area", Variant::FLOAT },
		{ "thrust_max", Variant::FLOAT },
		{ "prop_v", Variant::FLOAT },
		{ "flaps_speed", Variant::FLOAT },
		{ "control_speed", Variant::FLOAT },
		{ "throttle", Variant::FLOAT },
		{ "elevator", Variant::FLOAT },
		{ "aileron", Variant::FLOAT },
		{ "rudder", Variant::FLOAT },
		{ "taxi", Variant::FLOAT },
		{ "brake", Variant::BOOL },
		{ "engine_on", Variant::BOOL },
		{ "piloted", Variant::BOOL },
	};
	// Static, so the c_str() pointers stored in the rows stay valid after return. Rows from an
	// earlier call hold only until the next call, because clear() frees their strings.
	static std::vector<std::string> names; // keeps the c_str()s alive
	names.clear();
	// The 14 properties add 28 names, so push_back never reallocates. A reallocation could move
	// short strings held inline and leave earlier c_str() pointers dangling.
	names.reserve(64);
	for (const auto &p : props) {
		names.push_back(std::string("set_") + p.first);
		rows.push_back({ names.back().c_str(), { "v" }, { p.second }, Variant::NIL, false });
		names.push_back(std::string("get_") + p.first);
		rows.push_back({ names.back().c_str(), {}, {}, p.second, true });
	}
	const std::pair<const char *, Variant::Type> getters[] = {
		{ "get_rpm", Variant::FLOAT },
		{ "get_flaps", Variant::FLOAT },
		{ "get_airspeed", Variant::FLOAT },
		{ "get_alpha", Variant::FLOAT },
		{ "get_on_ground", Variant::BOOL },
		{ "get_stalled", Variant::BOOL },
		{ "get_reverser", Variant::BOOL },
		{ "get_paved", Variant::BOOL },
	};
	// The remaining getters take no arguments, are const and come after all property accessors.
	for (const auto &g : getters) {
		rows.push_back({ g.first, {}, {}, g.second, true });
	}
	return rows;
}

} // namespace

TEST(AircraftApi, MethodsAreBoundInOrderWithTheirArgumentNamesTypesAndConstness) {
	const host::ClassRecord *rec = host::EngineClassDB::find("AircraftBody");
	ASSERT_NE(rec, nullptr);
	EXPECT_EQ(rec->parent, StringName("RigidBody3D"));
	const std::vector<MethodRow> rows = expected_methods();
	// Equal sizes are asserted first so rec->methods[i] in the loop stays in range.
	ASSERT_EQ(rec->methods.size(), rows.size());
	for (size_t i = 0; i < rows.size(); i++) {
		const MethodRow &row = rows[i];
		MethodBind *m = rec->methods[i];
		SCOPED_TRACE(row.name);
		EXPECT_EQ(m->get_name(), StringName(row.name));
		// Both the count and the names vector are checked, so a binding whose declared count and
		// name list disagree is caught.
		ASSERT_EQ(m->get_argument_count(), (int)row.args.size());
		ASSERT_EQ(m->get_argument_names().size(), row.args.size());
		for (size_t a = 0; a < row.args.size(); a++) {
			EXPECT_EQ(m->get_argument_names()[a], StringName(row.args[a]));
			EXPECT_EQ(m->get_argument_info((int)a).type, row.arg_types[a]);
		}
		EXPECT_EQ(m->get_default_argument_count(), 0);
		EXPECT_EQ(m->is_const(), row.is_const);
		EXPECT_FALSE(m->is_static());
		// has_return must be false exactly for NIL rows; argument info at index -1 is the return
		// value's.
		EXPECT_EQ(m->has_return(), row.ret != Variant::NIL);
		if (row.ret != Variant::NIL) {
			EXPECT_EQ(m->get_argument_info(-1).type, row.ret);
		}
	}
}

// Each property's setter and getter names come from adding a prefix to the property name. The
// default is read from a freshly instantiated object rather than from the class record.
TEST(AircraftApi, FourteenPropertiesInOrderWithSetterGetterAndDefault) {
	const host::ClassRecord *rec = host::EngineClassDB::find("AircraftBody");
	ASSERT_NE(rec, nullptr);
	struct Row {
		const char *name;
		Variant::Type type;
		Variant def;
	};
	const Row rows[] = {
		{ "arcade", Variant::BOOL, true },
		{ "wing_area", Variant::FLOAT, 75.0 },
		{ "thrust_max", Variant::FLOAT, 82000.0 },
		{ "prop_v", Variant::FLOAT, 170.0 },
		{ "flaps_speed", Variant::FLOAT, 75.0 },
		{ "control_speed", Variant::FLOAT, 55.0 },
		{ "throttle", Variant::FLOAT, 0.0 },
		{ "elevator", Variant::FLOAT, 0.0 },
		{ "aileron", Variant::FLOAT, 0.0 },
		{ "rudder", Variant::FLOAT, 0.0 },
		{ "taxi", Variant::FLOAT, 0.0 },
		{ "brake", Variant::BOOL, false },
		{ "engine_on", Variant::BOOL, false },
		{ "piloted", Variant::BOOL, false },
	};
	ASSERT_EQ(rec->properties.size(), std::size(rows));
	Object *obj = ClassDB::instantiate("AircraftBody");
	ASSERT_NE(obj, nullptr);
	for (size_t i = 0; i < std::size(rows); i++) {
		const Row &row = rows[i];
		const host::PropertyRecord &p = rec->properties[i];
		SCOPED_TRACE(row.name);
		EXPECT_EQ(p.info.name, StringName(row.name));
		EXPECT_EQ(p.info.type, row.type);
		EXPECT_EQ(p.info.hint, (uint32_t)PROPERTY_HINT_NONE);
		EXPECT_TRUE(p.info.hint_string.is_empty());
		EXPECT_EQ(p.info.usage, (uint32_t)PROPERTY_USAGE_DEFAULT);
		EXPECT_EQ(p.setter, StringName((std::string("set_") + row.name).c_str()));
		EXPECT_EQ(p.getter, StringName((std::string("get_") + row.name).c_str()));
		const Variant got = obj->get(row.name);
		// The type is checked on its own so that, for example, a default stored as an INT is
		// caught for a FLOAT property.
		EXPECT_EQ(got.get_type(), row.type);
		EXPECT_EQ(got, row.def);
	}
	memdelete(obj);
}

TEST(AircraftApi, PropertiesRoundTripThroughScriptAccess) {
	Object *obj = ClassDB::instantiate("AircraftBody");
	ASSERT_NE(obj, nullptr);
	const char *floats[] = { "wing_area", "thrust_max", "prop_v", "flaps_speed", "control_speed", "throttle", "elevator", "aileron", "rudder", "taxi" };
	for (const char *name : floats) {
		SCOPED_TRACE(name);
		// 0.375 is exact in single precision, so the round trip through a float field compares
		// equal as a double.
		obj->set(name, 0.375);
		EXPECT_EQ((double)obj->get(name), 0.375);
	}
	const char *bools[] = { "arcade", "brake", "engine_on", "piloted" };
	for (const char *name : bools) {
		SCOPED_TRACE(name);
		// Each bool is flipped from its current value, so this check does not depend on the
		// defaults.
		const bool before = obj->get(name);
		obj->set(name, !before);
		EXPECT_EQ((bool)obj->get(name), !before);
	}
	memdelete(obj);
}

TEST(AircraftApi, NewAircraftStateAndOutOfRangeLegGetters) {
	Object *obj = ClassDB::instantiate("AircraftBody");
	ASSERT_NE(obj, nullptr);
	// The capture must stay at zero: leg getters with index -1 or 1 on a one-leg body return false
	// or 0.0 without reporting an error.
	host::ErrorCapture capture;
	EXPECT_EQ((int64_t)obj->call("get_leg_count"), 0);
	EXPECT_EQ((bool)obj->call("get_on_ground"), true);
	EXPECT_EQ((bool)obj->call("get_paved"), true);
	EXPECT_EQ((double)obj->call("get_flaps"), 1.0);
	EXPECT_EQ((double)obj->call("get_rpm"), 0.0);
	EXPECT_EQ((double)obj->call("get_airspeed"), 0.0);
	EXPECT_EQ((double)obj->call("get_alpha"), 0.0);
	EXPECT_EQ((bool)obj->call("get_stalled"), false);
	EXPECT_EQ((bool)obj->call("get_reverser"), false);
	EXPECT_EQ((double)obj->call("get_nose_steer"), 0.0);
	EXPECT_EQ((double)obj->call("get_last_touchdown_vs"), 0.0);
	obj->call("add_leg", Vector3(0, 0, -1), 0.3, false, 50000.0);
	EXPECT_EQ((int64_t)obj->call("get_leg_count"), 1);
	EXPECT_EQ((double)obj->call("get_leg_compression", -1), 0.0);
	EXPECT_EQ((double)obj->call("get_leg_compression", 1), 0.0);
	EXPECT_EQ((double)obj->call("get_leg_roll_speed", 1), 0.0);
	EXPECT_EQ((double)obj->call("get_leg_roll_speed", -1), 0.0);
	EXPECT_EQ((bool)obj->call("get_leg_contact", -1), false);
	EXPECT_EQ((bool)obj->call("get_leg_contact", 1), false);
	// Index 0 is in range, but a new leg has no contact before any tick.
	EXPECT_EQ((bool)obj->call("get_leg_contact", 0), false);
	EXPECT_EQ(capture.count(), 0u);
	memdelete(obj);
}

TEST(AircraftApi, AddLegStoresTheRecordAndClearLegsEmptiesTheList) {
	AircraftBody *b = memnew(AircraftBody);
	b->add_leg(Vector3(1, -0.5f, 2), 0.4f, true, 30000);
	b->add_leg(Vector3(-1, -0.5f, -1), 0.5f, false, 60000);
	ASSERT_EQ(b->get_leg_count(), 2);
	const AircraftBody::Leg &leg = Access::legs(b)[0];
	EXPECT_EQ(leg.pos, Vector3(1, -0.5f, 2));
	EXPECT_FLOAT_BITS(leg.radius, 0.4f);
	EXPECT_TRUE(leg.steer);
	EXPECT_FLOAT_BITS(leg.spring, 30000.0f);
	// 0.33 is the share a leg holds until the load-share step computes it.
	EXPECT_FLOAT_BITS(leg.load_share, 0.33f);
	EXPECT_FALSE(leg.contact);
	EXPECT_FLOAT_BITS(leg.compression, 0.0f);
	EXPECT_FLOAT_BITS(leg.roll_speed, 0.0f);
	EXPECT_FALSE(Access::legs(b)[1].steer);
	b->clear_legs();
	EXPECT_EQ(b->get_leg_count(), 0);
	memdelete(b);
}

// The leg step divides by the stiffness, so a leg without a positive spring is refused.
TEST(AircraftApi, AddLegRefusesASpringThatIsNotPositiveAndFinite) {
	AircraftBody *b = memnew(AircraftBody);
	// Zero, negative, NaN and infinity each must leave the list empty and report exactly one
	// error. The capture is made per iteration, so the counts do not add up.
	const float bad[] = { 0.0f, -100.0f, NAN, INFINITY };
	for (float spring : bad) {
		SCOPED_TRACE(spring);
		host::ErrorCapture capture;
		b->add_leg(Vector3(), 0.3f, false, spring);
		EXPECT_EQ(b->get_leg_count(), 0);
		EXPECT_EQ(capture.count(), 1u);
	}
	memdelete(b);
}

TEST(AircraftApi, BoxInertiaUsesTheMassAtTheCall) {
	struct Row {
		float mass;
		Vector3 size;
		float k;
		Vector3 expected;
	};
	// Worked numbers: mass 1200 and k 1 give 1200 / 12 = 100, and size (2, 1, 4) gives square sums
	// (1+16, 4+16, 4+1) = (17, 20, 5), so (1700, 2000, 500). k 0.5 halves these, and a zero box
	// gives zero inertia without an error.
	const Row rows[] = {
		{ 1200, Vector3(2, 1, 4), 1, Vector3(1700, 2000, 500) },
		{ 1200, Vector3(2, 1, 4), 0.5f, Vector3(850, 1000, 250) },
		{ 12, Vector3(0, 0, 0), 1, Vector3(0, 0, 0) },
	};
	for (const Row &row : rows) {
		AircraftBody *b = memnew(AircraftBody);
		b->set_mass(row.mass);
		b->call("set_box_inertia", row.size, row.k);
		const Vector3 i = b->get_inertia();
		EXPECT_FLOAT_BITS(i.x, row.expected.x);
		EXPECT_FLOAT_BITS(i.y, row.expected.y);
		EXPECT_FLOAT_BITS(i.z, row.expected.z);
		// The inertia is fixed when set_box_inertia runs, so doubling the mass afterwards must not
		// change it.
		b->set_mass(row.mass * 2);
		EXPECT_EQ(b->get_inertia(), i); // a later mass change leaves it alone
		memdelete(b);
	}
}

TEST(AircraftApi, OnlyTaxiAndPilotedWakeASleepingBody) {
	struct Row {
		const char *property;
		Variant value;
		bool wakes;
	};
	// Taxi wakes the body for any value other than 0.0, NaN included because NaN compares unequal
	// to zero. Piloted wakes it only when set true. Engine_on, throttle and brake never wake it.
	const Row rows[] = {
		{ "taxi", 0.0, false },
		{ "taxi", 0.01, true },
		{ "taxi", -0.5, true },
		{ "taxi", (double)NAN, true },
		{ "piloted", false, false },
		{ "piloted", true, true },
		{ "engine_on", true, false },
		{ "throttle", 1.0, false },
		{ "brake", true, false },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::string(row.property) + " = " + row.value.stringify()._host_std());
		Rig rig;
		// The body is put to sleep and the records are cleared, so the only SET_SLEEPING the test
		// sees comes from the setter.
		rig.body->_host_set_state(Transform3D(), Vector3(), Vector3(), true);
		rig.body->_host_clear_recorded_calls();
		rig.body->set(row.property, row.value);
		EXPECT_EQ(rig.body->is_sleeping(), !row.wakes);
		const std::vector<Call> sleeps = rig.of_kind(Call::SET_SLEEPING);
		// A waking setter must record exactly one SET_SLEEPING, with flag false.
		ASSERT_EQ(sleeps.size(), row.wakes ? 1u : 0u);
		if (row.wakes) {
			EXPECT_FALSE(sleeps[0].flag);
		}
	}
}

TEST(AircraftApi, ReadyTurnsOnPhysicsProcessing) {
	Rig rig;
	EXPECT_TRUE(rig.body->is_physics_processing());
	// Entering the tree leaves inertia and load shares to later calls; only processing is switched
	// on.
	EXPECT_EQ(rig.body->get_inertia(), Vector3()); // _ready sets no inertia
	EXPECT_FALSE(Access::legs_ready(rig.body)); // nor shares
}

TEST(AircraftApi, VerticalSpeedIsReadFromTheEngine) {
	Rig rig;
	rig.place(Vector3(3, -2.5f, 40));
	// -2.5 is the y of the linear velocity just placed, so the getter reads the engine's velocity
	// directly.
	EXPECT_EQ((double)rig.body->call("get_vertical_speed"), -2.5);
}

// --- load shares -------------------------------------------------------------------------------

TEST(AircraftLoadShares, LeverRuleBoundedToFourToFiftyPercent) {
	struct Row {
		const char *what;
		std::vector<std::pair<float, bool>> legs; // (z, steer)
		bool custom_com;
		float com_z;
		bool ready;
		float nose; // share of each steering leg
		float main; // share of each main leg
	};
	// Lever rule with mains at -1, nose at 3 and centre of mass at 0: nose = (0 - (-1)) / (3 -
	// (-1)) = 0.25, and each main = (1 - 0.25) / 2 = 0.375. A negative result clamps to 0.04,
	// leaving each of two mains 0.48; a result above 0.5 clamps to 0.5. Without a steering leg the
	// mains split 1 - 0.5. A 0/0 case takes the 0.04 floor. With steering legs alone, or no legs,
	// the shares stay 0.33 and the ready flag stays false.
	const Row rows[] = {
		{ "two mains at -1, nose at 3", { { -1, false }, { -1, false }, { 3, true } }, false, 0, true, 0.25f, 0.375f },
		{ "custom centre of mass at 0.5", { { -0.5f, false }, { -0.5f, false }, { 4, true } }, true, 0.5f, true, 1.0f / 4.5f, (1.0f - 1.0f / 4.5f) / 2 },
		{ "auto mode ignores the custom point", { { -1, false }, { -1, false }, { 3, true } }, false, 2.0f, true, 0.25f, 0.375f },
		{ "centre of mass behind the mains", { { -1, false }, { -1, false }, { 3, true } }, true, -2.0f, true, 0.04f, 0.48f },
		{ "centre of mass at the nose", { { -1, false }, { -1, false }, { 3, true } }, true, 3.0f, true, 0.5f, 0.25f },
		{ "mains only", { { -1, false }, { -1, false } }, false, 0, true, 0.33f, 0.25f },
		{ "nose and centre of mass at the mains' mean (0/0)", { { -1, false }, { 1, false }, { 0, true } }, false, 0, true, 0.04f, 0.48f },
		{ "the last steering leg decides", { { -1, false }, { -1, false }, { 1, true }, { 3, true } }, false, 0, true, 0.25f, 0.375f },
		{ "steering legs only", { { 3, true }, { 2, true } }, false, 0, false, 0.33f, 0.33f },
		{ "no legs", {}, false, 0, false, 0.33f, 0.33f },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		AircraftBody *b = memnew(AircraftBody);
		if (row.custom_com) {
			b->set_center_of_mass_mode(RigidBody3D::CENTER_OF_MASS_MODE_CUSTOM);
		}
		b->set_center_of_mass(Vector3(0, 0, row.com_z));
		for (const auto &leg : row.legs) {
			b->add_leg(Vector3(0, -1, leg.first), 0.3f, leg.second, 50000);
		}
		// Runs the share step directly, without a tick, so only the rule is under test.
		Access::_update_leg_shares(b);
		EXPECT_EQ(Access::legs_ready(b), row.ready);
		for (const AircraftBody::Leg &leg : Access::legs(b)) {
			// A tolerance is used because 1 / 4.5 and the values derived from it are not exact in
			// float.
			EXPECT_NEAR(leg.load_share, leg.steer ? row.nose : row.main, 1e-6);
		}
		memdelete(b);
	}
}

TEST(AircraftLoadShares, ExactSharesOfTheSimpleCase) {
	AircraftBody *b = memnew(AircraftBody);
	b->add_leg(Vector3(1, -1, -1), 0.3f, false, 50000);
	b->add_leg(Vector3(-1, -1, -1), 0.3f, false, 50000);
	b->add_leg(Vector3(0, -1, 3), 0.3f, true, 50000);
	Access::_update_leg_shares(b);
	EXPECT_FLOAT_BITS(Access::legs(b)[0].load_share, 0.375f);
	EXPECT_FLOAT_BITS(Access::legs(b)[1].load_share, 0.375f);
	EXPECT_FLOAT_BITS(Access::legs(b)[2].load_share, 0.25f);
	memdelete(b);
}

TEST(AircraftLoadShares, TheTickComputesThemOnceAndAddLegAsksAgain) {
	Rig rig;
	// Every ray misses, so no leg touches ground and the ticks change only the shares.
	RayStub ground([](const PhysicsRayQueryParameters3D &) { return Dictionary(); });
	rig.body->add_leg(Vector3(0, -1, 3), 0.3f, true, 50000);
	rig.place(Vector3());
	rig.tick();
	// With only a steering leg the step gives up and leaves the flag false, so the next tick tries
	// again.
	EXPECT_FALSE(Access::legs_ready(rig.body)); // steering leg only: tried again every tick
	EXPECT_FLOAT_BITS(Access::legs(rig.body)[0].load_share, 0.33f);
	rig.body->add_leg(Vector3(1, -1, -1), 0.3f, false, 50000);
	rig.body->add_leg(Vector3(-1, -1, -1), 0.3f, false, 50000);
	rig.tick();
	EXPECT_TRUE(Access::legs_ready(rig.body));
	EXPECT_FLOAT_BITS(Access::legs(rig.body)[0].load_share, 0.25f);
	// Not recomputed when the centre of mass moves later.
	rig.body->set_center_of_mass_mode(RigidBody3D::CENTER_OF_MASS_MODE_CUSTOM);
	rig.body->set_center_of_mass(Vector3(0, 0, 1));
	// The shares are computed once, so moving the centre of mass afterwards leaves 0.25 in place.
	rig.tick();
	EXPECT_FLOAT_BITS(Access::legs(rig.body)[0].load_share, 0.25f);
	// clear_legs keeps the flag; add_leg clears it, and the next tick recomputes.
	rig.body->clear_legs();
	EXPECT_TRUE(Access::legs_ready(rig.body));
	rig.body->add_leg(Vector3(0, -1, -1), 0.3f, false, 50000);
	EXPECT_FALSE(Access::legs_ready(rig.body));
	rig.tick();
	EXPECT_TRUE(Access::legs_ready(rig.body));
	// A single main at -1 with no steering leg gets (1 - 0.5) / 1 = 0.5.
	EXPECT_FLOAT_BITS(Access::legs(rig.body)[0].load_share, 0.5f); // main only: (1 - 0.5) / 1
}
