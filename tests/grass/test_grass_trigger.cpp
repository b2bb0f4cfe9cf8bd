// When the carpet is rebuilt by itself: the per-frame camera check, the 3 m trigger, the setters
// and setup that mark it for rebuilding, the editor and a missing camera. Rebuilds are counted
// by the MultiMesh's whole-buffer uploads.
#include "host_env.hpp"

#include <godot_cpp/classes/camera3d.hpp>
#include <godot_cpp/classes/engine.hpp>
#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/memory.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "vegetation/grass_field.h"
#include "vegetation/veg_scatter.h"

using namespace godot;

namespace {

// A field (small, so rebuilds are quick) and a camera in a scene.
struct World {
	testenv::Scene scene;
	GrassField *field = memnew(GrassField);
	Camera3D *camera = memnew(Camera3D);

	explicit World(bool p_with_camera = true) {
		field->set_radius(12.0f);
		field->setup(Ref<Mesh>(), Ref<VegScatter>());
		scene.root()->add_child(field);
		if (p_with_camera) {
			scene.root()->add_child(camera);
		} else {
			memdelete(camera);
			camera = nullptr;
		}
	}

	uint64_t uploads() const { return field->get_multimesh()->_host_buffer_uploads(); }

	// Moves the camera and runs one frame; returns how many rebuilds it made.
	uint64_t frame_at(const Vector3 &p_position) {
		camera->set_global_position(p_position);
		return frame();
	}
	uint64_t frame() {
		const uint64_t before = uploads();
		scene.process_frames(1);
		return uploads() - before;
	}
};

struct EditorHint {
	explicit EditorHint(bool p_on) { Engine::get_singleton()->_host_set_editor_hint(p_on); }
	~EditorHint() { Engine::get_singleton()->_host_set_editor_hint(false); }
};

} // namespace

TEST(GrassTrigger, ReadyTurnsProcessingOn) {
	World w;
	EXPECT_TRUE(w.field->is_processing());
}

TEST(GrassTrigger, FirstFrameBuildsAroundTheCameraGroundPoint) {
	World w;
	EXPECT_FALSE(w.field->is_built());
	EXPECT_EQ(w.frame_at(Vector3(10.5f, 40.0f, -7.25f)), 1u);
	EXPECT_TRUE(w.field->is_built());
	EXPECT_EQ(w.field->get_last_center(), Vector3(10.5f, 0.0f, -7.25f));
	EXPECT_GT(w.field->get_multimesh()->get_visible_instance_count(), 0);
	// Standing still rebuilds nothing.
	EXPECT_EQ(w.frame(), 0u);
	EXPECT_EQ(w.frame(), 0u);
}

TEST(GrassTrigger, OnlyMovesOfStrictlyMoreThanThreeMetresRebuild) {
	const float just_over = std::nextafter(3.0f, 4.0f);
	struct Row {
		const char *name;
		Vector3 move; // from the last build's centre
		uint64_t rebuilds;
	};
	const Row rows[] = {
		{ "3.0 along x", Vector3(3.0f, 0.0f, 0.0f), 0 },
		{ "-3.0 along z", Vector3(0.0f, 0.0f, -3.0f), 0 },
		{ "just over 3 along x", Vector3(just_over, 0.0f, 0.0f), 1 },
		{ "just over 3 along -z", Vector3(0.0f, 0.0f, -just_over), 1 },
		{ "2.9 diagonal", Vector3(2.05f, 0.0f, 2.05f), 0 },
		{ "3.2 diagonal", Vector3(2.3f, 0.0f, 2.3f), 1 },
		{ "up 100", Vector3(0.0f, 100.0f, 0.0f), 0 },
		{ "down 30", Vector3(0.0f, -30.0f, 0.0f), 0 },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		World w;
		const Vector3 start(0.5f, 10.0f, -0.5f); // start + move is exact for every row
		ASSERT_EQ(w.frame_at(start), 1u);
		EXPECT_EQ(w.frame_at(start + r.move), r.rebuilds);
		if (r.rebuilds) {
			const Vector3 moved = start + r.move;
			EXPECT_EQ(w.field->get_last_center(), Vector3(moved.x, 0.0f, moved.z));
		} else {
			EXPECT_EQ(w.field->get_last_center(), Vector3(start.x, 0.0f, start.z));
		}
	}
}

TEST(GrassTrigger, DistanceIsMeasuredFromTheLastBuildNotTheLastFrame) {
	World w;
	ASSERT_EQ(w.frame_at(Vector3(0, 5, 0)), 1u);
	// Three steps of 1.5 m: the third is 4.5 m from the centre.
	EXPECT_EQ(w.frame_at(Vector3(1.5f, 5, 0)), 0u);
	EXPECT_EQ(w.frame_at(Vector3(3.0f, 5, 0)), 0u);
	EXPECT_EQ(w.frame_at(Vector3(4.5f, 5, 0)), 1u);
	EXPECT_EQ(w.field->get_last_center(), Vector3(4.5f, 0, 0));
}

TEST(GrassTrigger, VerticalCameraMovesNeverRebuild) {
	World w;
	ASSERT_EQ(w.frame_at(Vector3(1, 2, 3)), 1u);
	for (float y : { 0.0f, -50.0f, 500.0f, 1.0e6f }) {
		EXPECT_EQ(w.frame_at(Vector3(1, y, 3)), 0u) << y;
	}
}

