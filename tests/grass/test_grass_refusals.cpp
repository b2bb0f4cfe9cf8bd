// Calls the field refuses change nothing: a MultiMesh past the capacity cap, whoever made it,
// gets no buffer of its size, and a non-finite scale range is not taken.
#include "host_env.hpp"

#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/memory.hpp>
#include <host/error_channel.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "vegetation/grass_field.h"
#include "vegetation/veg_scatter.h"

using namespace godot;

namespace {

struct FieldHolder {
	GrassField *field = memnew(GrassField);
	~FieldHolder() { memdelete(field); }
	GrassField *operator->() const { return field; }
};

bool same_bits(const PackedFloat32Array &p_a, const PackedFloat32Array &p_b) {
	return p_a.size() == p_b.size() && std::memcmp(p_a.ptr(), p_b.ptr(), (size_t)p_a.size() * sizeof(float)) == 0;
}

} // namespace

TEST(GrassRefusals, ScriptMultiMeshPastTheCapGetsNoBuffer) {
	// One instance past the cap, in the smallest format, so the test's own MultiMesh stays small.
	Ref<MultiMesh> mm;
	mm.instantiate();
	mm->set_instance_count(GrassField::MAX_CAPACITY + 1);
	FieldHolder field;
	field->set_multimesh(mm);
	host::ErrorCapture capture;
	field->rebuild(Vector3());
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_TRUE(capture.contains("more than 4194304 instances"));
	EXPECT_EQ(field->get_instance_buffer().size(), 0);
	EXPECT_EQ(mm->get_visible_instance_count(), 0);
	// Like the other refused rebuilds it counts as done, so it is not retried every frame.
	EXPECT_TRUE(field->is_built());

	// A script MultiMesh within the cap is filled as setup's own would be.
	Ref<MultiMesh> small;
	small.instantiate();
	small->set_transform_format(MultiMesh::TRANSFORM_3D);
	small->set_use_custom_data(true);
	small->set_instance_count(100);
	field->set_multimesh(small);
	field->rebuild(Vector3());
	EXPECT_EQ(field->get_instance_buffer().size(), 100 * GrassField::INSTANCE_FLOATS);
	EXPECT_EQ(small->get_visible_instance_count(), 100);
}

TEST(GrassRefusals, NonFiniteScaleRangeIsRefusedAndChangesNothing) {
	struct Row {
		float min, max;
	};
	const Row rows[] = { { NAN, 1.0f }, { 0.5f, NAN }, { -INFINITY, 1.0f }, { 0.5f, INFINITY } };
	for (const Row &r : rows) {
		SCOPED_TRACE(testing::Message() << r.min << " " << r.max);
		FieldHolder field;
		field->set_radius(6.0f);
		field->setup(Ref<Mesh>(), Ref<VegScatter>());
		field->rebuild(Vector3());
		const PackedFloat32Array before = field->get_instance_buffer();
		host::ErrorCapture capture;
		field->set_scale_range(r.min, r.max);
		EXPECT_EQ(capture.count(), 1u);
		EXPECT_TRUE(capture.contains("scale range"));
		EXPECT_TRUE(field->is_built()); // not even marked for a rebuild
		field->rebuild(Vector3());
		EXPECT_TRUE(same_bits(field->get_instance_buffer(), before));
	}
	// A reversed but finite range is taken as it comes.
	FieldHolder field;
	host::ErrorCapture capture;
	field->set_scale_range(2.0f, -1.0f);
	EXPECT_EQ(capture.count(), 0u);
}
