#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/object.hpp>
#include <godot_cpp/classes/physics_ray_query_parameters3d.hpp>
#include <godot_cpp/variant/dictionary.hpp>

#include <functional>

namespace godot {

class PhysicsDirectSpaceState3D : public Object {
	GDHOST_CLASS(PhysicsDirectSpaceState3D, Object)

	RID _space;

public:
	explicit PhysicsDirectSpaceState3D(RID p_space = RID()) : _space(p_space) {}
	Dictionary intersect_ray(const Ref<PhysicsRayQueryParameters3D> &p_parameters);
	RID _host_space() const { return _space; }

	// Tests can answer ray queries themselves: while a stub is set, every intersect_ray of every
	// space returns what it returns (and the query is counted).
	using RayStub = std::function<Dictionary(const PhysicsRayQueryParameters3D &p_query)>;
	static void _host_set_ray_stub(RayStub p_stub);
	static void _host_clear_ray_stub();
	static uint64_t _host_ray_count();
};

} // namespace godot
#pragma GCC visibility pop
