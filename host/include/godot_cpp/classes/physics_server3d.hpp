/*
 * Declares the physics server singleton, which hands out RIDs for shapes, spaces and bodies
 * through the *_create calls and releases them through free_rid. A body belongs to a space through
 * body_set_space and keeps an indexed list of shapes, each with a transform and a disabled flag.
 * Shape data, body parameters and body state pass as Variant, so their expected types depend on
 * the shape type or the enum value. Three _host_ methods let tests count live RIDs and calls.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/variant/rid.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/variant.hpp>

namespace godot {

class PhysicsServer3D : public Object {
	GDHOST_CLASS(PhysicsServer3D, Object)

public:
	enum ShapeType {
		SHAPE_WORLD_BOUNDARY = 0,
		SHAPE_SEPARATION_RAY = 1,
		SHAPE_SPHERE = 2,
		SHAPE_BOX = 3,
		SHAPE_CAPSULE = 4,
		SHAPE_CYLINDER = 5,
		SHAPE_CONVEX_POLYGON = 6,
		SHAPE_CONCAVE_POLYGON = 7,
		SHAPE_HEIGHTMAP = 8,
		SHAPE_SOFT_BODY = 9,
		SHAPE_CUSTOM = 10,
	};
	enum BodyMode {
		BODY_MODE_STATIC = 0,
		BODY_MODE_KINEMATIC = 1,
		BODY_MODE_RIGID = 2,
		BODY_MODE_RIGID_LINEAR = 3,
	};
	enum BodyParameter {
		BODY_PARAM_BOUNCE = 0,
		BODY_PARAM_FRICTION = 1,
		BODY_PARAM_MASS = 2,
		BODY_PARAM_INERTIA = 3,
		BODY_PARAM_CENTER_OF_MASS = 4,
		BODY_PARAM_GRAVITY_SCALE = 5,
		BODY_PARAM_LINEAR_DAMP_MODE = 6,
		BODY_PARAM_ANGULAR_DAMP_MODE = 7,
		BODY_PARAM_LINEAR_DAMP = 8,
		BODY_PARAM_ANGULAR_DAMP = 9,
		// Equals the number of real parameters (0 to 9) and is not a parameter itself.
		BODY_PARAM_MAX = 10,
	};
	enum BodyState {
		BODY_STATE_TRANSFORM = 0,
		BODY_STATE_LINEAR_VELOCITY = 1,
		BODY_STATE_ANGULAR_VELOCITY = 2,
		BODY_STATE_SLEEPING = 3,
		BODY_STATE_CAN_SLEEP = 4,
	};

	// The methods below are instance methods, so callers reach them through this static accessor.
	static PhysicsServer3D *get_singleton();

	RID box_shape_create();
	RID sphere_shape_create();
	RID world_boundary_shape_create();
	// The Variant's expected contents depend on shape_get_type of the same RID.
	void shape_set_data(const RID &p_shape, const Variant &p_data);
	Variant shape_get_data(const RID &p_shape) const;
	ShapeType shape_get_type(const RID &p_shape) const;
	RID space_create();
	RID body_create();
	void body_set_space(const RID &p_body, const RID &p_space);
	RID body_get_space(const RID &p_body) const;
	void body_set_mode(const RID &p_body, BodyMode p_mode);
	BodyMode body_get_mode(const RID &p_body) const;
	void body_set_collision_layer(const RID &p_body, uint32_t p_layer);
	uint32_t body_get_collision_layer(const RID &p_body) const;
	void body_set_collision_mask(const RID &p_body, uint32_t p_mask);
	uint32_t body_get_collision_mask(const RID &p_body) const;
	// If the last two arguments are omitted, the shape is placed at the identity transform and
	// starts enabled.
	void body_add_shape(const RID &p_body, const RID &p_shape, const Transform3D &p_transform = Transform3D(), bool p_disabled = false);
	int32_t body_get_shape_count(const RID &p_body) const;
	// p_shape_idx runs from 0 to body_get_shape_count minus one. For example, a body with two
	// shapes takes indices 0 and 1.
	RID body_get_shape(const RID &p_body, int32_t p_shape_idx) const;
	Transform3D body_get_shape_transform(const RID &p_body, int32_t p_shape_idx) const;
	void body_set_shape_disabled(const RID &p_body, int32_t p_shape_idx, bool p_disabled);
	bool body_is_shape_disabled(const RID &p_body, int32_t p_shape_idx) const;
	void body_set_shape_transform(const RID &p_body, int32_t p_shape_idx, const Transform3D &p_transform);
	void body_remove_shape(const RID &p_body, int32_t p_shape_idx);
	void body_clear_shapes(const RID &p_body);
	void body_set_param(const RID &p_body, BodyParameter p_param, const Variant &p_value);
	Variant body_get_param(const RID &p_body, BodyParameter p_param) const;
	// The setter takes a plain int where the getter takes a BodyState, so a BodyState value passed
	// here converts to int implicitly.
	void body_set_state(const RID &p_body, int p_state, const Variant &p_value);
	Variant body_get_state(const RID &p_body, BodyState p_state) const;
	// One release call serves every RID kind created above.
	void free_rid(const RID &p_rid);

	// Host access for tests: how many server objects are alive, and how many calls were made.
	int _host_live_rid_count() const;
	bool _host_is_alive(const RID &p_rid) const;
	uint64_t _host_call_count() const;
};

} // namespace godot
#pragma GCC visibility pop
