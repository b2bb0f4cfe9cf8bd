/*
 * Stores every MultiMesh instance as a fixed run of floats in one flat buffer. Each run holds a
 * 12-float 3D or 8-float 2D transform, then 4 color floats when colors are on, then 4 custom-data
 * floats when custom data is on. _stride gives the run length, and the layout flags can only
 * change while the instance count is zero, because set_instance_count sizes the buffer by the
 * current stride. The accessors index the buffer as instance times stride plus the offset of their
 * section. set_buffer replaces the whole buffer and counts each upload.
 */
#include <godot_cpp/classes/box_mesh.hpp>
#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/classes/multi_mesh_instance3d.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <host/engine_class_db.hpp>

#include <cstring>

namespace godot {

int MultiMesh::_stride() const {
	// For example, 3D with colors and custom data gives 12 + 4 + 4 = 20 floats per instance, and
	// 2D alone gives 8.
	return (_format == TRANSFORM_3D ? 12 : 8) + (_colors ? 4 : 0) + (_custom ? 4 : 0);
}

void MultiMesh::set_use_colors(bool p_enable) {
	ERR_FAIL_COND_MSG(_instances > 0, "Instance count must be 0 to toggle whether colors are used.");
	_colors = p_enable;
}

void MultiMesh::set_use_custom_data(bool p_enable) {
	ERR_FAIL_COND_MSG(_instances > 0, "Instance count must be 0 to toggle whether custom data is used.");
	_custom = p_enable;
}

void MultiMesh::set_transform_format(TransformFormat p_format) {
	ERR_FAIL_COND_MSG(_instances > 0, "Instance count must be 0 to change the transform format.");
	_format = p_format;
}

void MultiMesh::set_instance_count(int32_t p_count) {
	ERR_FAIL_COND(p_count < 0);
	_instances = p_count;
	// The old data is discarded and every float reset to zero, even when the count does not
	// change.
	_buffer = PackedFloat32Array();
	_buffer.resize((int64_t)p_count * _stride());
	_buffer.fill(0.0f);
	// A visible count above the new total is reset to -1.
	if (_visible > p_count) {
		_visible = -1;
	}
}

void MultiMesh::set_visible_instance_count(int32_t p_count) {
	// Accepts -1 as well as any value from 0 up to the instance count.
	ERR_FAIL_COND(p_count < -1);
	ERR_FAIL_COND(p_count > _instances);
	_visible = p_count;
}

void MultiMesh::set_instance_transform(int32_t p_instance, const Transform3D &p_transform) {
	ERR_FAIL_INDEX(p_instance, _instances);
	ERR_FAIL_COND(_format != TRANSFORM_3D);
	float *d = _buffer.ptrw() + (int64_t)p_instance * _stride();
	const Basis &b = p_transform.basis;
	// Written row by row, each basis row followed by that row's origin component, so d[3], d[7]
	// and d[11] hold the origin.
	const float row[12] = { b.rows[0].x, b.rows[0].y, b.rows[0].z, p_transform.origin.x, b.rows[1].x, b.rows[1].y, b.rows[1].z, p_transform.origin.y,
		b.rows[2].x, b.rows[2].y, b.rows[2].z, p_transform.origin.z };
	for (int i = 0; i < 12; i++) {
		d[i] = row[i];
	}
}

Transform3D MultiMesh::get_instance_transform(int32_t p_instance) const {
	ERR_FAIL_INDEX_V(p_instance, _instances, Transform3D());
	ERR_FAIL_COND_V(_format != TRANSFORM_3D, Transform3D());
	const float *d = _buffer.ptr() + (int64_t)p_instance * _stride();
	Transform3D t;
	t.basis.rows[0] = Vector3(d[0], d[1], d[2]);
	t.basis.rows[1] = Vector3(d[4], d[5], d[6]);
	t.basis.rows[2] = Vector3(d[8], d[9], d[10]);
	t.origin = Vector3(d[3], d[7], d[11]);
	return t;
}

void MultiMesh::set_instance_custom_data(int32_t p_instance, const Color &p_custom_data) {
	ERR_FAIL_INDEX(p_instance, _instances);
	ERR_FAIL_COND(!_custom);
	// Custom data follows the transform and the color block when colors are on; in a 3D layout
	// with colors it starts at float 16 of the instance.
	float *d = _buffer.ptrw() + (int64_t)p_instance * _stride() + (_format == TRANSFORM_3D ? 12 : 8) + (_colors ? 4 : 0);
	d[0] = p_custom_data.r;
	d[1] = p_custom_data.g;
	d[2] = p_custom_data.b;
	d[3] = p_custom_data.a;
}

Color MultiMesh::get_instance_custom_data(int32_t p_instance) const {
	ERR_FAIL_INDEX_V(p_instance, _instances, Color());
	ERR_FAIL_COND_V(!_custom, Color());
	const float *d = _buffer.ptr() + (int64_t)p_instance * _stride() + (_format == TRANSFORM_3D ? 12 : 8) + (_colors ? 4 : 0);
	return Color(d[0], d[1], d[2], d[3]);
}

void MultiMesh::set_buffer(const PackedFloat32Array &p_buffer) {
	// The size must equal instances times stride exactly; this call never changes the instance
	// count.
	ERR_FAIL_COND_MSG(p_buffer.size() != (int64_t)_instances * _stride(), "Buffer size " + itos(p_buffer.size()) + " does not match " + itos(_instances) + " instances of stride " + itos(_stride()) + ".");
	// The floats are copied, as the engine copies them into the rendering server: the caller's
	// array stays unshared, so writing into it again costs no copy and changes nothing here.
	if (p_buffer.ptr() != _buffer.ptr()) {
		// The copy is skipped when the caller passes this buffer's own storage, but the upload is
		// still counted.
		_buffer.resize(p_buffer.size());
		if (p_buffer.size() > 0) {
			std::memcpy(_buffer.ptrw(), p_buffer.ptr(), (size_t)p_buffer.size() * sizeof(float));
		}
	}
	_buffer_uploads++;
}

} // namespace godot

HOST_REGISTER_ABSTRACT_ENGINE_CLASS(Mesh)
HOST_REGISTER_ABSTRACT_ENGINE_CLASS(PrimitiveMesh)
HOST_REGISTER_ENGINE_CLASS(BoxMesh)
HOST_REGISTER_ENGINE_CLASS(MultiMesh)
HOST_REGISTER_ENGINE_CLASS(VisualInstance3D)
HOST_REGISTER_ENGINE_CLASS(GeometryInstance3D)
HOST_REGISTER_ENGINE_CLASS(MultiMeshInstance3D)
