#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/resource.hpp>
#include <godot_cpp/variant/rid.hpp>

namespace godot {

// A collision shape resource. Each one owns a shape in the physics server for its lifetime.
class Shape3D : public Resource {
	GDHOST_CLASS(Shape3D, Resource)

protected:
	RID _shape;
	float _margin = 0.04f;
	float _custom_solver_bias = 0.0f;

	explicit Shape3D(RID p_shape) : _shape(p_shape) {}

public:
	Shape3D() {}
	~Shape3D() override;
	RID get_rid() const { return _shape; }
	void set_margin(float p_margin) { _margin = p_margin; }
	float get_margin() const { return _margin; }
	void set_custom_solver_bias(float p_bias) { _custom_solver_bias = p_bias; }
	float get_custom_solver_bias() const { return _custom_solver_bias; }
};

} // namespace godot
#pragma GCC visibility pop
