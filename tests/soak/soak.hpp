#pragma once
// Shared pieces of the long runs: a seeded generator, the run length and a ground body.

#include <godot_cpp/classes/box_shape3d.hpp>
#include <godot_cpp/classes/collision_shape3d.hpp>
#include <godot_cpp/classes/node.hpp>
#include <godot_cpp/classes/static_body3d.hpp>
#include <godot_cpp/core/memory.hpp>

#include <cstdint>
#include <cstdlib>

namespace soak {

// A small deterministic generator (64-bit LCG, top bits), so every run sees the same inputs.
class Random {
	uint64_t _state;

public:
	explicit Random(uint64_t p_seed) :
			_state(p_seed) {}
	uint32_t next() {
		_state = _state * 6364136223846793005ULL + 1442695040888963407ULL;
		return (uint32_t)(_state >> 32);
	}
	// Uniform in [-1, 1].
	float signed_unit() { return (float)(next() >> 8) / 8388607.5f - 1.0f; }
	// Uniform in [0, 1).
	float unit() { return (float)(next() >> 8) / 16777216.0f; }
};

// The run length: 20,000 ticks, or BRINDORF2_SOAK_TICKS from the environment. The sanitizer
// build runs a quarter by default (its steps are several times slower).
inline int ticks() {
	if (const char *env = std::getenv("BRINDORF2_SOAK_TICKS")) {
		const int n = std::atoi(env);
		if (n > 0) {
			return n;
		}
	}
#if defined(__SANITIZE_ADDRESS__)
	return 5000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
	return 5000;
#endif
#endif
	return 20000;
}

inline godot::StaticBody3D *make_ground(godot::Node *p_parent, const godot::Vector3 &p_center, const godot::Vector3 &p_size, bool p_paved) {
	godot::StaticBody3D *body = memnew(godot::StaticBody3D);
	if (p_paved) {
		body->add_to_group("paved");
	}
	godot::CollisionShape3D *shape_node = memnew(godot::CollisionShape3D);
	godot::Ref<godot::BoxShape3D> box;
	box.instantiate();
	box->set_size(p_size);
	shape_node->set_shape(box);
	body->add_child(shape_node);
	body->set_position(p_center);
	p_parent->add_child(body);
	return body;
}

} // namespace soak
