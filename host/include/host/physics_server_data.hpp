#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/variant/rid.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/variant.hpp>

#include <map>
#include <vector>

namespace godot {
class Object;
}

namespace host {

struct ShapeData {
	godot::PhysicsServer3D::ShapeType type = godot::PhysicsServer3D::SHAPE_BOX;
	godot::Variant data;
};

struct BodyShape {
	godot::RID shape;
	godot::Transform3D transform;
	bool disabled = false;
};

struct BodyData {
	godot::RID space;
	godot::PhysicsServer3D::BodyMode mode = godot::PhysicsServer3D::BODY_MODE_RIGID;
	uint32_t layer = 1;
	uint32_t mask = 1;
	godot::Transform3D transform;
	std::vector<BodyShape> shapes;
	// The node that owns this body, if any (collision objects create their body).
	uint64_t owner_id = 0;
};

struct SpaceData {
	int dummy = 0;
};

// Everything the physics server holds, by RID. Ordered maps keep iteration deterministic.
class ServerData {
	uint64_t _next = 1;

public:
	std::map<uint64_t, ShapeData> shapes;
	std::map<uint64_t, BodyData> bodies;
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
};

} // namespace host
#pragma GCC visibility pop
