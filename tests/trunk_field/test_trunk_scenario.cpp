// Scenario in the host world: a forest gets trunk collision, and a ray cast down from aircraft
// height finds a trunk only while its chunk is streamed in and the trunk has not been felled.
#include "host_env.hpp"
#include "vegetation/trunk_field.h"

#include <godot_cpp/classes/physics_direct_space_state3d.hpp>
#include <godot_cpp/classes/physics_ray_query_parameters3d.hpp>
#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/classes/world3d.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace godot;

namespace {

// A planted forest: a 20 x 20 grid of trees 12 m apart over [0, 240)^2, each jittered by up to
// 3 m, with its own angle and a scale between 0.8 and 1.3.
PackedFloat32Array planted_forest() {
	uint64_t state = 12345;
	auto next = [&state]() {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		return (float)(state >> 40) / 16777216.0f;
	};
	PackedFloat32Array pts;
	for (int j = 0; j < 20; j++) {
		for (int i = 0; i < 20; i++) {
			pts.push_back((float)i * 12.0f + 6.0f + (next() * 6.0f - 3.0f));
			pts.push_back((float)j * 12.0f + 6.0f + (next() * 6.0f - 3.0f));
			pts.push_back(next() * 6.2831855f);
			pts.push_back(next() * 0.5f + 0.8f);
		}
	}
	return pts;
}

class TrunkScenario : public testing::Test {
protected:
	testenv::Scene scene;
	TrunkField *field = nullptr;
	PackedFloat32Array forest = planted_forest();

	void SetUp() override {
		field = memnew(TrunkField);
		scene.root()->add_child(field);
		// Trunks 0.8 m thick and 10 m tall, standing on the ground at unit scale: the part offset
		// of 5 m is scaled by the plant, the box is not.
		ASSERT_EQ(field->add(forest, Vector3(0.8f, 10.0f, 0.8f), Transform3D(Basis(), Vector3(0, 5, 0)), 32.0f), 400);
	}

	// A ray from 300 m straight down through (p_x, p_z).
	Dictionary look_down(float p_x, float p_z) {
		Ref<PhysicsRayQueryParameters3D> query = PhysicsRayQueryParameters3D::create(Vector3(p_x, 300, p_z), Vector3(p_x, -10, p_z));
		return scene.root()->get_world_3d()->get_direct_space_state()->intersect_ray(query);
	}

	// Position of tree p_index: its trunk stands at (x, 5 * scale, z), so its box top is 5 * scale + 5 high.
	Vector3 tree(int p_index) const {
		return Vector3(forest[4 * p_index], 5.0f * forest[4 * p_index + 3] + 5.0f, forest[4 * p_index + 1]);
	}

	// The chunk holding (p_x, p_z) in the 32 m grid.
	const TrunkChunk *chunk_at(float p_x, float p_z) const {
		for (const TrunkChunk &c : field->get_chunks()) {
			if (std::fabs(p_x - c.center_x) <= c.half_size && std::fabs(p_z - c.center_z) <= c.half_size) {
				return &c;
			}
		}
		return nullptr;
	}
};

} // namespace

