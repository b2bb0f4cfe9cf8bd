/*
 * Describes one ray query for PhysicsDirectSpaceState3D::intersect_ray: a segment from _from to
 * _to, a layer mask, RIDs to skip, and four flags that choose what counts as a hit. Instances are
 * reference counted and are filled either through create or through the setters, which store
 * values without checks.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/variant/rid.hpp>
#include <godot_cpp/variant/typed_array.hpp>
#include <godot_cpp/variant/vector3.hpp>

namespace godot {

class PhysicsRayQueryParameters3D : public RefCounted {
	GDHOST_CLASS(PhysicsRayQueryParameters3D, RefCounted)

	Vector3 _from;
	Vector3 _to;
	// All 32 bits are set, so by default the ray tests every collision layer.
	uint32_t _collision_mask = 4294967295u;
	// get_exclude returns the array by value, while _host_exclude returns a const reference to the
	// stored member itself.
	TypedArray<RID> _exclude;
	// By default the ray hits bodies but not areas, ignores shapes it starts inside, and does hit
	// back faces.
	bool _collide_with_bodies = true;
	bool _collide_with_areas = false;
	bool _hit_from_inside = false;
	bool _hit_back_faces = true;

public:
	// The default arguments match the field defaults: every layer, and an empty exclude list.
	static Ref<PhysicsRayQueryParameters3D> create(const Vector3 &p_from, const Vector3 &p_to, uint32_t p_collision_mask = 4294967295u, const TypedArray<RID> &p_exclude = {});
	void set_from(const Vector3 &p_from) { _from = p_from; }
	Vector3 get_from() const { return _from; }
	void set_to(const Vector3 &p_to) { _to = p_to; }
	Vector3 get_to() const { return _to; }
	void set_collision_mask(uint32_t p_collision_mask) { _collision_mask = p_collision_mask; }
	uint32_t get_collision_mask() const { return _collision_mask; }
	void set_exclude(const TypedArray<RID> &p_exclude) { _exclude = p_exclude; }
	TypedArray<RID> get_exclude() const { return _exclude; }
	const TypedArray<RID> &_host_exclude() const { return _exclude; }
	void set_collide_with_bodies(bool p_enable) { _collide_with_bodies = p_enable; }
	bool is_collide_with_bodies_enabled() const { return _collide_with_bodies; }
	void set_collide_with_areas(bool p_enable) { _collide_with_areas = p_enable; }
	bool is_collide_with_areas_enabled() const { return _collide_with_areas; }
	void set_hit_from_inside(bool p_enable) { _hit_from_inside = p_enable; }
	bool is_hit_from_inside_enabled() const { return _hit_from_inside; }
	void set_hit_back_faces(bool p_enable) { _hit_back_faces = p_enable; }
	bool is_hit_back_faces_enabled() const { return _hit_back_faces; }
};

} // namespace godot
#pragma GCC visibility pop
