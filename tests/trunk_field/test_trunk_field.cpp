// TrunkField: chunks, shared box shapes, trunk transforms, streaming of chunk bodies, removal of
// trunks and the release of every physics-server object.
#include "host_env.hpp"
#include "vegetation/trunk_field.h"

#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/classes/world3d.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <host/engine_class_db.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

using namespace godot;

namespace {

// Every test measures this one singleton; _host_live_rid_count and _host_call_count give the leak
// and call checks.
PhysicsServer3D *server() {
	return PhysicsServer3D::get_singleton();
}

// add reads this flat array four floats per trunk: x, z, a yaw angle and a scale; a trailing
// remainder of fewer than four is ignored.
PackedFloat32Array placements(std::initializer_list<float> p_values) {
	PackedFloat32Array a;
	for (float v : p_values) {
		a.push_back(v);
	}
	return a;
}

// Compares all twelve floats bit for bit, so a sign of zero or a one-ulp difference fails where a
// tolerance would pass.
void expect_xform_bits(const Transform3D &p_actual, const Transform3D &p_expected) {
	for (int r = 0; r < 3; r++) {
		for (int c = 0; c < 3; c++) {
			EXPECT_FLOAT_BITS(p_actual.basis.rows[r][c], p_expected.basis.rows[r][c]) << " basis row " << r << " column " << c;
		}
	}
	for (int c = 0; c < 3; c++) {
		EXPECT_FLOAT_BITS(p_actual.origin[c], p_expected.origin[c]) << " origin " << c;
	}
}

// A field that frees itself (and so its server objects) when the test ends.
struct OwnedField {
	// The field is made with the wrapper; the destructor deletes it only when it is outside a
	// tree, since a field in a scene is freed by that scene, and a null field after a manual
	// memdelete stops a second delete.
	TrunkField *field = memnew(TrunkField);
	~OwnedField() {
		if (field != nullptr && !field->is_inside_tree()) {
			memdelete(field);
		}
	}
	TrunkField *operator->() const { return field; }
};

} // namespace

// --- adding trunks -----------------------------------------------------------------------

TEST(TrunkFieldAdd, EmptyOrShortArrayCreatesNothing) {
	// No complete placement: no trunk, and no box shape left unused in the server either.
	OwnedField tf;
	// Read after the field exists, so any difference can only come from add.
	const int live = server()->_host_live_rid_count();
	// ErrorCapture counts errors reported while it lives; zero here shows that empty or short
	// input is not an error.
	host::ErrorCapture capture;
	EXPECT_EQ(tf->add(PackedFloat32Array(), Vector3(1, 4, 2), Transform3D(), 10.0f), 0);
	// Three floats are fewer than one four-float placement, so nothing is added and 0 is returned.
	EXPECT_EQ(tf->add(placements({ 1, 2, 3 }), Vector3(1, 1, 1), Transform3D(), 10.0f), 0);
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_TRUE(tf->get_shapes().empty());
	EXPECT_TRUE(tf->get_chunks().empty());
	EXPECT_EQ(tf->get_tree_count(), 0);
	EXPECT_EQ(server()->_host_live_rid_count(), live);
}

TEST(TrunkFieldAdd, OneBoxShapePerCallThatAdds) {
	OwnedField tf;
	// Seven floats hold exactly one placement; the trailing three are ignored.
	EXPECT_EQ(tf->add(placements({ 1, 2, 0, 1, 5, 6, 7 }), Vector3(1, 4, 2), Transform3D(), 10.0f), 1);
	ASSERT_EQ(tf->get_shapes().size(), 1u);
	EXPECT_EQ(server()->shape_get_type(tf->get_shapes()[0]), PhysicsServer3D::SHAPE_BOX);
	// For a box, shape_get_data returns the half extents: size (1, 4, 2) gives (0.5, 2, 1).
	const Vector3 half = server()->shape_get_data(tf->get_shapes()[0]);
	EXPECT_FLOAT_BITS(half.x, 0.5f);
	EXPECT_FLOAT_BITS(half.y, 2.0f);
	EXPECT_FLOAT_BITS(half.z, 1.0f);
	EXPECT_EQ(tf->get_tree_count(), 1);
}