TEST_F(TrunkScenario, ARayFromAircraftHeightHitsATrunkOnlyWhileItsChunkIsIn) {
	const int target = 7 * 20 + 9; // row 7, column 9: near (114, 90)
	const Vector3 top = tree(target);
	const TrunkChunk *chunk = chunk_at(top.x, top.z);
	ASSERT_NE(chunk, nullptr);

	// Nothing is solid before the first update.
	EXPECT_TRUE(look_down(top.x, top.z).is_empty());

	// The player is far away in a corner: the target's chunk stays out.
	const int32_t far_bodies = field->update(Vector3(10, 0, 10), 40.0f);
	EXPECT_GT(far_bodies, 0);
	EXPECT_FALSE(chunk->body.is_valid());
	scene.physics_frames(3);
	EXPECT_TRUE(look_down(top.x, top.z).is_empty());

	// The player comes close: the chunk streams in and the ray lands on the trunk's top.
	field->update(Vector3(top.x + 20.0f, 0, top.z), 40.0f);
	ASSERT_TRUE(chunk->body.is_valid());
	scene.physics_frames(3);
	Dictionary hit = look_down(top.x, top.z);
	ASSERT_FALSE(hit.is_empty());
	const Vector3 at = hit["position"];
	EXPECT_NEAR(at.x, top.x, 1e-4f);
	EXPECT_NEAR(at.y, top.y, 1e-4f);
	EXPECT_NEAR(at.z, top.z, 1e-4f);
	EXPECT_EQ((RID)hit["rid"], chunk->body);
	const int shape = hit["shape"];
	ASSERT_GE(shape, 0);
	ASSERT_LT(shape, (int)chunk->xforms.size());
	EXPECT_FLOAT_BITS(chunk->xforms[(size_t)shape].origin.x, top.x);
	EXPECT_FLOAT_BITS(chunk->xforms[(size_t)shape].origin.z, top.z);
	// Between the trees the ray passes through the forest.
	EXPECT_TRUE(look_down(top.x + 1.5f, top.z).is_empty());

	// The player leaves again: the body is freed and the ray misses.
	field->update(Vector3(230, 0, 230), 20.0f);
	EXPECT_FALSE(chunk->body.is_valid());
	scene.physics_frames(3);
	EXPECT_TRUE(look_down(top.x, top.z).is_empty());

	// Back in: hit again, with the same box.
	field->update(Vector3(top.x, 0, top.z), 10.0f);
	scene.physics_frames(1);
	EXPECT_FALSE(look_down(top.x, top.z).is_empty());
}

TEST_F(TrunkScenario, AFelledTrunkIsNoLongerHitBeforeOrAfterItStreamsIn) {
	const int felled_live = 3 * 20 + 4;
	const int felled_out = 12 * 20 + 15;
	const int neighbour = 3 * 20 + 5;
	const Vector3 live_top = tree(felled_live);
	const Vector3 out_top = tree(felled_out);
	const Vector3 neighbour_top = tree(neighbour);

	field->update(Vector3(live_top.x, 0, live_top.z), 30.0f);
	scene.physics_frames(2);
	ASSERT_FALSE(look_down(live_top.x, live_top.z).is_empty());
	ASSERT_FALSE(look_down(neighbour_top.x, neighbour_top.z).is_empty());

	// Felled while its chunk is in: its shape is disabled at once; its neighbour still stands.
	EXPECT_EQ(field->remove_near(live_top.x, live_top.z, 1.0f), 1);
	scene.physics_frames(2);
	EXPECT_TRUE(look_down(live_top.x, live_top.z).is_empty());
	EXPECT_FALSE(look_down(neighbour_top.x, neighbour_top.z).is_empty());

	// Felled while its chunk is out: when the chunk streams in, that trunk stays passable.
	ASSERT_EQ(chunk_at(out_top.x, out_top.z)->body.is_valid(), false);
	EXPECT_EQ(field->remove_near(out_top.x, out_top.z, 1.0f), 1);
	field->update(Vector3(out_top.x, 0, out_top.z), 30.0f);
	scene.physics_frames(2);
	EXPECT_TRUE(chunk_at(out_top.x, out_top.z)->body.is_valid());
	EXPECT_TRUE(look_down(out_top.x, out_top.z).is_empty());
	const Vector3 beside = tree(felled_out + 1);
	EXPECT_FALSE(look_down(beside.x, beside.z).is_empty());

	// The first felled trunk stays felled when its chunk comes back.
	field->update(Vector3(live_top.x, 0, live_top.z), 30.0f);
	scene.physics_frames(2);
	EXPECT_TRUE(look_down(live_top.x, live_top.z).is_empty());
	EXPECT_EQ(field->get_tree_count(), 400);
}

TEST_F(TrunkScenario, LeavingTheTreeTakesTheTrunksOutOfTheWorld) {
	const Vector3 top = tree(0);
	field->update(Vector3(top.x, 0, top.z), 50.0f);
	scene.physics_frames(1);
	ASSERT_FALSE(look_down(top.x, top.z).is_empty());
	scene.root()->remove_child(field);
	scene.physics_frames(1);
	EXPECT_TRUE(look_down(top.x, top.z).is_empty());
	scene.root()->add_child(field);
	EXPECT_GT(field->update(Vector3(top.x, 0, top.z), 50.0f), 0);
	scene.physics_frames(1);
	EXPECT_FALSE(look_down(top.x, top.z).is_empty());
}
