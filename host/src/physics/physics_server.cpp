// The host's physics server: hands out RIDs for shapes, bodies and spaces and keeps their data.
#include <godot_cpp/classes/physics_server3d.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <host/engine_class_db.hpp>
#include <host/physics_server_data.hpp>

namespace godot {

// The instance is built on the first call through a function-local static, and the same pointer
// comes back on every later call. The methods shown keep their state in host::ServerData, not in
// this object.
PhysicsServer3D *PhysicsServer3D::get_singleton() {
	static PhysicsServer3D *singleton = memnew(PhysicsServer3D);
	return singleton;
}

// Creation goes through ServerData, which counts the call and takes the next id from the counter
// that bodies and spaces share.
RID PhysicsServer3D::box_shape_create() {
	return host::ServerData::get().create_shape(SHAPE_BOX);
}

RID PhysicsServer3D::sphere_shape_create() {
	return host::ServerData::get().create_shape(SHAPE_SPHERE);
}

RID PhysicsServer3D::world_boundary_shape_create() {
	return host::ServerData::get().create_shape(SHAPE_WORLD_BOUNDARY);
}

void PhysicsServer3D::shape_set_data(const RID &p_shape, const Variant &p_data) {
	host::ServerData &d = host::ServerData::get();
	// Every setter counts itself before it checks its arguments, so a call on an unknown RID is
	// still counted. The getters in this file never touch the counter.
	d.calls++;
	host::ShapeData *s = d.shape(p_shape);
	ERR_FAIL_NULL(s);
	// The raw Variant is kept as given, so shape_get_data returns it even when decode rejects it.
	s->data = p_data;
	// Data a shape cannot use (wrong type, negative size) leaves the shape out of every query.
	s->decode();
}

Variant PhysicsServer3D::shape_get_data(const RID &p_shape) const {
	host::ShapeData *s = host::ServerData::get().shape(p_shape);
	ERR_FAIL_NULL_V(s, Variant());
	return s->data;
}

PhysicsServer3D::ShapeType PhysicsServer3D::shape_get_type(const RID &p_shape) const {
	host::ShapeData *s = host::ServerData::get().shape(p_shape);
	// An unknown RID reports SHAPE_CUSTOM, a type that decode never accepts.
	ERR_FAIL_NULL_V(s, SHAPE_CUSTOM);
	return s->type;
}

RID PhysicsServer3D::space_create() {
	return host::ServerData::get().create_space();
}

RID PhysicsServer3D::body_create() {
	return host::ServerData::get().create_body();
}

void PhysicsServer3D::body_set_space(const RID &p_body, const RID &p_space) {
	host::ServerData &d = host::ServerData::get();
	d.calls++;
	host::BodyData *b = d.body(p_body);
	ERR_FAIL_NULL(b);
	// An empty RID is allowed and detaches the body from its space. A non-empty RID must name an
	// existing space.
	ERR_FAIL_COND(p_space.is_valid() && !d.space(p_space));
	d.set_body_space(p_body, p_space);
}

RID PhysicsServer3D::body_get_space(const RID &p_body) const {
	host::BodyData *b = host::ServerData::get().body(p_body);
	ERR_FAIL_NULL_V(b, RID());
	return b->space;
}

void PhysicsServer3D::body_set_mode(const RID &p_body, BodyMode p_mode) {
	host::ServerData &d = host::ServerData::get();
	d.calls++;
	host::BodyData *b = d.body(p_body);
	ERR_FAIL_NULL(b);
	b->mode = p_mode;
}

PhysicsServer3D::BodyMode PhysicsServer3D::body_get_mode(const RID &p_body) const {
	host::BodyData *b = host::ServerData::get().body(p_body);
	ERR_FAIL_NULL_V(b, BODY_MODE_STATIC);
	return b->mode;
}

void PhysicsServer3D::body_set_collision_layer(const RID &p_body, uint32_t p_layer) {
	host::ServerData &d = host::ServerData::get();
	d.calls++;
	host::BodyData *b = d.body(p_body);
	ERR_FAIL_NULL(b);
	// A ray query takes the body only when this layer shares a bit with the query's mask. For
	// example, layer 0b0110 passes against mask 0b0010 and fails against 0b1001.
	b->layer = p_layer;
}

uint32_t PhysicsServer3D::body_get_collision_layer(const RID &p_body) const {
	host::BodyData *b = host::ServerData::get().body(p_body);
	ERR_FAIL_NULL_V(b, 0);
	return b->layer;
}

void PhysicsServer3D::body_set_collision_mask(const RID &p_body, uint32_t p_mask) {
	host::ServerData &d = host::ServerData::get();
	d.calls++;
	host::BodyData *b = d.body(p_body);
	ERR_FAIL_NULL(b);
	b->mask = p_mask;
}

uint32_t PhysicsServer3D::body_get_collision_mask(const RID &p_body) const {
	host::BodyData *b = host::ServerData::get().body(p_body);
	ERR_FAIL_NULL_V(b, 0);
	return b->mask;
}

void PhysicsServer3D::body_add_shape(const RID &p_body, const RID &p_shape, const Transform3D &p_transform, bool p_disabled) {
	host::ServerData &d = host::ServerData::get();
	d.calls++;
	host::BodyData *b = d.body(p_body);
	ERR_FAIL_NULL(b);
	// The shape must exist when it is added. The same shape may be added again, each time as its
	// own entry with its own index.
	ERR_FAIL_NULL(d.shape(p_shape));
	// Appending leaves the existing indices in place. This index is what a ray hit reports as its
	// shape.
	b->shapes.push_back({ p_shape, p_transform, p_disabled });
}

int32_t PhysicsServer3D::body_get_shape_count(const RID &p_body) const {
	host::BodyData *b = host::ServerData::get().body(p_body);
	ERR_FAIL_NULL_V(b, 0);
	return (int32_t)b->shapes.size();
}

RID PhysicsServer3D::body_get_shape(const RID &p_body, int32_t p_shape_idx) const {
	host::BodyData *b = host::ServerData::get().body(p_body);
	ERR_FAIL_NULL_V(b, RID());
	// ERR_FAIL_INDEX_V rejects negative indices as well as any index at or past the count.
	ERR_FAIL_INDEX_V(p_shape_idx, (int32_t)b->shapes.size(), RID());
	return b->shapes[(size_t)p_shape_idx].shape;
}

Transform3D PhysicsServer3D::body_get_shape_transform(const RID &p_body, int32_t p_shape_idx) const {
	host::BodyData *b = host::ServerData::get().body(p_body);
	ERR_FAIL_NULL_V(b, Transform3D());
	ERR_FAIL_INDEX_V(p_shape_idx, (int32_t)b->shapes.size(), Transform3D());
	return b->shapes[(size_t)p_shape_idx].transform;
}

void PhysicsServer3D::body_set_shape_disabled(const RID &p_body, int32_t p_shape_idx, bool p_disabled) {
	host::ServerData &d = host::ServerData::get();
	d.calls++;
	host::BodyData *b = d.body(p_body);
	ERR_FAIL_NULL(b);
	ERR_FAIL_INDEX(p_shape_idx, (int32_t)b->shapes.size());
	b->shapes[(size_t)p_shape_idx].disabled = p_disabled;
}

bool PhysicsServer3D::body_is_shape_disabled(const RID &p_body, int32_t p_shape_idx) const {
	host::BodyData *b = host::ServerData::get().body(p_body);
	ERR_FAIL_NULL_V(b, false);
	ERR_FAIL_INDEX_V(p_shape_idx, (int32_t)b->shapes.size(), false);
	return b->shapes[(size_t)p_shape_idx].disabled;
}

void PhysicsServer3D::body_set_state(const RID &p_body, int p_state, const Variant &p_value) {
	host::ServerData &d = host::ServerData::get();
	d.calls++;
	host::BodyData *b = d.body(p_body);
	ERR_FAIL_NULL(b);
	// Only BODY_STATE_TRANSFORM is stored; other states are counted and dropped. The transform
	// places every shape of the body, because ray queries compose it with each shape transform.
	if (p_state == BODY_STATE_TRANSFORM) {
		b->transform = p_value;
	}
}

Variant PhysicsServer3D::body_get_state(const RID &p_body, BodyState p_state) const {
	host::BodyData *b = host::ServerData::get().body(p_body);
	ERR_FAIL_NULL_V(b, Variant());
	if (p_state == BODY_STATE_TRANSFORM) {
		return b->transform;
	}
	// Any state other than the transform reads back as a null Variant.
	return Variant();
}

void PhysicsServer3D::body_set_param(const RID &p_body, BodyParameter p_param, const Variant &p_value) {
	host::ServerData &d = host::ServerData::get();
	d.calls++;
	host::BodyData *b = d.body(p_body);
	ERR_FAIL_NULL(b);
	// Only friction is stored. Other parameters are counted and dropped, and they read back as a
	// null Variant.
	if (p_param == BODY_PARAM_FRICTION) {
		b->friction = p_value;
	}
}

Variant PhysicsServer3D::body_get_param(const RID &p_body, BodyParameter p_param) const {
	host::BodyData *b = host::ServerData::get().body(p_body);
	ERR_FAIL_NULL_V(b, Variant());
	if (p_param == BODY_PARAM_FRICTION) {
		return b->friction;
	}
	return Variant();
}

void PhysicsServer3D::body_set_shape_transform(const RID &p_body, int32_t p_shape_idx, const Transform3D &p_transform) {
	host::ServerData &d = host::ServerData::get();
	d.calls++;
	host::BodyData *b = d.body(p_body);
	ERR_FAIL_NULL(b);
	ERR_FAIL_INDEX(p_shape_idx, (int32_t)b->shapes.size());
	b->shapes[(size_t)p_shape_idx].transform = p_transform;
}

void PhysicsServer3D::body_remove_shape(const RID &p_body, int32_t p_shape_idx) {
	host::ServerData &d = host::ServerData::get();
	d.calls++;
	host::BodyData *b = d.body(p_body);
	ERR_FAIL_NULL(b);
	ERR_FAIL_INDEX(p_shape_idx, (int32_t)b->shapes.size());
	// Erasing shifts every later shape down by one. Removing index 1 of three turns the old index
	// 2 into 1.
	b->shapes.erase(b->shapes.begin() + p_shape_idx);
}

void PhysicsServer3D::body_clear_shapes(const RID &p_body) {
	host::ServerData &d = host::ServerData::get();
	d.calls++;
	host::BodyData *b = d.body(p_body);
	ERR_FAIL_NULL(b);
	// Only the body's references are cleared; the shape RIDs stay alive.
	b->shapes.clear();
}

void PhysicsServer3D::free_rid(const RID &p_rid) {
	host::ServerData &d = host::ServerData::get();
	d.calls++;
	// free tries shapes, then bodies, then spaces. An id that none of them holds fails with this
	// message after the call has been counted.
	ERR_FAIL_COND_MSG(!d.free(p_rid), "Invalid ID " + itos(p_rid.get_id()) + ".");
}

int PhysicsServer3D::_host_live_rid_count() const {
	// The sum of live shapes, bodies and spaces. A freed RID drops out of it at once.
	return host::ServerData::get().live_count();
}

bool PhysicsServer3D::_host_is_alive(const RID &p_rid) const {
	return host::ServerData::get().alive(p_rid);
}

uint64_t PhysicsServer3D::_host_call_count() const {
	return host::ServerData::get().calls;
}

} // namespace godot

HOST_REGISTER_ABSTRACT_ENGINE_CLASS(PhysicsServer3D)
