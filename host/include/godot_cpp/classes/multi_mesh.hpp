/*
 * Keeps the settings of a batch of mesh instances together with one flat float buffer of
 * per-instance data; the per-instance setters and getters and set_buffer all work on that buffer.
 * _buffer_uploads counts whole-buffer uploads so tests can see rebuilds.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/mesh.hpp>
#include <godot_cpp/classes/resource.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/transform3d.hpp>

namespace godot {

class MultiMesh : public Resource {
	GDHOST_CLASS(MultiMesh, Resource)

public:
	enum TransformFormat {
		TRANSFORM_2D = 0,
		TRANSFORM_3D = 1,
	};

private:
	// Defaults: 2D transforms, no colors, no custom data and zero instances.
	TransformFormat _format = TRANSFORM_2D;
	bool _colors = false;
	bool _custom = false;
	int32_t _instances = 0;
	// Starts at -1, the engine's value for drawing every instance rather than a count.
	int32_t _visible = -1;
	Ref<Mesh> _mesh;
	PackedFloat32Array _buffer;
	uint64_t _buffer_uploads = 0;

	int _stride() const;

public:
	void set_use_colors(bool p_enable);
	bool is_using_colors() const { return _colors; }
	void set_use_custom_data(bool p_enable);
	bool is_using_custom_data() const { return _custom; }
	void set_transform_format(TransformFormat p_format);
	TransformFormat get_transform_format() const { return _format; }
	void set_instance_count(int32_t p_count);
	int32_t get_instance_count() const { return _instances; }
	void set_visible_instance_count(int32_t p_count);
	int32_t get_visible_instance_count() const { return _visible; }
	void set_mesh(const Ref<Mesh> &p_mesh) { _mesh = p_mesh; }
	Ref<Mesh> get_mesh() const { return _mesh; }
	void set_instance_transform(int32_t p_instance, const Transform3D &p_transform);
	Transform3D get_instance_transform(int32_t p_instance) const;
	void set_instance_custom_data(int32_t p_instance, const Color &p_custom_data);
	Color get_instance_custom_data(int32_t p_instance) const;
	void set_buffer(const PackedFloat32Array &p_buffer);
	// Returns the buffer by value; changes to the result do not reach the mesh until passed back
	// through set_buffer.
	PackedFloat32Array get_buffer() const { return _buffer; }

	// How many times a whole buffer was uploaded (tests count rebuilds with it).
	uint64_t _host_buffer_uploads() const { return _buffer_uploads; }
};

} // namespace godot
#pragma GCC visibility pop
