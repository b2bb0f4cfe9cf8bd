#include <host/physics_server_data.hpp>

namespace host {

ServerData &ServerData::get() {
	static ServerData data;
	return data;
}

godot::RID ServerData::create_shape(godot::PhysicsServer3D::ShapeType p_type) {
	calls++;
	uint64_t id = _next++;
	shapes[id].type = p_type;
	return godot::RID::_host_from_id(id);
}

godot::RID ServerData::create_body() {
	calls++;
	uint64_t id = _next++;
	bodies[id];
	return godot::RID::_host_from_id(id);
}

godot::RID ServerData::create_space() {
	calls++;
	uint64_t id = _next++;
	spaces[id];
	return godot::RID::_host_from_id(id);
}

ShapeData *ServerData::shape(const godot::RID &p_rid) {
	auto it = shapes.find((uint64_t)p_rid.get_id());
	return it == shapes.end() ? nullptr : &it->second;
}

BodyData *ServerData::body(const godot::RID &p_rid) {
	auto it = bodies.find((uint64_t)p_rid.get_id());
	return it == bodies.end() ? nullptr : &it->second;
}

SpaceData *ServerData::space(const godot::RID &p_rid) {
	auto it = spaces.find((uint64_t)p_rid.get_id());
	return it == spaces.end() ? nullptr : &it->second;
}

bool ServerData::free(const godot::RID &p_rid) {
	uint64_t id = (uint64_t)p_rid.get_id();
	if (shapes.erase(id)) {
		// Bodies drop the shapes that are freed under them, as the engine does.
		for (auto &kv : bodies) {
			std::vector<BodyShape> &s = kv.second.shapes;
			for (size_t i = 0; i < s.size();) {
				if (s[i].shape == p_rid) {
					s.erase(s.begin() + (long)i);
				} else {
					i++;
				}
			}
		}
		return true;
	}
	if (bodies.erase(id)) {
		return true;
	}
	if (spaces.erase(id)) {
		for (auto &kv : bodies) {
			if (kv.second.space == p_rid) {
				kv.second.space = godot::RID();
			}
		}
		return true;
	}
	return false;
}

bool ServerData::alive(const godot::RID &p_rid) const {
	uint64_t id = (uint64_t)p_rid.get_id();
	return shapes.count(id) || bodies.count(id) || spaces.count(id);
}

int ServerData::live_count() const {
	return (int)(shapes.size() + bodies.size() + spaces.size());
}

} // namespace host
