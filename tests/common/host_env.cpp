/*
 * Picks the kernel width from BRINDORF2_TEST_WIDTH, finds which widths the processor runs, and
 * keeps one process-wide loader for the library. Scene owns a scene tree and steps it frame by
 * frame. available_widths changes the global width while probing and ends at the suite width, so
 * any width set before it is lost.
 */
#include "host_env.hpp"

#include <cstdlib>

namespace testenv {

// Matches only the exact lowercase names; any other value, or none, gives AVX2.
godot::veg::Width suite_width() {
	const char *name = std::getenv("BRINDORF2_TEST_WIDTH");
	if (name && std::strcmp(name, "scalar") == 0) {
		return godot::veg::Width::SCALAR;
	}
	if (name && std::strcmp(name, "sse2") == 0) {
		return godot::veg::Width::SSE2;
	}
	return godot::veg::Width::AVX2;
}

std::vector<godot::veg::Width> available_widths() {
	std::vector<godot::veg::Width> widths;
	// limit_width caps the width, so widest() equals w only when the processor has w; an
	// unsupported width is left out, and the list stays narrowest first.
	for (const godot::veg::Width w : { godot::veg::Width::SCALAR, godot::veg::Width::SSE2, godot::veg::Width::AVX2 }) {
		godot::veg::limit_width(w);
		if (godot::veg::widest() == w) {
			widths.push_back(w);
		}
	}
	godot::veg::limit_width(suite_width());
	return widths;
}

const char *width_name(godot::veg::Width p_width) {
	switch (p_width) {
		case godot::veg::Width::SCALAR:
			return "scalar";
		case godot::veg::Width::SSE2:
			return "sse2";
		case godot::veg::Width::AVX2:
			return "avx2";
	}
	return "?";
}

namespace {
std::unique_ptr<host::ExtensionLoader> &loader_slot() {
	static std::unique_ptr<host::ExtensionLoader> l;
	return l;
}
} // namespace

void load_library() {
	if (loader_slot() && loader_slot()->is_open()) {
		return;
	}
	loader_slot() = std::make_unique<host::ExtensionLoader>();
	// Levels are raised only after a successful entry; on failure the loader stays unopened, so
	// the next call tries again.
	if (loader_slot()->open_entry(&brindorf2_init)) {
		loader_slot()->initialize_levels();
	}
}

void unload_library() {
	if (loader_slot()) {
		loader_slot()->close();
		loader_slot().reset();
	}
}

host::ExtensionLoader *loader() {
	return loader_slot().get();
}

Scene::Scene() :
		_tree(std::make_unique<godot::SceneTree>()) {}

Scene::~Scene() {
	_tree.reset();
}

void Scene::physics_frames(int p_count, double p_delta) {
	for (int i = 0; i < p_count; i++) {
		_tree->physics_frame(p_delta);
	}
}

void Scene::process_frames(int p_count, double p_delta) {
	for (int i = 0; i < p_count; i++) {
		_tree->process_frame(p_delta);
	}
}

} // namespace testenv