TEST(GrassTrigger, AScriptCentreWithHeightCountsInTheDistance) {
	World w;
	w.camera->set_global_position(Vector3(0, 10, 0));
	w.field->call("rebuild", Vector3(0, 5, 0));
	EXPECT_TRUE(w.field->is_built());
	// The camera's ground point is 5 m from (0, 5, 0): rebuild around the camera.
	EXPECT_EQ(w.frame(), 1u);
	EXPECT_EQ(w.field->get_last_center(), Vector3(0, 0, 0));
	EXPECT_EQ(w.frame(), 0u);

	// Exactly 3 m of height is not more than 3 m.
	w.field->rebuild(Vector3(0, 3, 0));
	EXPECT_EQ(w.frame(), 0u);
	w.field->rebuild(Vector3(0, -std::nextafter(3.0f, 4.0f), 0));
	EXPECT_EQ(w.frame(), 1u);
}

TEST(GrassTrigger, EverySetterAndSetupMarkForRebuildEvenWithTheSameValue) {
	struct Row {
		const char *name;
		std::function<void(GrassField *)> change;
	};
	const Row rows[] = {
		{ "radius", [](GrassField *f) { f->set("radius", 12.0); } },
		{ "cell", [](GrassField *f) { f->set("cell", 1.4); } },
		{ "density", [](GrassField *f) { f->set("density", 0.75); } },
		{ "patch_scale", [](GrassField *f) { f->set("patch_scale", 22.0); } },
		{ "seed", [](GrassField *f) { f->set("seed", 7); } },
		{ "biome", [](GrassField *f) { f->set("biome", -1); } },
		{ "set_scale_range", [](GrassField *f) { f->call("set_scale_range", 0.6, 1.25); } },
		{ "set_radius direct", [](GrassField *f) { f->set_radius(f->get_radius()); } },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		World w;
		ASSERT_EQ(w.frame_at(Vector3(1, 1, 1)), 1u);
		ASSERT_EQ(w.frame(), 0u);
		r.change(w.field);
		EXPECT_FALSE(w.field->is_built());
		EXPECT_EQ(w.frame(), 1u);
		EXPECT_TRUE(w.field->is_built());
		EXPECT_EQ(w.frame(), 0u);
	}

	// setup attaches a new MultiMesh, which the next frame fills.
	World w;
	ASSERT_EQ(w.frame_at(Vector3(1, 1, 1)), 1u);
	w.field->call("setup", Ref<Mesh>(), Ref<VegScatter>());
	EXPECT_FALSE(w.field->is_built());
	EXPECT_EQ(w.uploads(), 0u);
	EXPECT_EQ(w.frame(), 1u);
	EXPECT_TRUE(w.field->is_built());
	EXPECT_GT(w.field->get_multimesh()->get_visible_instance_count(), 0);
}

TEST(GrassTrigger, ScatterChangesWaitForTheNextRebuild) {
	World w;
	Ref<VegScatter> scatter;
	scatter.instantiate();
	w.field->setup(Ref<Mesh>(), scatter);
	ASSERT_EQ(w.frame_at(Vector3(0, 1, 0)), 1u);
	const int32_t before = w.field->get_multimesh()->get_visible_instance_count();
	scatter->add_exclusion_circle(0, 0, 100);
	EXPECT_TRUE(w.field->is_built());
	EXPECT_EQ(w.frame(), 0u);
	EXPECT_EQ(w.field->get_multimesh()->get_visible_instance_count(), before);
	EXPECT_EQ(w.frame_at(Vector3(4, 1, 0)), 1u);
	EXPECT_EQ(w.field->get_multimesh()->get_visible_instance_count(), 0);
}

TEST(GrassTrigger, NothingHappensInTheEditor) {
	EditorHint editor(true);
	World w;
	EXPECT_EQ(w.frame_at(Vector3(0, 1, 0)), 0u);
	w.field->set_density(1.0f);
	EXPECT_EQ(w.frame_at(Vector3(50, 1, 0)), 0u);
	EXPECT_FALSE(w.field->is_built());
}

TEST(GrassTrigger, NothingHappensWithoutACamera) {
	World w(false);
	w.scene.process_frames(3);
	EXPECT_EQ(w.uploads(), 0u);
	EXPECT_FALSE(w.field->is_built());

	// A camera that arrives later is picked up; when it leaves, the carpet stays.
	Camera3D *camera = memnew(Camera3D);
	w.scene.root()->add_child(camera);
	camera->set_global_position(Vector3(2, 3, 4));
	w.scene.process_frames(1);
	EXPECT_EQ(w.uploads(), 1u);
	const int32_t shown = w.field->get_multimesh()->get_visible_instance_count();
	w.scene.root()->remove_child(camera);
	memdelete(camera);
	w.field->set_seed(9);
	w.scene.process_frames(2);
	EXPECT_EQ(w.uploads(), 1u);
	EXPECT_EQ(w.field->get_multimesh()->get_visible_instance_count(), shown);
}

TEST(GrassTrigger, OutsideATreeOrBeforeSetupNothingBreaks) {
	// No viewport: _process returns.
	GrassField *loose = memnew(GrassField);
	loose->setup(Ref<Mesh>(), Ref<VegScatter>());
	loose->_process(1.0 / 60.0);
	EXPECT_FALSE(loose->is_built());
	EXPECT_EQ(loose->get_multimesh()->_host_buffer_uploads(), 0u);
	memdelete(loose);

	// No MultiMesh yet: every frame tries again until setup.
	testenv::Scene scene;
	GrassField *field = memnew(GrassField);
	field->set_radius(10.0f);
	scene.root()->add_child(field);
	Camera3D *camera = memnew(Camera3D);
	scene.root()->add_child(camera);
	scene.process_frames(3);
	EXPECT_FALSE(field->is_built());
	field->setup(Ref<Mesh>(), Ref<VegScatter>());
	scene.process_frames(1);
	EXPECT_TRUE(field->is_built());
	EXPECT_EQ(field->get_multimesh()->_host_buffer_uploads(), 1u);
}
