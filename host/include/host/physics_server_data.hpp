#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/variant/plane.hpp>
#include <godot_cpp/variant/rid.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace godot {
class Object;
class CollisionObject3D;
} // namespace godot

namespace host {

struct ShapeData {
	godot::PhysicsServer3D::ShapeType type = godot::PhysicsServer3D::SHAPE_BOX;
	godot::Variant data;
	// The data decoded once when it is set, so queries need not read the Variant.
	bool valid = false;
	godot::Vector3 half_extents; // box
	float radius = 0; // sphere
	godot::Plane plane; // world boundary

	void decode();
};

struct BodyShape {
	godot::RID shape;
	godot::Transform3D transform;
	bool disabled = false;
	// The CollisionShape3D node that put this shape here (0 for shapes added through the server).
	uint64_t owner_shape = 0;
};

struct BodyData {
	godot::RID space;
	godot::PhysicsServer3D::BodyMode mode = godot::PhysicsServer3D::BODY_MODE_RIGID;
	uint32_t layer = 1;
	uint32_t mask = 1;
	godot::Transform3D transform;
	std::vector<BodyShape> shapes;
	// The node that owns this body, if any (collision objects create their body). The node frees
	// the body in its destructor, so the pointer never outlives it.
	uint64_t owner_id = 0;
	godot::CollisionObject3D *owner = nullptr;
	float friction = 1.0f; // of a body without a node; nodes answer through their material
	// Where the body sits in its space's list, so leaving the space needs no search.
	size_t space_slot = 0;
};

// The bodies of a space, ascending by RID, so queries visit them in a fixed order. A body that
// leaves only empties its slot, which iteration skips; the empty slots are squeezed out once they
// are half of the list, so leaving costs O(1) amortised however many bodies the space holds.
class SpaceBodies {
public:
	using Entry = std::pair<uint64_t, BodyData *>;

	class Iterator {
		const Entry *_at;
		const Entry *_end;
		void _skip() {
			while (_at != _end && !_at->second) {
				++_at;
			}
		}

	public:
		Iterator(const Entry *p_at, const Entry *p_end) : _at(p_at), _end(p_end) { _skip(); }
		const Entry &operator*() const { return *_at; }
		const Entry *operator->() const { return _at; }
		Iterator &operator++() {
			++_at;
			_skip();
			return *this;
		}
		bool operator==(const Iterator &p_other) const { return _at == p_other._at; }
		bool operator!=(const Iterator &p_other) const { return _at != p_other._at; }
	};

	Iterator begin() const { return Iterator(_entries.data(), _entries.data() + _entries.size()); }
	Iterator end() const { return Iterator(_entries.data() + _entries.size(), _entries.data() + _entries.size()); }
	size_t size() const { return _entries.size() - _holes; }
	bool empty() const { return size() == 0; }

	void insert(uint64_t p_id, BodyData *p_body);
	void remove(BodyData *p_body);

private:
	std::vector<Entry> _entries; // an empty slot keeps its RID, so the list stays sorted
	size_t _holes = 0;

	void _renumber(size_t p_from);
	void _compact();
};

struct SpaceData {
	SpaceBodies bodies;
};

// Everything the physics server holds, by RID. Elements stay where they are, so spaces can point
// at their bodies. Bodies are hashed (there may be millions, created and freed as a field
// streams); nothing depends on the order of that table, since spaces keep their own ordered list.
class ServerData {
	uint64_t _next = 1;

public:
	std::map<uint64_t, ShapeData> shapes;
	std::unordered_map<uint64_t, BodyData> bodies;
	std::map<uint64_t, SpaceData> spaces;
	uint64_t calls = 0;

	static ServerData &get();

	godot::RID create_shape(godot::PhysicsServer3D::ShapeType p_type);
	godot::RID create_body();
	godot::RID create_space();
	ShapeData *shape(const godot::RID &p_rid);
	BodyData *body(const godot::RID &p_rid);
	SpaceData *space(const godot::RID &p_rid);
	bool free(const godot::RID &p_rid);
	bool alive(const godot::RID &p_rid) const;
	int live_count() const;

	// Moves a body into a space (an invalid RID takes it out of every space). No call is counted.
	void set_body_space(const godot::RID &p_body, const godot::RID &p_space);
};

} // namespace host
#pragma GCC visibility pop
