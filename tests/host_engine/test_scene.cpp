// Scene tree behaviour the library relies on: notifications reach extension classes, freeing a
// node in the tree takes it out first, internal children stay out of the regular child list.
#include "host_env.hpp"

#include <godot_cpp/classes/node3d.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/core/object.hpp>
#include <gtest/gtest.h>

#include <vector>

using namespace godot;

namespace {

// Appends each notification number it receives to a vector owned by the caller. With no log set,
// it records nothing.
class NotificationProbe : public Node3D {
	GDCLASS(NotificationProbe, Node3D)

protected:
	static void _bind_methods() {}

public:
	// Not owned by the probe. The vector must outlive every notification, including PREDELETE when
	// the scene frees the probe.
	std::vector<int> *log = nullptr;
	void _notification(int p_what) {
		if (log) {
			log->push_back(p_what);
		}
	}
};

} // namespace

TEST(HostScene, FreeingANodeInTheTreeDeliversExitTreeToTheExtensionThenFreesItsChildren) {
	testenv::Scene scene;
	std::vector<int> log;
	NotificationProbe *probe = memnew(NotificationProbe);
	probe->log = &log;
	Node3D *child = memnew(Node3D);
	probe->add_child(child);
	scene.root()->add_child(probe);
	const uint64_t probe_id = probe->get_instance_id();
	const uint64_t child_id = child->get_instance_id();
	ASSERT_EQ(scene.root()->get_child_count(), 1);
	// Cleared after entering the tree, so only the notifications of the deletion are checked.
	log.clear();

	memdelete(probe);

	EXPECT_EQ(scene.root()->get_child_count(), 0);
	EXPECT_EQ(ObjectDB::get_instance(probe_id), nullptr);
	EXPECT_EQ(ObjectDB::get_instance(child_id), nullptr);
	// The order is PREDELETE first, then exit from the tree, then unparenting. The child is freed
	// along with the probe.
	ASSERT_EQ(log.size(), 3u);
	EXPECT_EQ(log[0], (int)Object::NOTIFICATION_PREDELETE);
	EXPECT_EQ(log[1], 11); // NOTIFICATION_EXIT_TREE
	EXPECT_EQ(log[2], (int)Node::NOTIFICATION_UNPARENTED);
}

TEST(HostScene, NotificationsOfATreeLifeArriveInTheEngineOrder) {
	// Declared outside the scene block so it still exists when the scene's destruction frees the
	// probe.
	std::vector<int> log;
	NotificationProbe *probe = memnew(NotificationProbe);
	probe->log = &log;
	{
		testenv::Scene scene;
		scene.root()->add_child(probe);
		scene.root()->remove_child(probe);
		scene.root()->add_child(probe);
	}
	// The scene freed the probe with its root; READY comes once only.
	const std::vector<int> expected = { Node::NOTIFICATION_PARENTED, Node::NOTIFICATION_ENTER_TREE, Node::NOTIFICATION_POST_ENTER_TREE,
		Node::NOTIFICATION_READY, Node::NOTIFICATION_EXIT_TREE, Node::NOTIFICATION_UNPARENTED, Node::NOTIFICATION_PARENTED,
		Node::NOTIFICATION_ENTER_TREE, Node::NOTIFICATION_POST_ENTER_TREE, Node::NOTIFICATION_EXIT_TREE, Object::NOTIFICATION_PREDELETE,
		Node::NOTIFICATION_UNPARENTED };
	EXPECT_EQ(log, expected);
}

TEST(HostScene, QueueFreeInsideTheTreeWaitsForTheEndOfTheFrame) {
	testenv::Scene scene;
	Node *n = memnew(Node);
	scene.root()->add_child(n);
	const uint64_t id = n->get_instance_id();
	n->queue_free();
	// The node stays alive until the frame ends. A process frame then frees it and removes it from
	// its parent.
	EXPECT_NE(ObjectDB::get_instance(id), nullptr);
	scene.process_frames(1);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(scene.root()->get_child_count(), 0);
}

// Front internal children come first, then regular ones, then back ones. A negative index counts
// from the end.
TEST(HostScene, InternalChildrenAreCountedOnlyWhenAsked) {
	testenv::Scene scene;
	Node *parent = memnew(Node);
	Node *front = memnew(Node);
	Node *regular = memnew(Node);
	Node *back = memnew(Node);
	parent->add_child(back, false, Node::INTERNAL_MODE_BACK);
	parent->add_child(regular);
	parent->add_child(front, false, Node::INTERNAL_MODE_FRONT);
	scene.root()->add_child(parent);

	EXPECT_EQ(parent->get_child_count(), 1);
	EXPECT_EQ(parent->get_child_count(true), 3);
	EXPECT_EQ(parent->get_child(0), regular);
	EXPECT_EQ(parent->get_child(0, true), front);
	EXPECT_EQ(parent->get_child(1, true), regular);
	EXPECT_EQ(parent->get_child(2, true), back);
	EXPECT_EQ(parent->get_child(-1, true), back);
	EXPECT_TRUE(front->is_inside_tree());
	EXPECT_TRUE(back->is_inside_tree());
	// get_child(1) without internal children is out of range. It returns null and reports exactly
	// one error, which the capture counts.
	host::ErrorCapture capture;
	EXPECT_EQ(parent->get_child(1), nullptr);
	EXPECT_EQ(capture.count(), 1u);
}

TEST(HostScene, GlobalTransformFollowsTheParentChain) {
	testenv::Scene scene;
	Node3D *a = memnew(Node3D);
	Node3D *b = memnew(Node3D);
	a->add_child(b);
	scene.root()->add_child(a);
	// A quarter turn about y maps local (0,0,1) to (1,0,0). Adding the parent origin (1,2,3) gives
	// (2,2,3).
	a->set_transform(Transform3D(Basis(Vector3(0, 1, 0), (float)Math::PI / 2), Vector3(1, 2, 3)));
	b->set_position(Vector3(0, 0, 1));
	const Vector3 p = b->get_global_position();
	EXPECT_NEAR(p.x, 2.0f, 1e-6);
	EXPECT_NEAR(p.y, 2.0f, 1e-6);
	EXPECT_NEAR(p.z, 3.0f, 1e-6);
	// The global position is converted back through the parent's transform, so reading it returns
	// (5,5,5).
	b->set_global_position(Vector3(5, 5, 5));
	EXPECT_NEAR(b->get_global_position().x, 5.0f, 1e-5);
	EXPECT_NEAR(b->get_global_position().z, 5.0f, 1e-5);
}
