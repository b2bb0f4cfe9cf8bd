/*
 * Gives each viewport a World3D and a current-camera slot, which Camera3D claims or releases as it
 * enters or leaves the tree or is switched by script. The viewport stores only the pointer. Each
 * camera keeps its own _current flag, and make_current clears that flag on the previous holder.
 * Engine is a lazily created singleton that holds the tick rate and the editor flag, and it takes
 * the main loop from the scene tree singleton.
 */
#include <godot_cpp/classes/camera3d.hpp>
#include <godot_cpp/classes/engine.hpp>
#include <godot_cpp/classes/scene_tree.hpp>
#include <godot_cpp/classes/viewport.hpp>
#include <godot_cpp/classes/window.hpp>
#include <godot_cpp/classes/world3d.hpp>
#include <host/engine_class_db.hpp>

namespace godot {

Viewport::Viewport() {
	// Each viewport starts with its own world, so find_world_3d climbs to an outer viewport only
	// after set_world_3d has cleared it.
	_world_3d.instantiate();
}

Viewport::~Viewport() {}

Camera3D *Viewport::get_camera_3d() const {
	return _camera;
}

void Viewport::set_world_3d(const Ref<World3D> &p_world) {
	_world_3d = p_world;
}

Ref<World3D> Viewport::get_world_3d() const {
	return _world_3d;
}

Ref<World3D> Viewport::find_world_3d() const {
	if (_world_3d.is_valid()) {
		return _world_3d;
	}
	if (Node *p = get_parent()) {
		if (Viewport *v = p->get_viewport()) {
			return v->find_world_3d();
		}
	}
	return Ref<World3D>();
}

void Viewport::_host_camera_made_current(Camera3D *p_camera) {
	_camera = p_camera;
}

void Viewport::_host_camera_removed(Camera3D *p_camera) {
	// Only the holding camera clears the slot; removing any other camera leaves the current one in
	// place.
	if (_camera == p_camera) {
		_camera = nullptr;
	}
}

void Camera3D::_host_engine_notification(int p_what) {
	Node3D::_host_engine_notification(p_what);
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			Viewport *v = get_viewport();
			// The first camera of a viewport becomes current, as in the engine.
			if (v && (_wants_current || !v->get_camera_3d())) {
				v->_host_camera_made_current(this);
				_current = true;
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (Viewport *v = get_viewport()) {
				v->_host_camera_removed(this);
			}
			_current = false;
		} break;
		default:
			break;
	}
}

void Camera3D::make_current() {
	_wants_current = true;
	if (Viewport *v = get_viewport()) {
		if (Camera3D *old = v->get_camera_3d()) {
			old->_current = false;
		}
		v->_host_camera_made_current(this);
		_current = true;
	}
}

void Camera3D::clear_current(bool p_enable_next) {
	_wants_current = false;
	if (Viewport *v = get_viewport()) {
		v->_host_camera_removed(this);
	}
	_current = false;
}

void Camera3D::set_current(bool p_enabled) {
	if (p_enabled) {
		make_current();
	} else {
		clear_current();
	}
}

bool Camera3D::is_current() const {
	return _current;
}

Engine *Engine::get_singleton() {
	static Engine *singleton = memnew(Engine);
	return singleton;
}

void Engine::set_physics_ticks_per_second(int32_t p_physics_ticks_per_second) {
	_physics_ticks = p_physics_ticks_per_second;
}

int32_t Engine::get_physics_ticks_per_second() const {
	return _physics_ticks;
}

bool Engine::is_editor_hint() const {
	return _editor_hint;
}

MainLoop *Engine::get_main_loop() const {
	return SceneTree::get_singleton();
}

} // namespace godot

HOST_REGISTER_ENGINE_CLASS(Viewport)
HOST_REGISTER_ENGINE_CLASS(Window)
HOST_REGISTER_ENGINE_CLASS(Camera3D)
HOST_REGISTER_ABSTRACT_ENGINE_CLASS(Engine)
