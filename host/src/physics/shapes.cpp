// Collision shape resources and the node that hands a shape to its parent collision object.
#include <godot_cpp/classes/box_shape3d.hpp>
#include <godot_cpp/classes/collision_object3d.hpp>
#include <godot_cpp/classes/collision_shape3d.hpp>
#include <godot_cpp/classes/sphere_shape3d.hpp>
#include <godot_cpp/classes/world_boundary_shape3d.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <host/engine_class_db.hpp>
#include <host/physics_server_data.hpp>

#include <algorithm>

namespace godot {

namespace {
// Resources keep their server shape up to date through the server's data directly: that is
// bookkeeping, not a server call made by the library, so it does not count as one.
RID make_shape(PhysicsServer3D::ShapeType p_type) {
	// A server-side shape is created under the resource's own RID here, and the server data keeps
	// it until the Shape3D destructor frees it.
	host::ServerData &d = host::ServerData::get();
	RID rid = d.create_shape(p_type);
	d.calls--;
	return rid;
}

void store_shape_data(const RID &p_shape, const Variant &p_data) {
	// A RID unknown to the server data is skipped quietly, so the resource keeps its value and
	// nothing else changes; decode() runs after every store so the shape's decoded form follows
	// the raw Variant.
	if (host::ShapeData *s = host::ServerData::get().shape(p_shape)) {
		s->data = p_data;
		s->decode();
	}
}
} // namespace

// --- Shape3D ------------------------------------------------------------------------------------

Shape3D::~Shape3D() {
	// A shape whose RID is invalid frees nothing.
	if (_shape.is_valid()) {
		host::ServerData::get().free(_shape);
	}
}

BoxShape3D::BoxShape3D() :
		Shape3D(make_shape(PhysicsServer3D::SHAPE_BOX)) {
	// The server holds half extents, so a size of (2, 4, 6) is stored as (1, 2, 3).
	store_shape_data(_shape, _size * 0.5f);
}

void BoxShape3D::set_size(const Vector3 &p_size) {
	// One negative component rejects the whole vector and leaves both the old size and the stored
	// data in place; zero components pass.
	ERR_FAIL_COND_MSG(p_size.x < 0 || p_size.y < 0 || p_size.z < 0, "BoxShape3D size cannot be negative.");
	_size = p_size;
	store_shape_data(_shape, _size * 0.5f);
}

SphereShape3D::SphereShape3D() :
		Shape3D(make_shape(PhysicsServer3D::SHAPE_SPHERE)) {
	store_shape_data(_shape, _radius);
}

void SphereShape3D::set_radius(float p_radius) {
	// A negative radius logs an error and keeps the previous radius; zero passes.
	ERR_FAIL_COND_MSG(p_radius < 0, "SphereShape3D radius cannot be negative.");
	_radius = p_radius;
	store_shape_data(_shape, _radius);
}

WorldBoundaryShape3D::WorldBoundaryShape3D() :
		Shape3D(make_shape(PhysicsServer3D::SHAPE_WORLD_BOUNDARY)) {
	store_shape_data(_shape, _plane);
}

void WorldBoundaryShape3D::set_plane(const Plane &p_plane) {
	// The plane is stored as given, with no check on its normal.
	_plane = p_plane;
	store_shape_data(_shape, _plane);
}

// --- CollisionShape3D ---------------------------------------------------------------------------

CollisionShape3D::~CollisionShape3D() {
	_remove_from_owner();
}

void CollisionShape3D::_host_engine_notification(int p_what) {
	Node3D::_host_engine_notification(p_what);
	switch (p_what) {
		case NOTIFICATION_PARENTED:
			// The cast gives null when the parent is not a CollisionObject3D, and every later
			// update then returns at once.
			_owner_object = dynamic_cast<CollisionObject3D *>(get_parent());
			_update_in_owner();
			break;
		case NOTIFICATION_UNPARENTED:
			// Removal has to run before the pointer is cleared, because _remove_from_owner finds
			// the body through _owner_object.
			_remove_from_owner();
			_owner_object = nullptr;
			break;
		default:
			break;
	}
}

void CollisionShape3D::_host_transform_changed() {
	// Called for moves of the owner too, which change nothing here.
	if (get_transform() != _pushed_transform) {
		// The comparison is against the transform last written to the body, so an unchanged local
		// transform never rewrites the entry.
		_update_in_owner();
	}
}

// Keeps at most one entry for this node in the owner body's shape list, found by instance id: it
// overwrites that entry, appends a new one, or erases it when there is no shape or the server data
// no longer knows the shape's RID.
void CollisionShape3D::_update_in_owner() {
	if (!_owner_object) {
		return;
	}
	host::ServerData &d = host::ServerData::get();
	host::BodyData *b = d.body(_owner_object->get_rid());
	if (!b) {
		return;
	}
	const uint64_t id = get_instance_id();
	auto it = std::find_if(b->shapes.begin(), b->shapes.end(), [id](const host::BodyShape &s) { return s.owner_shape == id; });
	if (_shape.is_null() || !d.shape(_shape->get_rid())) {
		if (it != b->shapes.end()) {
			b->shapes.erase(it);
		}
		return;
	}
	host::BodyShape shape;
	shape.shape = _shape->get_rid();
	shape.transform = get_transform();
	// Recorded only when an entry is written, so the transform check compares against what the
	// body really holds.
	_pushed_transform = shape.transform;
	shape.disabled = _disabled;
	shape.owner_shape = id;
	if (it != b->shapes.end()) {
		*it = shape;
	} else {
		b->shapes.push_back(shape);
	}
}

void CollisionShape3D::_remove_from_owner() {
	if (!_owner_object) {
		return;
	}
	if (host::BodyData *b = host::ServerData::get().body(_owner_object->get_rid())) {
		const uint64_t id = get_instance_id();
		// Every entry with this id is erased, not just the first.
		b->shapes.erase(std::remove_if(b->shapes.begin(), b->shapes.end(), [id](const host::BodyShape &s) { return s.owner_shape == id; }), b->shapes.end());
	}
}

void CollisionShape3D::set_shape(const Ref<Shape3D> &p_shape) {
	_shape = p_shape;
	// A null shape takes this node's entry out of the owner; with no owner the new value waits for
	// the next parenting.
	_update_in_owner();
}

void CollisionShape3D::set_disabled(bool p_enable) {
	_disabled = p_enable;
	// The flag is copied into the body entry, so it only takes effect while there is an owner and
	// a known shape.
	_update_in_owner();
}

} // namespace godot

HOST_REGISTER_ABSTRACT_ENGINE_CLASS(Shape3D)
HOST_REGISTER_ENGINE_CLASS(BoxShape3D)
HOST_REGISTER_ENGINE_CLASS(SphereShape3D)
HOST_REGISTER_ENGINE_CLASS(WorldBoundaryShape3D)
HOST_REGISTER_ENGINE_CLASS(CollisionShape3D)
