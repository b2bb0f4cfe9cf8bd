// Ray queries of the host world: shapes, nearest hit, layers and masks, exclusion, server bodies,
// disabled shapes, the result dictionary, and the test stub.
#include "world_helpers.hpp"

#include <godot_cpp/core/object.hpp>
#include <gtest/gtest.h>

using namespace godot;

namespace {

// Compares each component within a tolerance, because exact Vector3 equality would fail on float
// rounding.
void expect_vec_near(const Vector3 &p_actual, const Vector3 &p_expected, float p_tolerance = 1e-5f) {
	EXPECT_NEAR(p_actual.x, p_expected.x, p_tolerance);
	EXPECT_NEAR(p_actual.y, p_expected.y, p_tolerance);
	EXPECT_NEAR(p_actual.z, p_expected.z, p_tolerance);
}

} // namespace

// The 2 m box centred at the origin has its top face at y = 1, so the downward ray hits there with
// an upward normal.
TEST(HostRays, AHitAnswersTheEngineKeysAndAMissAnEmptyDictionary) {
	testenv::Scene scene;
	StaticBody3D *box = hw::static_box(scene, Vector3(0, 0, 0), Vector3(2, 2, 2));

	Dictionary hit = hw::ray(scene, Vector3(0.25f, 5, 0), Vector3(0.25f, -5, 0));
	for (const char *key : { "position", "normal", "collider", "collider_id", "rid", "shape" }) {
		EXPECT_TRUE(hit.has(key)) << key;
	}
	expect_vec_near(hit["position"], Vector3(0.25f, 1, 0));
	expect_vec_near(hit["normal"], Vector3(0, 1, 0));
	EXPECT_EQ((Object *)hit["collider"], box);
	EXPECT_EQ((uint64_t)hit["collider_id"], box->get_instance_id());
	EXPECT_EQ((RID)hit["rid"], box->get_rid());
	// The body has one shape, so its index is 0.
	EXPECT_EQ((int)hit["shape"], 0);

	// The ray at x = 3 passes beside the box, whose half extent is 1. A miss gives an empty
	// dictionary with none of the keys.
	Dictionary miss = hw::ray(scene, Vector3(3, 5, 0), Vector3(3, -5, 0));
	EXPECT_TRUE(miss.is_empty());
}

