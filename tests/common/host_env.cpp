#include "host_env.hpp"

namespace testenv {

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
