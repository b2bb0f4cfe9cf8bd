/*
 * Holds the host's physics objects in three maps, for shapes, bodies and spaces, keyed by ids
 * drawn from one counter, so an id names at most one object. ShapeData::decode turns a shape's raw
 * Variant into half extents, a radius or a plane and sets valid, which ray queries check. Each
 * space keeps a SpaceBodies list sorted by body id, and each body stores its slot in it.
 * set_body_space and free keep the slot, body->space and the list in step, and removals leave null
 * holes that are dropped lazily.
 */
#include <host/physics_server_data.hpp>

#include <algorithm>

namespace host {

void ShapeData::decode() {
	// Cleared first, so rejected new data also takes the shape's earlier geometry out of queries.
	valid = false;
	switch (type) {
		case godot::PhysicsServer3D::SHAPE_BOX:
			if (data.get_type() == godot::Variant::VECTOR3) {
				half_extents = data;
				// Zero is allowed on any axis; only negative sizes are rejected.
				valid = half_extents.x >= 0 && half_extents.y >= 0 && half_extents.z >= 0;
			}
			break;
		case godot::PhysicsServer3D::SHAPE_SPHERE:
			if (data.get_type() == godot::Variant::FLOAT || data.get_type() == godot::Variant::INT) {
				radius = data;
				valid = radius >= 0;
			}
			break;
		case godot::PhysicsServer3D::SHAPE_WORLD_BOUNDARY:
			if (data.get_type() == godot::Variant::PLANE) {
				plane = data;
				// Normalizing scales d together with the normal, so later distances are true
				// lengths. A zero normal marks the shape invalid.
				plane.normalize();
				valid = plane.normal != godot::Vector3();
			}
			break;
		// Other shape types never become valid.
		default:
			break;
	}
}

ServerData &ServerData::get() {
	static ServerData data;
	return data;
}

godot::RID ServerData::create_shape(godot::PhysicsServer3D::ShapeType p_type) {
	calls++;
	// The counter is shared by all three kinds, so no id is handed out twice.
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

void SpaceBodies::insert(uint64_t p_id, BodyData *p_body) {
	// Bodies usually enter in creation order, which is RID order: append.
	if (_entries.empty() || _entries.back().first < p_id) {
		// The slot is stored on the body so that remove finds its entry without a search.
		p_body->space_slot = _entries.size();
		_entries.emplace_back(p_id, p_body);
		return;
	}
	// Holes keep their ids, so the binary search still sees a sorted list. For example, inserting
	// 5 into ids [3, 7] goes to position 1, and renumbering moves 7 to slot 2.
	auto it = std::lower_bound(_entries.begin(), _entries.end(), p_id, [](const Entry &a, uint64_t id) { return a.first < id; });
	const size_t at = (size_t)(it - _entries.begin());
	_entries.insert(it, Entry(p_id, p_body));
	_renumber(at);
}

void SpaceBodies::remove(BodyData *p_body) {
	const size_t slot = p_body->space_slot;
	// A body not held at its recorded slot is not in this list and is left alone.
	if (slot >= _entries.size() || _entries[slot].second != p_body) {
		return;
	}
	_entries[slot].second = nullptr;
	_holes++;
	// Holes at the end go at once; the rest wait until they are half of the list.
	while (!_entries.empty() && !_entries.back().second) {
		_entries.pop_back();
		_holes--;
	}
	// For example, with four bodies, freeing slots 0, 1 and 2 leaves three holes before a live
	// last entry. Since 6 > 4, the list compacts to one entry at slot 0.
	if (_holes * 2 > _entries.size()) {
		_compact();
	}
}

void SpaceBodies::_renumber(size_t p_from) {
	for (size_t i = p_from; i < _entries.size(); i++) {
		if (_entries[i].second) {
			_entries[i].second->space_slot = i;
		}
	}
}

void SpaceBodies::_compact() {
	// remove_if keeps the survivors in order, so the list stays sorted by id.
	_entries.erase(std::remove_if(_entries.begin(), _entries.end(), [](const Entry &e) { return !e.second; }), _entries.end());
	_holes = 0;
	_renumber(0);
}

void ServerData::set_body_space(const godot::RID &p_body, const godot::RID &p_space) {
	uint64_t id = (uint64_t)p_body.get_id();
	BodyData *b = body(p_body);
	// Setting the body's current space again does nothing.
	if (!b || b->space == p_space) {
		return;
	}
	// The body leaves its old list first, so it is never listed in two spaces.
	if (SpaceData *old = space(b->space)) {
		old->bodies.remove(b);
	}
	SpaceData *s = space(p_space);
	// An RID that names no space leaves the body detached.
	b->space = s ? p_space : godot::RID();
	if (!s) {
		return;
	}
	// Keyed by the body's own id, which keeps the list sorted.
	s->bodies.insert(id, b);
}

bool ServerData::free(const godot::RID &p_rid) {
	uint64_t id = (uint64_t)p_rid.get_id();
	if (shapes.erase(id)) {
		// Bodies drop the shapes that are freed under them, as the engine does.
		for (auto &kv : bodies) {
			std::vector<BodyShape> &s = kv.second.shapes;
			// Dropping entries shifts the indices of the body's later shapes down.
			s.erase(std::remove_if(s.begin(), s.end(), [&](const BodyShape &bs) { return bs.shape == p_rid; }), s.end());
		}
		return true;
	}
	auto b = bodies.find(id);
	if (b != bodies.end()) {
		// The list holds a pointer to this BodyData, so the body leaves it before being erased.
		if (SpaceData *s = space(b->second.space)) {
			s->bodies.remove(&b->second);
		}
		bodies.erase(b);
		return true;
	}
	if (spaces.erase(id)) {
		// Bodies in the freed space are detached; their list went with the space.
		for (auto &kv : bodies) {
			if (kv.second.space == p_rid) {
				kv.second.space = godot::RID();
			}
		}
		return true;
	}
	// Reached by an id that no map holds, such as one already freed.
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