// Each case builds a body at the origin, so only the shape transform places the shape. A default
// world boundary is the plane y = 0 facing up.
TEST(HostRays, ShapesAreHitWhereTheirBodyAndShapeTransformsPutThem) {
	struct Case {
		const char *name;
		int kind; // 0 box, 1 sphere, 2 plane
		Transform3D shape_transform;
		Vector3 from, to, position, normal;
	};
	// Rotating the box 45° about y puts a vertical edge on the -x axis at distance √2 ≈ 1.4142.
	// The normal reported there is the face normal (-0.7071, 0, 0.7071).
	const Basis yaw45(Vector3(0, 1, 0), (float)Math::PI / 4);
	// In the off-centre sphere case, a unit sphere met at y = 0.6 gives x = -√(1 - 0.36) = -0.8,
	// and the normal equals the hit point. In the slanted plane case, the ray from (0,2) to (4,-2)
	// crosses y = 0 halfway along, at x = 2.
	const Case cases[] = {
		{ "box from above", 0, Transform3D(), Vector3(0, 3, 0), Vector3(0, -3, 0), Vector3(0, 1, 0), Vector3(0, 1, 0) },
		{ "box from -x", 0, Transform3D(), Vector3(-3, 0.5f, 0), Vector3(3, 0.5f, 0), Vector3(-1, 0.5f, 0), Vector3(-1, 0, 0) },
		{ "box from +z", 0, Transform3D(), Vector3(0, 0, 4), Vector3(0, 0, -4), Vector3(0, 0, 1), Vector3(0, 0, 1) },
		{ "box shifted by its shape transform", 0, Transform3D(Basis(), Vector3(0, 0, 5)), Vector3(0, 3, 5), Vector3(0, -3, 5), Vector3(0, 1, 5), Vector3(0, 1, 0) },
		{ "box turned 45 degrees hit on its edge line", 0, Transform3D(yaw45, Vector3()), Vector3(-3, 0, 0), Vector3(3, 0, 0), Vector3(-1.4142135f, 0, 0), Vector3(-0.7071068f, 0, 0.7071068f) },
		{ "box scaled twice along y", 0, Transform3D(Basis::from_scale(Vector3(1, 2, 1)), Vector3()), Vector3(0, 5, 0), Vector3(0, -5, 0), Vector3(0, 2, 0), Vector3(0, 1, 0) },
		{ "sphere from -x", 1, Transform3D(), Vector3(-3, 0, 0), Vector3(3, 0, 0), Vector3(-1, 0, 0), Vector3(-1, 0, 0) },
		{ "sphere off centre", 1, Transform3D(), Vector3(-3, 0.6f, 0), Vector3(3, 0.6f, 0), Vector3(-0.8f, 0.6f, 0), Vector3(-0.8f, 0.6f, 0) },
		{ "plane from above at a slant", 2, Transform3D(), Vector3(0, 2, 0), Vector3(4, -2, 0), Vector3(2, 0, 0), Vector3(0, 1, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		testenv::Scene scene;
		StaticBody3D *body = memnew(StaticBody3D);
		Ref<Shape3D> shape;
		if (c.kind == 0) {
			shape = hw::box(Vector3(2, 2, 2));
		} else if (c.kind == 1) {
			shape = hw::sphere(1.0f);
		} else {
			Ref<WorldBoundaryShape3D> plane;
			plane.instantiate();
			shape = plane;
		}
		hw::add_shape(body, shape, c.shape_transform);
		scene.root()->add_child(body);
		Dictionary hit = hw::ray(scene, c.from, c.to);
		ASSERT_FALSE(hit.is_empty());
		expect_vec_near(hit["position"], c.position);
		expect_vec_near(hit["normal"], c.normal);
	}
}

// The low box spans y from -1 to 1 and the high one from 3 to 5. Starting at y = 2 between them
// shows the nearest hit is chosen along the ray's direction, not by list order.
TEST(HostRays, TheNearestHitComesFirstInEitherDirection) {
	testenv::Scene scene;
	StaticBody3D *low = hw::static_box(scene, Vector3(0, 0, 0), Vector3(2, 2, 2));
	StaticBody3D *high = hw::static_box(scene, Vector3(0, 4, 0), Vector3(2, 2, 2));
	struct Case {
		Vector3 from, to;
		StaticBody3D *expected;
		float y;
	};
	const Case cases[] = {
		{ Vector3(0, 10, 0), Vector3(0, -10, 0), high, 5.0f },
		{ Vector3(0, -10, 0), Vector3(0, 10, 0), low, -1.0f },
		{ Vector3(0, 2, 0), Vector3(0, -10, 0), low, 1.0f },
		{ Vector3(0, 2, 0), Vector3(0, 10, 0), high, 3.0f },
	};
	for (const Case &c : cases) {
		Dictionary hit = hw::ray(scene, c.from, c.to);
		ASSERT_FALSE(hit.is_empty());
		EXPECT_EQ((Object *)hit["collider"], c.expected);
		EXPECT_NEAR(((Vector3)hit["position"]).y, c.y, 1e-5);
	}
}

// A hit needs layer & mask to be nonzero. For example, 5 & 4 = 4 hits and 2 & 1 = 0 misses, and
// layer 0 is never hit even with every mask bit set.
TEST(HostRays, TheQueryMaskIsTestedAgainstTheBodyLayer) {
	struct Case {
		uint32_t layer, mask;
		bool hit;
	};
	const Case cases[] = {
		{ 1, 1, true },
		{ 2, 1, false },
		{ 2, 2, true },
		{ 2, 3, true },
		{ 5, 4, true },
		{ 1, 0, false },
		{ 0, 0xFFFFFFFFu, false },
	};
	for (const Case &c : cases) {
		testenv::Scene scene;
		hw::static_box(scene, Vector3(), Vector3(2, 2, 2), c.layer);
		Dictionary hit = hw::ray(scene, Vector3(0, 5, 0), Vector3(0, -5, 0), c.mask);
		EXPECT_EQ(!hit.is_empty(), c.hit) << "layer " << c.layer << " mask " << c.mask;
	}
}

// Exclusion is by body RID. The ray passes through the high box to the low one, and excluding both
// leaves nothing to hit.
TEST(HostRays, ExcludedBodiesAreSeenThrough) {
	testenv::Scene scene;
	StaticBody3D *low = hw::static_box(scene, Vector3(0, 0, 0), Vector3(2, 2, 2));
	StaticBody3D *high = hw::static_box(scene, Vector3(0, 4, 0), Vector3(2, 2, 2));
	TypedArray<RID> exclude;
	exclude.push_back(high->get_rid());
	Dictionary hit = hw::ray(scene, Vector3(0, 10, 0), Vector3(0, -10, 0), 0xFFFFFFFFu, exclude);
	EXPECT_EQ((Object *)hit["collider"], low);
	exclude.push_back(low->get_rid());
	EXPECT_TRUE(hw::ray(scene, Vector3(0, 10, 0), Vector3(0, -10, 0), 0xFFFFFFFFu, exclude).is_empty());
}

// The ray starts at the high box's centre. Its exit face at y = 3 is not reported, so the first
// hit is the low box's top.
TEST(HostRays, ARayStartingInsideAShapeDoesNotSeeIt) {
	testenv::Scene scene;
	StaticBody3D *low = hw::static_box(scene, Vector3(0, 0, 0), Vector3(2, 2, 2));
	hw::static_box(scene, Vector3(0, 4, 0), Vector3(2, 2, 2));
	Dictionary hit = hw::ray(scene, Vector3(0, 4, 0), Vector3(0, -10, 0));
	EXPECT_EQ((Object *)hit["collider"], low);
	expect_vec_near(hit["position"], Vector3(0, 1, 0));

	Ref<PhysicsRayQueryParameters3D> q = PhysicsRayQueryParameters3D::create(Vector3(0, 4, 0), Vector3(0, -10, 0));
	// With hit_from_inside set, the start point itself is reported, with a zero normal.
	q->set_hit_from_inside(true);
	Dictionary inside = scene.root()->get_world_3d()->get_direct_space_state()->intersect_ray(q);
	expect_vec_near(inside["position"], Vector3(0, 4, 0));
	expect_vec_near(inside["normal"], Vector3());
}

// Shape indices follow the order the shapes were added. A disabled shape is skipped by rays, and
// enabling it again makes it hittable.
TEST(HostRays, DisabledCollisionShapesAreIgnoredAndShapeIndicesCount) {
	testenv::Scene scene;
	StaticBody3D *body = memnew(StaticBody3D);
	CollisionShape3D *first = hw::add_shape(body, hw::box(Vector3(2, 2, 2)), Transform3D(Basis(), Vector3(-5, 0, 0)));
	CollisionShape3D *second = hw::add_shape(body, hw::box(Vector3(2, 2, 2)), Transform3D(Basis(), Vector3(0, 0, 0)));
	scene.root()->add_child(body);
	EXPECT_EQ((int)hw::ray(scene, Vector3(0, 5, 0), Vector3(0, -5, 0))["shape"], 1);
	EXPECT_EQ((int)hw::ray(scene, Vector3(-5, 5, 0), Vector3(-5, -5, 0))["shape"], 0);
	second->set_disabled(true);
	EXPECT_TRUE(hw::ray(scene, Vector3(0, 5, 0), Vector3(0, -5, 0)).is_empty());
	first->set_disabled(true);
	EXPECT_TRUE(hw::ray(scene, Vector3(-5, 5, 0), Vector3(-5, -5, 0)).is_empty());
	second->set_disabled(false);
	EXPECT_FALSE(hw::ray(scene, Vector3(0, 5, 0), Vector3(0, -5, 0)).is_empty());
}

// The body's world transform includes its parent's. Leaving the tree takes the body out of every
// space, and re-adding it puts it back in the root world's space.
TEST(HostRays, BodiesFollowTheirNodeAndLeaveTheWorldWithIt) {
	testenv::Scene scene;
	Node3D *holder = memnew(Node3D);
	StaticBody3D *box = memnew(StaticBody3D);
	hw::add_shape(box, hw::box(Vector3(2, 2, 2)));
	holder->add_child(box);
	scene.root()->add_child(holder);
	EXPECT_FALSE(hw::ray(scene, Vector3(0, 5, 0), Vector3(0, -5, 0)).is_empty());

	holder->set_position(Vector3(10, 0, 0)); // moving the parent moves the body
	EXPECT_TRUE(hw::ray(scene, Vector3(0, 5, 0), Vector3(0, -5, 0)).is_empty());
	EXPECT_FALSE(hw::ray(scene, Vector3(10, 5, 0), Vector3(10, -5, 0)).is_empty());

	scene.root()->remove_child(holder);
	EXPECT_FALSE(PhysicsServer3D::get_singleton()->body_get_space(box->get_rid()).is_valid());
	EXPECT_TRUE(hw::ray(scene, Vector3(10, 5, 0), Vector3(10, -5, 0)).is_empty());
	scene.root()->add_child(holder);
	EXPECT_EQ(PhysicsServer3D::get_singleton()->body_get_space(box->get_rid()), scene.root()->get_world_3d()->get_space());
	EXPECT_FALSE(hw::ray(scene, Vector3(10, 5, 0), Vector3(10, -5, 0)).is_empty());
}

TEST(HostRays, AServerBodyIsHitUntilItsShapeIsDisabledOrItIsFreed) {
	PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
	// The scene itself holds live RIDs, so counts are compared against live_scene inside the block
	// and against live_before after the scene is gone.
	const int live_before = ps->_host_live_rid_count();
	{
		testenv::Scene scene;
		const int live_scene = ps->_host_live_rid_count();
		RID shape = ps->box_shape_create();
		ps->shape_set_data(shape, Vector3(0.5f, 2.0f, 0.5f));
		RID body = ps->body_create();
		ps->body_set_mode(body, PhysicsServer3D::BODY_MODE_STATIC);
		ps->body_set_collision_layer(body, 1);
		ps->body_set_collision_mask(body, 0);
		// The body keeps the identity transform: shape transforms are world transforms.
		ps->body_add_shape(body, shape, Transform3D(Basis(), Vector3(8, 2, 0)));
		ps->body_add_shape(body, shape, Transform3D(Basis(), Vector3(-8, 2, 0)));
		ps->body_set_space(body, scene.root()->get_world_3d()->get_space());

		// Shape 1 sits at (-8,2,0) with half height 2, so its top is at y = 4. Mask 1 matches the
		// body's layer 1.
		Dictionary hit = hw::ray(scene, Vector3(-8, 10, 0), Vector3(-8, -10, 0), 1);
		ASSERT_FALSE(hit.is_empty());
		expect_vec_near(hit["position"], Vector3(-8, 4, 0));
		EXPECT_EQ((RID)hit["rid"], body);
		EXPECT_EQ((int)hit["shape"], 1);
		// A server body has no node, so collider is NIL and collider_id is 0, while rid and shape
		// are still filled in.
		EXPECT_EQ(hit["collider"].get_type(), Variant::NIL);
		EXPECT_EQ((int64_t)hit["collider_id"], 0);

		ps->body_set_shape_disabled(body, 1, true);
		EXPECT_TRUE(hw::ray(scene, Vector3(-8, 10, 0), Vector3(-8, -10, 0), 1).is_empty());
		EXPECT_FALSE(hw::ray(scene, Vector3(8, 10, 0), Vector3(8, -10, 0), 1).is_empty());
		ps->body_set_shape_disabled(body, 1, false);
		EXPECT_FALSE(hw::ray(scene, Vector3(-8, 10, 0), Vector3(-8, -10, 0), 1).is_empty());

		// Freeing the body removes both of its shapes from queries. The shape RID is separate and
		// still needs its own free to return the count to live_scene.
		ps->free_rid(body);
		EXPECT_TRUE(hw::ray(scene, Vector3(-8, 10, 0), Vector3(-8, -10, 0), 1).is_empty());
		EXPECT_TRUE(hw::ray(scene, Vector3(8, 10, 0), Vector3(8, -10, 0), 1).is_empty());
		ps->free_rid(shape);
		EXPECT_EQ(ps->_host_live_rid_count(), live_scene);
	}
	EXPECT_EQ(ps->_host_live_rid_count(), live_before);
}

TEST(HostRays, RigidBodiesAreHitThroughTheirCollisionShapes) {
	testenv::Scene scene;
	RigidBody3D *body = hw::rigid_box(scene, Vector3(0, 3, 0), Vector3(2, 2, 2), 10.0f);
	// Frozen so it stays at y = 3 while queried; its 2 m box therefore has its top at y = 4.
	body->set_freeze_enabled(true);
	Dictionary hit = hw::ray(scene, Vector3(0, 10, 0), Vector3(0, -10, 0));
	EXPECT_EQ((Object *)hit["collider"], body);
	expect_vec_near(hit["position"], Vector3(0, 4, 0));
}

TEST(HostRays, TheTestStubAnswersBeforeTheWorld) {
	testenv::Scene scene;
	hw::static_box(scene, Vector3(), Vector3(2, 2, 2));
	Dictionary canned;
	canned["position"] = Vector3(7, 7, 7);
	// The stub is static state on the class. It replaces the world for every ray until it is
	// cleared.
	PhysicsDirectSpaceState3D::_host_set_ray_stub([canned](const PhysicsRayQueryParameters3D &) { return canned; });
	const uint64_t count = PhysicsDirectSpaceState3D::_host_ray_count();
	Dictionary hit = hw::ray(scene, Vector3(0, 5, 0), Vector3(0, -5, 0));
	// Cleared straight after the one query, so the stub cannot leak into the later ray or into
	// other tests.
	PhysicsDirectSpaceState3D::_host_clear_ray_stub();
	EXPECT_EQ((Vector3)hit["position"], Vector3(7, 7, 7));
	// A stubbed query still increments the ray counter.
	EXPECT_EQ(PhysicsDirectSpaceState3D::_host_ray_count(), count + 1);
	expect_vec_near(hw::ray(scene, Vector3(0, 5, 0), Vector3(0, -5, 0))["position"], Vector3(0, 1, 0));
}

TEST(HostRays, FreeingBodyNodesLeavesNoLiveRid) {
	PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
	testenv::Scene scene;
	const int before = ps->_host_live_rid_count();
	StaticBody3D *s = hw::static_box(scene, Vector3(), Vector3(1, 1, 1));
	RigidBody3D *r = hw::rigid_box(scene, Vector3(0, 3, 0), Vector3(1, 1, 1), 1.0f);
	const RID srid = s->get_rid();
	const RID rrid = r->get_rid();
	// Each body node holds one body RID, and each of its box shapes holds one shape RID.
	EXPECT_EQ(ps->_host_live_rid_count(), before + 4); // two bodies, two box shapes
	memdelete(s);
	// queue_free is deferred. One physics frame is enough for it to run here, while memdelete
	// frees at once.
	r->queue_free();
	scene.physics_frames(1);
	EXPECT_FALSE(ps->_host_is_alive(srid));
	EXPECT_FALSE(ps->_host_is_alive(rrid));
	EXPECT_EQ(ps->_host_live_rid_count(), before);
}
