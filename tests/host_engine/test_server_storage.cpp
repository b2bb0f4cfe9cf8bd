// How the host's servers keep what they are given: MultiMesh buffers are copied in, and a space's
// list of bodies stays in RID order however bodies enter, leave and are freed.
#include "host_env.hpp"

#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <gtest/gtest.h>
#include <host/error_channel.hpp>
#include <host/physics_server_data.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

using namespace godot;

namespace {

Ref<MultiMesh> make_multimesh(int32_t p_count) {
	Ref<MultiMesh> mm;
	mm.instantiate();
	mm->set_transform_format(MultiMesh::TRANSFORM_3D);
	mm->set_use_custom_data(true);
	mm->set_instance_count(p_count);
	return mm;
}

TEST(MultiMeshBuffer, SetBufferCopiesAndKeepsNoReferenceToTheCallersArray) {
	Ref<MultiMesh> mm = make_multimesh(2);
	PackedFloat32Array mine;
	mine.resize(32);
	for (int i = 0; i < 32; i++) {
		mine.set(i, float(i) + 0.5f);
	}
	mm->set_buffer(mine);
	EXPECT_NE(mine._host_storage(), mm->get_buffer()._host_storage());

	// Writing into the array again neither copies it nor reaches the MultiMesh.
	const float *before = mine.ptr();
	float *w = mine.ptrw();
	EXPECT_EQ(w, before);
	w[3] = -1.0f;
	w[31] = std::nanf("");
	const PackedFloat32Array held = mm->get_buffer();
	ASSERT_EQ(held.size(), 32);
	for (int i = 0; i < 32; i++) {
		EXPECT_EQ(testenv::bits(held[i]), testenv::bits(float(i) + 0.5f)) << i;
	}
	EXPECT_EQ(testenv::bits(mm->get_instance_transform(0).origin.x), testenv::bits(3.5f));
	EXPECT_EQ(mm->_host_buffer_uploads(), 1u);
}

TEST(MultiMeshBuffer, BufferReadBackIsASnapshot) {
	Ref<MultiMesh> mm = make_multimesh(1);
	PackedFloat32Array a;
	a.resize(16);
	a.fill(2.0f);
	mm->set_buffer(a);
	const PackedFloat32Array first = mm->get_buffer();
	a.fill(7.0f);
	mm->set_buffer(a);
	EXPECT_EQ(first[0], 2.0f);
	EXPECT_EQ(mm->get_buffer()[15], 7.0f);

	// The same storage handed back is accepted as it is.
	mm->set_buffer(mm->get_buffer());
	EXPECT_EQ(mm->get_buffer(), a);
}

TEST(MultiMeshBuffer, WrongSizeIsRefusedAndKeepsTheData) {
	Ref<MultiMesh> mm = make_multimesh(1);
	PackedFloat32Array a;
	a.resize(16);
	a.fill(1.0f);
	mm->set_buffer(a);
	PackedFloat32Array wrong;
	wrong.resize(15);
	host::ErrorCapture errors;
	mm->set_buffer(wrong);
	EXPECT_EQ(errors.count(), 1u);
	EXPECT_EQ(mm->get_buffer(), a);
	EXPECT_EQ(mm->_host_buffer_uploads(), 1u);
}

// The RIDs a space lists, in the order it lists them.
std::vector<uint64_t> listed(const RID &p_space) {
	std::vector<uint64_t> out;
	const host::SpaceData *s = host::ServerData::get().space(p_space);
	for (const std::pair<uint64_t, host::BodyData *> &e : s->bodies) {
		out.push_back(e.first);
		EXPECT_EQ(host::ServerData::get().body(RID::_host_from_id((int64_t)e.first)), e.second);
	}
	EXPECT_EQ(out.size(), s->bodies.size());
	return out;
}

TEST(SpaceBodyList, StaysInRidOrderThroughEnteringLeavingAndFreeing) {
	PhysicsServer3D *ps = PhysicsServer3D::get_singleton();
	const RID space_a = ps->space_create();
	const RID space_b = ps->space_create();
	std::vector<RID> bodies;
	for (int i = 0; i < 400; i++) {
		bodies.push_back(ps->body_create());
	}
	std::set<uint64_t> in_a, in_b;
	std::vector<bool> freed(bodies.size(), false);
	auto expect_lists = [&](int p_step) {
		const std::vector<uint64_t> a = listed(space_a), b = listed(space_b);
		EXPECT_EQ(a, std::vector<uint64_t>(in_a.begin(), in_a.end())) << "step " << p_step;
		EXPECT_EQ(b, std::vector<uint64_t>(in_b.begin(), in_b.end())) << "step " << p_step;
	};

	// Bodies enter in a scrambled order, then a long run of random moves and frees; the lists
	// are checked against the model often enough to catch a slot gone stale.
	uint64_t state = 12345;
	auto next = [&state](uint64_t p_n) {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		return (state >> 33) % p_n;
	};
	for (size_t i = 0; i < bodies.size(); i++) {
		const size_t k = (i * 151) % bodies.size();
		ps->body_set_space(bodies[k], space_a);
		in_a.insert((uint64_t)bodies[k].get_id());
	}
	expect_lists(-1);
	for (int step = 0; step < 3000; step++) {
		const size_t k = (size_t)next(bodies.size());
		if (freed[k]) {
			continue;
		}
		const uint64_t id = (uint64_t)bodies[k].get_id();
		in_a.erase(id);
		in_b.erase(id);
		switch (next(5)) {
			case 0:
				ps->free_rid(bodies[k]);
				freed[k] = true;
				break;
			case 1:
				ps->body_set_space(bodies[k], RID());
				break;
			case 2:
			case 3:
				ps->body_set_space(bodies[k], space_b);
				in_b.insert(id);
				break;
			default:
				ps->body_set_space(bodies[k], space_a);
				in_a.insert(id);
				break;
		}
		if (step % 97 == 0) {
			expect_lists(step);
		}
	}
	expect_lists(3000);

	// Emptying a space in creation order (how a field lets go of its bodies) leaves it empty.
	for (size_t k = 0; k < bodies.size(); k++) {
		if (!freed[k]) {
			ps->free_rid(bodies[k]);
		}
	}
	EXPECT_TRUE(host::ServerData::get().space(space_a)->bodies.empty());
	EXPECT_TRUE(host::ServerData::get().space(space_b)->bodies.empty());
	EXPECT_TRUE(listed(space_a).empty());
	ps->free_rid(space_a);
	ps->free_rid(space_b);
}

} // namespace
