// A TrunkField streaming around a centre that wanders over a planted forest for 20,000 updates,
// with trunks felled along the way: at the end exactly the chunks in reach have a body, every
// physics-server object the field made is alive, and none is left once the scene is freed.
#include "host_env.hpp"
#include "soak.hpp"
#include "vegetation/trunk_field.h"

#include <godot_cpp/classes/physics_server3d.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace godot;

namespace {

// A 40 x 40 grid of trees 10 m apart over [-200, 200)^2, jittered by up to 2 m.
PackedFloat32Array forest(soak::Random &p_rng) {
	PackedFloat32Array pts;
	for (int j = 0; j < 40; j++) {
		for (int i = 0; i < 40; i++) {
			pts.push_back((float)i * 10.0f - 195.0f + 2.0f * p_rng.signed_unit());
			pts.push_back((float)j * 10.0f - 195.0f + 2.0f * p_rng.signed_unit());
			pts.push_back(p_rng.unit() * 6.2831855f);
			pts.push_back(0.8f + 0.5f * p_rng.unit());
		}
	}
	return pts;
}

// The streaming rule: a chunk is in reach when the centre's distance to its square is below the
// radius.
bool in_reach(const TrunkChunk &p_chunk, const Vector3 &p_center, float p_radius) {
	const float dx = std::max(std::abs(p_center.x - p_chunk.center_x) - p_chunk.half_size, 0.0f);
	const float dz = std::max(std::abs(p_center.z - p_chunk.center_z) - p_chunk.half_size, 0.0f);
	return p_radius * p_radius > dx * dx + dz * dz;
}

} // namespace

TEST(Soak, TrunkFieldStreamsAroundAMovingCentreWithoutLeaks) {
	PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
	const int live_before = ps->_host_live_rid_count();
	soak::Random rng(4242);
	const int updates = soak::ticks();
	{
		testenv::Scene scene;
		const int live_scene = ps->_host_live_rid_count();
		TrunkField *field = memnew(TrunkField);
		scene.root()->add_child(field);
		// Two calls on two chunk grids: shapes of 2 kinds, chunks of 32 m and 50 m.
		ASSERT_EQ(field->add(forest(rng), Vector3(0.8f, 10, 0.8f), Transform3D(Basis(), Vector3(0, 5, 0)), 32.0f), 1600);
		ASSERT_EQ(field->add(forest(rng), Vector3(0.5f, 6, 0.5f), Transform3D(Basis(), Vector3(0, 3, 0)), 50.0f), 1600);

		// The centre wanders (a random walk with a pull back towards the forest) and the reach
		// changes now and then; every 100 updates a few trunks are felled.
		Vector3 center;
		float radius = 60.0f;
		int felled = 0;
		int most_bodies = 0;
		for (int u = 0; u < updates; u++) {
			center.x += 4.0f * rng.signed_unit() - 0.002f * center.x;
			center.z += 4.0f * rng.signed_unit() - 0.002f * center.z;
			if (u % 500 == 0) {
				radius = 20.0f + 100.0f * rng.unit();
			}
			const int32_t bodies = field->update(center, radius);
			ASSERT_EQ(bodies, field->get_body_count()) << "update " << u;
			most_bodies = std::max(most_bodies, (int)bodies);
			if (u % 100 == 0) {
				felled += field->remove_near(center.x, center.z, 3.0f);
			}
		}

		// Exactly the chunks in reach of the last update have a body.
		int expected = 0;
		for (const TrunkChunk &chunk : field->get_chunks()) {
			const bool want = in_reach(chunk, center, radius);
			EXPECT_EQ(chunk.body.is_valid(), want) << "chunk at " << chunk.center_x << ", " << chunk.center_z;
			if (want) {
				expected++;
				EXPECT_TRUE(ps->_host_is_alive(chunk.body));
			}
		}
		EXPECT_EQ(field->get_body_count(), expected);
		EXPECT_EQ(field->get_tree_count(), 3200);
		// Alive: what the scene had, the two shapes and the streamed bodies; nothing else.
		EXPECT_EQ(ps->_host_live_rid_count(), live_scene + 2 + expected);
		std::printf("trunk soak: %d updates, %zu chunks, %d bodies at the end (most %d), %d trunks felled\n", updates, field->get_chunks().size(), expected, most_bodies, felled);
	}
	EXPECT_EQ(ps->_host_live_rid_count(), live_before);
}