TEST(TrunkFieldAdd, CellKeysAndCentresForChunkTen) {
	struct Case {
		float x;
		float center;
	};
	// With chunk 10 the cell is floor(x / 10) and the centre cell * 10 + 5: -0.5 is in cell -1,
	// centre -5; 9.99 in cell 0, centre 5; -10.01 in cell -2, centre -15; cells are half open, so
	// 10 starts cell 1.
	const Case cases[] = { { -0.5f, -5.0f }, { 0.0f, 5.0f }, { 10.0f, 15.0f }, { 9.99f, 5.0f }, { -10.0f, -5.0f }, { -10.01f, -15.0f } };
	for (const Case &c : cases) {
		OwnedField tf;
		// The same value along z checks that both axes use the same rule.
		ASSERT_EQ(tf->add(placements({ c.x, c.x, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f), 1);
		ASSERT_EQ(tf->get_chunks().size(), 1u) << c.x;
		const TrunkChunk &chunk = tf->get_chunks()[0];
		EXPECT_FLOAT_BITS(chunk.center_x, c.center) << " x = " << c.x;
		EXPECT_FLOAT_BITS(chunk.center_z, c.center) << " x = " << c.x;
		// The half size is half the chunk size, and no body exists until update streams the chunk
		// in.
		EXPECT_FLOAT_BITS(chunk.half_size, 5.0f);
		EXPECT_FALSE(chunk.body.is_valid());
	}
}

TEST(TrunkFieldAdd, PlacementsShareChunksAndCallsShareCells) {
	OwnedField tf;
	// Cells (0, 0), (1, 0), (0, 0) in that order: the third joins the first chunk.
	EXPECT_EQ(tf->add(placements({ 1, 1, 0, 1, 12, 3, 0, 1, 7, 8, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f), 3);
	ASSERT_EQ(tf->get_chunks().size(), 2u);
	EXPECT_EQ(tf->get_chunks()[0].xforms.size(), 2u);
	EXPECT_FLOAT_BITS(tf->get_chunks()[0].xforms[0].origin.x, 1.0f);
	EXPECT_FLOAT_BITS(tf->get_chunks()[0].xforms[1].origin.x, 7.0f);
	EXPECT_FLOAT_BITS(tf->get_chunks()[1].center_x, 15.0f);

	// A second call with the same chunk size files into the same chunks, with its own shape.
	EXPECT_EQ(tf->add(placements({ 2, 2, 0, 1, 19, 9, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f), 2);
	ASSERT_EQ(tf->get_chunks().size(), 2u);
	ASSERT_EQ(tf->get_shapes().size(), 2u);
	const TrunkChunk &c0 = tf->get_chunks()[0];
	// shape_index runs parallel to xforms and names the add call whose box each trunk uses;
	// removed runs parallel too, one flag per trunk.
	ASSERT_EQ(c0.shape_index.size(), 3u);
	EXPECT_EQ(c0.shape_index[0], 0);
	EXPECT_EQ(c0.shape_index[1], 0);
	EXPECT_EQ(c0.shape_index[2], 1);
	EXPECT_EQ(c0.removed.size(), 3u);
	const TrunkChunk &c1 = tf->get_chunks()[1];
	ASSERT_EQ(c1.shape_index.size(), 2u);
	EXPECT_EQ(c1.shape_index[0], 0);
	EXPECT_EQ(c1.shape_index[1], 1);
	EXPECT_EQ(tf->get_tree_count(), 5);
}

TEST(TrunkFieldAdd, ALaterChunkSizeJoinsChunksByTheirCentres) {
	OwnedField tf;
	// A chunk already made keeps its own centre and half size whatever grid later calls use.
	tf->add(placements({ 1, 1, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f); // chunk centred (5, 5)
	// In a grid of 4, the centre (5, 5) lies in cell (1, 1) = [4, 8): a trunk at (6, 7) joins it;
	// a trunk at (1, 1), cell (0, 0), makes a new chunk of the new size.
	tf->add(placements({ 6, 7, 0, 1, 1, 1, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 4.0f);
	ASSERT_EQ(tf->get_chunks().size(), 2u);
	const TrunkChunk &old_chunk = tf->get_chunks()[0];
	EXPECT_FLOAT_BITS(old_chunk.center_x, 5.0f);
	EXPECT_FLOAT_BITS(old_chunk.half_size, 5.0f);
	ASSERT_EQ(old_chunk.xforms.size(), 2u);
	EXPECT_FLOAT_BITS(old_chunk.xforms[1].origin.x, 6.0f);
	EXPECT_EQ(old_chunk.shape_index[1], 1);
	const TrunkChunk &new_chunk = tf->get_chunks()[1];
	EXPECT_FLOAT_BITS(new_chunk.center_x, 2.0f);
	EXPECT_FLOAT_BITS(new_chunk.center_z, 2.0f);
	EXPECT_FLOAT_BITS(new_chunk.half_size, 2.0f);
}

TEST(TrunkFieldAdd, ScaleMovesThePartOffsetButNeverResizesTheBox) {
	OwnedField tf;
	const Transform3D part(Basis(), Vector3(0, 1.5f, 0));
	// 1.5707964 is the float nearest a quarter turn.
	const float angles[] = { 0.0f, 1.5707964f, 2.5f, 5.9f };
	for (float angle : angles) {
		// Four calls make four boxes; each origin is (x, part offset y * scale, z), so 1.5 * 2 = 3
		// on y.
		tf->add(placements({ 3.25f, -7.5f, angle, 2.0f }), Vector3(0.6f, 8, 0.6f), part, 16.0f);
	}
	const TrunkChunk &chunk = tf->get_chunks()[0];
	ASSERT_EQ(chunk.xforms.size(), 4u);
	for (size_t i = 0; i < 4; i++) {
		const Transform3D &t = chunk.xforms[i];
		EXPECT_FLOAT_BITS(t.origin.x, 3.25f);
		EXPECT_FLOAT_BITS(t.origin.y, 3.0f);
		EXPECT_FLOAT_BITS(t.origin.z, -7.5f);
		// The basis is the plant's rotation alone: rows (c, 0, s), (0, 1, 0), (-s, 0, c), where
		// the axis-angle basis forms -s as 0 - s (so angle 0 gives +0 there).
		const float c = std::cos(angles[i]);
		const float s = std::sin(angles[i]);
		expect_xform_bits(Transform3D(t.basis, Vector3()), Transform3D(c, 0, s, 0, 1, 0, 0.0f - s, 0, c, 0, 0, 0));
	}
	// Every box of these calls keeps its full half extents.
	const Vector3 half = server()->shape_get_data(tf->get_shapes()[3]);
	// Box size 8 gives half 4 even though every trunk has scale 2.
	EXPECT_FLOAT_BITS(half.y, 4.0f);
}

TEST(TrunkFieldAdd, StretchedOrShearedPartBasisGivesTheRotationAlone) {
	// A quarter turn about +X, as columns; then the same with stretched axes and with a shear.
	const Basis turn(Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(0, -1, 0));
	// The stretched basis scales each axis and the sheared one adds the x axis to the second
	// column; both must give the same trunk transform as turn.
	const Basis stretched(Vector3(2, 0, 0), Vector3(0, 0, 0.5f), Vector3(0, -3, 0));
	const Basis sheared(Vector3(1, 0, 0), Vector3(1, 0, 1), Vector3(0, -1, 0));
	const Vector3 offset(0.25f, 1, -0.5f);

	OwnedField tf;
	for (const Basis &b : { turn, stretched, sheared }) {
		tf->add(placements({ 4, 4, 0.7f, 1.5f }), Vector3(1, 1, 1), Transform3D(b, offset), 10.0f);
	}
	const TrunkChunk &chunk = tf->get_chunks()[0];
	ASSERT_EQ(chunk.xforms.size(), 3u);
	// Rotation by 0.7 about +Y on the left, the part (offset scaled by 1.5) on the right.
	Basis rotation;
	rotation.set_axis_angle(Vector3(0, 1, 0), 0.7f);
	// The plant transform, rotation 0.7 about +Y at (4, 0, 4), is applied to the part, so the
	// scaled offset (0.375, 1.5, -0.75) is also rotated.
	const Transform3D expected = Transform3D(rotation, Vector3(4, 0, 4)) * Transform3D(turn, offset * 1.5f);
	for (size_t i = 0; i < 3; i++) {
		// All three calls give bit-identical transforms, so only the rotation of the part basis is
		// kept.
		expect_xform_bits(chunk.xforms[i], expected);
	}
}

TEST(TrunkFieldAdd, TreeCountAddsCallsAndSurvivesRemovalExitAndReentry) {
	testenv::Scene scene;
	TrunkField *tf = memnew(TrunkField);
	scene.root()->add_child(tf);
	PackedFloat32Array ten, five;
	for (int i = 0; i < 10; i++) {
		ten.append_array(placements({ (float)i * 3.0f, 1, 0, 1 }));
	}
	for (int i = 0; i < 5; i++) {
		five.append_array(placements({ 1, (float)i * 3.0f, 0, 1 }));
	}
	// Ten trunks 3 m apart along x fill chunks centred 5, 15 and 25; the five along z share some
	// of those chunks.
	EXPECT_EQ(tf->add(ten, Vector3(1, 1, 1), Transform3D(), 10.0f), 10);
	EXPECT_EQ(tf->add(five, Vector3(1, 1, 1), Transform3D(), 10.0f), 5);
	EXPECT_EQ(tf->get_tree_count(), 15);
	EXPECT_EQ((int64_t)tf->call("get_tree_count"), 15);
	tf->update(Vector3(0, 0, 0), 100.0f);
	EXPECT_GT(tf->remove_near(0, 0, 100.0f), 0);
	// The tree count includes removed trunks, and exit and reentry of the tree leave it unchanged.
	EXPECT_EQ(tf->get_tree_count(), 15);
	scene.root()->remove_child(tf);
	EXPECT_EQ(tf->get_tree_count(), 15);
	scene.root()->add_child(tf);
	tf->update(Vector3(0, 0, 0), 100.0f);
	EXPECT_EQ(tf->get_tree_count(), 15);
}

TEST(TrunkFieldAdd, IsReachableByNameAsAScriptWould) {
	const host::ClassRecord *rec = host::EngineClassDB::find("TrunkField");
	ASSERT_NE(rec, nullptr);
	const char *names[] = { "add", "update", "get_body_count", "remove_near", "get_tree_count" };
	const bool consts[] = { false, false, true, false, true };
	// Exactly five bound methods, in this order, with these const flags.
	ASSERT_EQ(rec->methods.size(), 5u);
	for (size_t i = 0; i < 5; i++) {
		EXPECT_EQ(rec->methods[i]->get_name(), StringName(names[i]));
		EXPECT_EQ(rec->methods[i]->is_const(), consts[i]) << names[i];
		// Argument -1 is the return value: every method returns a 32-bit int to scripts.
		EXPECT_EQ(rec->methods[i]->get_argument_metadata(-1), METADATA_INT_IS_INT32) << names[i];
	}
	EXPECT_EQ(rec->methods[0]->get_argument_names()[3], StringName("chunk"));
	EXPECT_EQ(rec->methods[3]->get_argument_names()[2], StringName("r"));
	EXPECT_TRUE(rec->properties.empty());

	// Made through ClassDB as a script would, never in a tree, so it is deleted by hand.
	Object *o = ClassDB::instantiate("TrunkField");
	ASSERT_NE(o, nullptr);
	EXPECT_EQ((int64_t)o->call("add", placements({ 1, 1, 0, 1, 2, 2, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f), 2);
	EXPECT_EQ((int64_t)o->call("get_tree_count"), 2);
	memdelete(o);
}

// --- streaming -----------------------------------------------------------------------------

class TrunkFieldStreaming : public testing::Test {
protected:
	// Members are built in order, so the scene exists before SetUp reads live_before, which
	// therefore includes the world's space.
	testenv::Scene scene;
	TrunkField *tf = nullptr;
	int live_before = 0;

	void SetUp() override {
		live_before = server()->_host_live_rid_count();
		tf = memnew(TrunkField);
		// Added to the root, so the scene frees the field when the fixture ends.
		scene.root()->add_child(tf);
	}
	// The physics space of the field's world, where streamed bodies must be placed.
	RID space() const { return tf->get_world_3d()->get_space(); }
	const TrunkChunk &chunk(size_t p_index) const { return tf->get_chunks()[p_index]; }
};

TEST_F(TrunkFieldStreaming, NothingToStreamBeforeAnyAdd) {
	// With no chunks, even a radius of 1000 streams nothing in.
	EXPECT_EQ(tf->update(Vector3(0, 0, 0), 1000.0f), 0);
	EXPECT_EQ(tf->get_body_count(), 0);
}

TEST_F(TrunkFieldStreaming, BodyIsStaticLayerOneMaskZeroWithOneShapePerTrunk) {
	const Transform3D part(Basis(), Vector3(0, 2, 0));
	// Chunk 0, cell (0, 0), gets (2, 3) and (4, 5) from this call and (6, 7) from the next, which
	// has its own box.
	tf->add(placements({ 2, 3, 0, 1, 4, 5, 1, 2 }), Vector3(1, 4, 1), part, 10.0f);
	tf->add(placements({ 6, 7, 2, 1 }), Vector3(2, 6, 2), part, 10.0f);
	tf->remove_near(4, 5, 0.5f); // the second trunk, before its chunk streams in
	// Radius 1 from (5, 5) is inside the chunk's square, so the chunk streams in; the centre's
	// height is ignored.
	EXPECT_EQ(tf->update(Vector3(5, 100, 5), 1.0f), 1);
	const RID body = chunk(0).body;
	ASSERT_TRUE(body.is_valid());
	EXPECT_EQ(server()->body_get_mode(body), PhysicsServer3D::BODY_MODE_STATIC);
	EXPECT_EQ(server()->body_get_collision_layer(body), 1u);
	EXPECT_EQ(server()->body_get_collision_mask(body), 0u);
	EXPECT_EQ(server()->body_get_space(body), space());
	ASSERT_EQ(server()->body_get_shape_count(body), 3);
	// The removed trunk still has a shape, disabled, so body shape indices stay aligned with
	// xforms.
	const bool disabled[] = { false, true, false };
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(server()->body_get_shape(body, i), tf->get_shapes()[(size_t)chunk(0).shape_index[(size_t)i]]);
		expect_xform_bits(server()->body_get_shape_transform(body, i), chunk(0).xforms[(size_t)i]);
		EXPECT_EQ(server()->body_is_shape_disabled(body, i), disabled[i]) << i;
	}
	EXPECT_EQ(server()->body_get_shape(body, 2), tf->get_shapes()[1]);
}

// A chunk is in reach only when radius squared is strictly greater than the squared distance to
// its square.
TEST_F(TrunkFieldStreaming, ReachIsStrictAtTheSquaresDistance) {
	// One chunk, the square [0, 10] x [0, 10]; a centre at (25, 5) is 15 from it, at (18, 14) the
	// distance from (13, 14) is the hypotenuse of (3, 4), so 5.
	tf->add(placements({ 5, 5, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f);
	struct Case {
		Vector3 center;
		float radius;
		int in;
	};
	const Case cases[] = {
		{ Vector3(25, 0, 5), 15.0f, 0 },
		{ Vector3(25, 0, 5), std::nextafter(15.0f, 100.0f), 1 },
		{ Vector3(13, 0, 14), 5.0f, 0 },
		{ Vector3(13, -50, 14), std::nextafter(5.0f, 100.0f), 1 },
		{ Vector3(13, 0, 14), -5.5f, 1 }, // only the square of the radius counts
		{ Vector3(5, 0, 5), 0.001f, 1 }, // a centre inside the square
		{ Vector3(5, 0, 5), 0.0f, 0 },
		{ Vector3(-3, 0, 5), 3.0f, 0 },
		{ Vector3(-3, 0, 5), 3.5f, 1 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(tf->update(c.center, c.radius), c.in) << c.center.x << " " << c.center.z << " r " << c.radius;
		EXPECT_EQ(tf->get_body_count(), c.in);
		EXPECT_EQ(chunk(0).body.is_valid(), c.in == 1);
	}
	// The last case left one body in.
	EXPECT_EQ(server()->_host_live_rid_count(), live_before + 2);
}

// From (5, 5) with radius 6, chunk 0 is at distance 0 and chunk 1 ([10, 20]) at 5, both in; chunk
// 2 is at 15, out.
TEST_F(TrunkFieldStreaming, ChunksStreamInAndOutAsTheCentreMoves) {
	PackedFloat32Array row;
	for (int i = 0; i < 5; i++) {
		row.append_array(placements({ (float)i * 10.0f + 5.0f, 5, 0, 1 })); // chunks centred x = 5, 15, ..., 45
	}
	tf->add(row, Vector3(1, 1, 1), Transform3D(), 10.0f);
	EXPECT_EQ(tf->update(Vector3(5, 0, 5), 6.0f), 2);
	const RID first = chunk(0).body;
	EXPECT_TRUE(chunk(1).body.is_valid());
	// From (25, 5): chunk 2 at 0, chunks 1 and 3 at 5 are in; chunks 0 and 4 at 15 leave or stay
	// out, and chunk 0's body is freed on the server.
	EXPECT_EQ(tf->update(Vector3(25, 0, 5), 6.0f), 3);
	EXPECT_FALSE(chunk(0).body.is_valid());
	EXPECT_FALSE(server()->_host_is_alive(first));
	EXPECT_TRUE(chunk(1).body.is_valid() && chunk(2).body.is_valid() && chunk(3).body.is_valid());
	EXPECT_EQ(tf->update(Vector3(25, 0, 5), 0.0f), 0);
	EXPECT_EQ(tf->get_body_count(), 0);
	// Only the box shape is left alive.
	EXPECT_EQ(server()->_host_live_rid_count(), live_before + 1);
}

TEST_F(TrunkFieldStreaming, AnUnchangedUpdateMakesNoServerCall) {
	PackedFloat32Array grid;
	for (int i = 0; i < 20; i++) {
		// One trunk per chunk, a 5 by 4 grid of chunks 10 m wide, at (1 + 10i, 1 + 10j).
		grid.append_array(placements({ (float)(i % 5) * 10.0f + 1.0f, (float)(i / 5) * 10.0f + 1.0f, 0, 1 }));
	}
	tf->add(grid, Vector3(1, 1, 1), Transform3D(), 10.0f);
	const int32_t first = tf->update(Vector3(12, 0, 12), 15.0f);
	EXPECT_GT(first, 0);
	EXPECT_LT(first, 20);
	const uint64_t calls = server()->_host_call_count();
	// An unchanged reach makes no server call, so bodies are only made or freed when a chunk's
	// state changes.
	EXPECT_EQ(tf->update(Vector3(12, 0, 12), 15.0f), first);
	EXPECT_EQ(tf->get_body_count(), first);
	EXPECT_EQ(server()->_host_call_count(), calls);
	// A different height changes nothing either.
	EXPECT_EQ(tf->update(Vector3(12, 900, 12), 15.0f), first);
	EXPECT_EQ(server()->_host_call_count(), calls);
}

TEST_F(TrunkFieldStreaming, UpdateOutsideTheTreeChangesNothing) {
	tf->add(placements({ 5, 5, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f);
	scene.root()->remove_child(tf);
	const uint64_t calls = server()->_host_call_count();
	// Outside a tree update returns 0 and makes no server call.
	EXPECT_EQ(tf->update(Vector3(5, 0, 5), 10.0f), 0);
	EXPECT_EQ(tf->get_body_count(), 0);
	EXPECT_EQ(server()->_host_call_count(), calls);
	scene.root()->add_child(tf); // the scene frees it
}

TEST_F(TrunkFieldStreaming, ATrunkAddedToALiveChunkJoinsOnlyAfterItStreamsAgain) {
	tf->add(placements({ 5, 5, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f);
	tf->update(Vector3(5, 0, 5), 1.0f);
	const RID body = chunk(0).body;
	// Trunks added to a streamed chunk join its xforms but not its existing body, which keeps one
	// shape.
	tf->add(placements({ 6, 6, 0, 1, 7, 7, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f);
	EXPECT_EQ(chunk(0).body, body);
	EXPECT_EQ(server()->body_get_shape_count(body), 1);
	// Removing a trunk the body does not hold yet only sets its flag: no request for a shape
	// position the body lacks.
	host::ErrorCapture capture;
	const uint64_t calls = server()->_host_call_count();
	EXPECT_EQ(tf->remove_near(6, 6, 0.5f), 1);
	EXPECT_EQ(server()->_host_call_count(), calls);
	EXPECT_EQ(capture.count(), 0u);
	// Streaming the chunk out with radius 0 and back in rebuilds the body with all three trunks
	// and applies the stored removal flag.
	tf->update(Vector3(5, 0, 5), 0.0f);
	tf->update(Vector3(5, 0, 5), 1.0f);
	const RID rebuilt = chunk(0).body;
	ASSERT_EQ(server()->body_get_shape_count(rebuilt), 3);
	EXPECT_FALSE(server()->body_is_shape_disabled(rebuilt, 0));
	EXPECT_TRUE(server()->body_is_shape_disabled(rebuilt, 1));
	EXPECT_FALSE(server()->body_is_shape_disabled(rebuilt, 2));
}

// --- removal -------------------------------------------------------------------------------

TEST_F(TrunkFieldStreaming, RemovalIsStrictAndCountsOnlyNewTrunks) {
	// Trunks 3 and 5 away from (0, 0), and one at (3, 4): also 5 away.
	tf->add(placements({ 3, 0, 0, 1, 0, 5, 0, 1, 3, 4, 0, 1, -1, -1, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f);
	// Removal is strict: a trunk is removed only when its distance is below r.
	EXPECT_EQ(tf->remove_near(0, 0, 5.0f), 2); // (3, 0) and (-1, -1); the two at exactly 5 stay
	// Trunks already removed are not counted again.
	EXPECT_EQ(tf->remove_near(0, 0, 5.0f), 0);
	// The next float above 5 takes the two trunks at exactly 5.
	EXPECT_EQ(tf->remove_near(0, 0, std::nextafter(5.0f, 10.0f)), 2);
	size_t removed = 0;
	for (const TrunkChunk &c : tf->get_chunks()) {
		for (bool r : c.removed) {
			removed += r ? 1 : 0;
		}
	}
	EXPECT_EQ(removed, 4u);
}

TEST_F(TrunkFieldStreaming, RemovalFromALiveBodyDisablesItsShapeInPlace) {
	tf->add(placements({ 1, 1, 0, 1, 5, 5, 0, 1, 9, 9, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f);
	// Radius 1 streams in the single chunk at (5, 5) with all three trunks.
	tf->update(Vector3(5, 0, 5), 1.0f);
	const RID body = chunk(0).body;
	// With a live body the trunk's shape is disabled in place; the shape count and the other
	// shapes' transforms stay as they were.
	EXPECT_EQ(tf->remove_near(5, 5, 1.0f), 1);
	ASSERT_EQ(server()->body_get_shape_count(body), 3);
	EXPECT_FALSE(server()->body_is_shape_disabled(body, 0));
	EXPECT_TRUE(server()->body_is_shape_disabled(body, 1));
	EXPECT_FALSE(server()->body_is_shape_disabled(body, 2));
	expect_xform_bits(server()->body_get_shape_transform(body, 2), chunk(0).xforms[2]);
	EXPECT_EQ(chunk(0).xforms.size(), 3u); // nothing is deleted
}

TEST_F(TrunkFieldStreaming, RemovalLooksOnlyInChunksWhoseGrownSquareHoldsThePoint) {
	// A part offset of 30 along x puts the trunk at x = 31, far outside its chunk [0, 10].
	tf->add(placements({ 1, 5, 0, 1 }), Vector3(1, 1, 1), Transform3D(Basis(), Vector3(30, 0, 0)), 10.0f);
	EXPECT_FLOAT_BITS(chunk(0).xforms[0].origin.x, 31.0f);
	EXPECT_EQ(tf->remove_near(31, 5, 2.0f), 0); // 31 - 5 > 5 + 2: the chunk is not examined
	// A chunk is searched only when the point is within half size plus r of its centre on each
	// axis; here 31 - 5 = 26 is within 5 + 26, and the trunk at distance 0 is removed.
	EXPECT_EQ(tf->remove_near(31, 5, 26.0f), 1); // 26 <= 5 + 26
}

TEST_F(TrunkFieldStreaming, RemovalWorksOutsideTheTree) {
	tf->add(placements({ 5, 5, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f);
	scene.root()->remove_child(tf);
	// Outside a tree only the flag is set.
	EXPECT_EQ(tf->remove_near(5, 5, 1.0f), 1);
	scene.root()->add_child(tf);
	tf->update(Vector3(5, 0, 5), 1.0f);
	// The flag set out of the tree shows as a disabled shape once the body is built.
	EXPECT_TRUE(server()->body_is_shape_disabled(chunk(0).body, 0));
}

// --- leaving the tree and destruction --------------------------------------------------------

TEST_F(TrunkFieldStreaming, ExitReleasesBodiesAndReentryRebuildsThemFromTheSameShapes) {
	// Trunks in chunks centred 5, 15 and 55.
	tf->add(placements({ 5, 5, 0, 1, 15, 5, 0, 1, 55, 5, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f);
	tf->remove_near(15, 5, 0.5f);
	// From (10, 5) with radius 3, chunks 0 and 1 are at distance 0; the chunk at 55 stays out.
	EXPECT_EQ(tf->update(Vector3(10, 0, 5), 3.0f), 2);
	const RID old_body = chunk(0).body;
	const RID shape = tf->get_shapes()[0];

	// Leaving the tree frees every chunk body but keeps the boxes, so one object is left above
	// live_before.
	scene.root()->remove_child(tf);
	EXPECT_EQ(tf->get_body_count(), 0);
	EXPECT_FALSE(server()->_host_is_alive(old_body));
	EXPECT_TRUE(server()->_host_is_alive(shape));
	EXPECT_EQ(server()->_host_live_rid_count(), live_before + 1);

	// Re-entry, here into another tree and so another world.
	testenv::Scene other;
	other.root()->add_child(tf);
	// Reentry rebuilds the same two chunks, in the new world's space, from the box kept earlier,
	// with the removal flag still applied.
	EXPECT_EQ(tf->update(Vector3(10, 0, 5), 3.0f), 2);
	EXPECT_EQ(server()->body_get_space(chunk(0).body), other.root()->get_world_3d()->get_space());
	EXPECT_NE(server()->body_get_space(chunk(0).body), scene.root()->get_world_3d()->get_space());
	EXPECT_EQ(server()->body_get_shape(chunk(0).body, 0), shape);
	EXPECT_TRUE(server()->body_is_shape_disabled(chunk(1).body, 0));
	EXPECT_FALSE(chunk(2).body.is_valid());
	// Moved back so that the fixture's scene frees it.
	other.root()->remove_child(tf);
	scene.root()->add_child(tf);
}

TEST_F(TrunkFieldStreaming, OnlyTheExitTreeNotificationReleasesBodies) {
	tf->add(placements({ 5, 5, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f);
	tf->update(Vector3(5, 0, 5), 1.0f);
	// None of these notifications touches the bodies.
	const int others[] = { Node::NOTIFICATION_READY, Node::NOTIFICATION_ENTER_TREE, Node::NOTIFICATION_PROCESS, Node::NOTIFICATION_PARENTED };
	for (int what : others) {
		tf->notification(what);
		EXPECT_EQ(tf->get_body_count(), 1) << what;
	}
	// Sent directly, without leaving the tree, exit alone releases the body and leaves only the
	// shape.
	tf->notification(Node::NOTIFICATION_EXIT_TREE);
	EXPECT_EQ(tf->get_body_count(), 0);
	EXPECT_EQ(server()->_host_live_rid_count(), live_before + 1);
}

TEST(TrunkFieldLifetime, DestructionLeavesNoLiveServerObject) {
	const int live_before = server()->_host_live_rid_count();
	{
		testenv::Scene scene;
		TrunkField *tf = memnew(TrunkField);
		scene.root()->add_child(tf);
		tf->add(placements({ 5, 5, 0, 1, 25, 5, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f);
		tf->add(placements({ 6, 6, 0, 1 }), Vector3(1, 2, 1), Transform3D(), 10.0f);
		// Both chunks, centred 5 and 25, are 0 and 10 from (15, 5), within 20; (6, 6) shares the
		// first chunk.
		EXPECT_EQ(tf->update(Vector3(15, 0, 5), 20.0f), 2);
		// The world's space, two boxes and two chunk bodies.
		EXPECT_EQ(server()->_host_live_rid_count(), live_before + 5);
	}
	// Freeing the scene frees the space, both boxes and both bodies.
	EXPECT_EQ(server()->_host_live_rid_count(), live_before);

	// Destroyed after leaving the tree, and never in a tree.
	testenv::Scene scene;
	const int live_with_world = server()->_host_live_rid_count();
	TrunkField *tf = memnew(TrunkField);
	scene.root()->add_child(tf);
	tf->add(placements({ 5, 5, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f);
	tf->update(Vector3(5, 0, 5), 1.0f);
	scene.root()->remove_child(tf);
	// The bodies went at exit, so deleting the field frees the shape that was left.
	memdelete(tf);
	EXPECT_EQ(server()->_host_live_rid_count(), live_with_world);

	OwnedField loose;
	loose->add(placements({ 5, 5, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 10.0f);
	// Never in a tree, the field makes no body; deleting it frees only its box.
	EXPECT_EQ(loose->update(Vector3(5, 0, 5), 1.0f), 0);
	memdelete(loose.field);
	// Null, so OwnedField's destructor does not delete it again.
	loose.field = nullptr;
	EXPECT_EQ(server()->_host_live_rid_count(), live_with_world);
}

// --- bad input -------------------------------------------------------------------------------

TEST(TrunkFieldBadInput, NonPositiveOrNonFiniteChunkIsRefusedWithoutAShape) {
	// Zero, negative zero, negative and non-finite sizes are each refused.
	const float bad[] = { 0.0f, -0.0f, -10.0f, NAN, INFINITY, -INFINITY };
	for (float chunk : bad) {
		OwnedField tf;
		const int live = server()->_host_live_rid_count();
		const uint64_t calls = server()->_host_call_count();
		host::ErrorCapture capture;
		// A refused size reports one error naming the chunk size, creates nothing and makes no
		// server call.
		EXPECT_EQ(tf->add(placements({ 5, 5, 0, 1 }), Vector3(1, 1, 1), Transform3D(), chunk), 0) << chunk;
		EXPECT_EQ(capture.count(), 1u) << chunk;
		EXPECT_TRUE(capture.contains("chunk size")) << chunk;
		EXPECT_TRUE(tf->get_shapes().empty());
		EXPECT_TRUE(tf->get_chunks().empty());
		EXPECT_EQ(tf->get_tree_count(), 0);
		EXPECT_EQ(server()->_host_live_rid_count(), live);
		EXPECT_EQ(server()->_host_call_count(), calls);
	}
}

TEST(TrunkFieldBadInput, PlacementsOutsideTheCellRangeAreSkippedWithOneReport) {
	OwnedField tf;
	host::ErrorCapture capture;
	// 3e9 / 1 and -3e9 leave the 32-bit range; NaN has no cell; the last placement is fine.
	// (2147483520 is the largest float below 2^31, still a valid cell.)
	const PackedFloat32Array pts = placements({ 3e9f, 0, 0, 1, 0, -3e9f, 0, 1, NAN, 0, 0, 1, 2147483520.0f, -2147483648.0f, 0, 1, 5, 5, 0, 1 });
	// With chunk 1 the cell is floor(x): 3e9 and -3e9 fall outside 32-bit cells and NaN has none;
	// the largest float below 2^31 and -2^31 itself are valid cells.
	EXPECT_EQ(tf->add(pts, Vector3(1, 1, 1), Transform3D(), 1.0f), 2);
	// The three skipped placements give one report between them, not one each.
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_TRUE(capture.contains("skipped 3 placement"));
	EXPECT_EQ(tf->get_tree_count(), 2);
	ASSERT_EQ(tf->get_chunks().size(), 2u);
	EXPECT_FLOAT_BITS(tf->get_chunks()[0].center_x, 2147483520.0f); // + 0.5 is below the float spacing here
	EXPECT_FLOAT_BITS(tf->get_chunks()[0].center_z, -2147483648.0f);

	// Those far chunks' centres leave the range of a finer grid; a later call still works.
	EXPECT_EQ(tf->add(placements({ 7.1f, 7.1f, 0, 1 }), Vector3(1, 1, 1), Transform3D(), 0.25f), 1);
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_EQ(tf->get_chunks().size(), 3u);
}
