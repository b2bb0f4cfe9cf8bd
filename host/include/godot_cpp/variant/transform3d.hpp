#pragma once

#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/vector3.hpp>

#pragma GCC visibility push(default)

namespace godot {

// An affine transform: a point p maps to basis.xform(p) + origin.
struct Transform3D {
	Basis basis;
	Vector3 origin;

	// Assumes an orthonormal basis: the inverse basis is the transpose.
	void invert() {
		basis.transpose();
		origin = basis.xform(-origin);
	}
	Transform3D inverse() const {
		Transform3D t = *this;
		t.invert();
		return t;
	}

	// Works for any invertible basis (scaled or sheared).
	void affine_invert() {
		basis.invert();
		origin = basis.xform(-origin);
	}
	Transform3D affine_inverse() const {
		Transform3D t = *this;
		t.affine_invert();
		return t;
	}

	// Rotation about a global axis through the world origin: moves the origin too.
	void rotate(const Vector3 &p_axis, real_t p_angle) { *this = rotated(p_axis, p_angle); }
	Transform3D rotated(const Vector3 &p_axis, real_t p_angle) const {
		return Transform3D(Basis(p_axis, p_angle), Vector3()) * (*this);
	}
	// Rotation about an axis in the transform's own frame: keeps the origin.
	void rotate_basis(const Vector3 &p_axis, real_t p_angle) { basis.rotate(p_axis, p_angle); }
	Transform3D rotated_local(const Vector3 &p_axis, real_t p_angle) const {
		return (*this) * Transform3D(Basis(p_axis, p_angle), Vector3());
	}

	void scale(const Vector3 &p_scale) {
		basis.scale(p_scale);
		origin *= p_scale;
	}
	Transform3D scaled(const Vector3 &p_scale) const {
		return Transform3D(basis.scaled(p_scale), origin * p_scale);
	}
	void scale_basis(const Vector3 &p_scale) { basis.scale(p_scale); }
	Transform3D scaled_local(const Vector3 &p_scale) const {
		return Transform3D(basis.scaled_local(p_scale), origin);
	}

	// Global offset: added to the origin as it is.
	Transform3D translated(const Vector3 &p_translation) const {
		return Transform3D(basis, origin + p_translation);
	}
	// Offset in the transform's own frame.
	void translate_local(real_t p_tx, real_t p_ty, real_t p_tz) { translate_local(Vector3(p_tx, p_ty, p_tz)); }
	void translate_local(const Vector3 &p_translation) {
		for (int i = 0; i < 3; i++) {
			origin[i] += basis[i].dot(p_translation);
		}
	}
	Transform3D translated_local(const Vector3 &p_translation) const {
		return Transform3D(basis, origin + basis.xform(p_translation));
	}

	const Basis &get_basis() const { return basis; }
	void set_basis(const Basis &p_basis) { basis = p_basis; }
	const Vector3 &get_origin() const { return origin; }
	void set_origin(const Vector3 &p_origin) { origin = p_origin; }

	void orthonormalize() { basis.orthonormalize(); }
	Transform3D orthonormalized() const {
		Transform3D t = *this;
		t.orthonormalize();
		return t;
	}

	bool is_equal_approx(const Transform3D &p_transform) const {
		return basis.is_equal_approx(p_transform.basis) && origin.is_equal_approx(p_transform.origin);
	}
	bool is_finite() const { return basis.is_finite() && origin.is_finite(); }

	bool operator==(const Transform3D &p_transform) const {
		return basis == p_transform.basis && origin == p_transform.origin;
	}
	bool operator!=(const Transform3D &p_transform) const { return !(*this == p_transform); }

	// Each row's dot product first, then the origin component added last.
	_FORCE_INLINE_ Vector3 xform(const Vector3 &p_vector) const {
		return Vector3(
				basis[0].dot(p_vector) + origin.x,
				basis[1].dot(p_vector) + origin.y,
				basis[2].dot(p_vector) + origin.z);
	}
	// Inverse for an orthonormal basis: subtract the origin, then apply the transposed basis.
	_FORCE_INLINE_ Vector3 xform_inv(const Vector3 &p_vector) const {
		return basis.xform_inv(p_vector - origin);
	}

	// T * P: origin = T.xform(P.origin) with T's old values, then basis = T.basis * P.basis.
	_FORCE_INLINE_ void operator*=(const Transform3D &p_transform) {
		origin = xform(p_transform.origin);
		basis *= p_transform.basis;
	}
	_FORCE_INLINE_ Transform3D operator*(const Transform3D &p_transform) const {
		Transform3D t = *this;
		t *= p_transform;
		return t;
	}
	void operator*=(real_t p_val) {
		origin *= p_val;
		basis *= p_val;
	}
	Transform3D operator*(real_t p_val) const {
		Transform3D t = *this;
		t *= p_val;
		return t;
	}
	void operator/=(real_t p_val) {
		basis /= p_val;
		origin /= p_val;
	}
	Transform3D operator/(real_t p_val) const {
		Transform3D t = *this;
		t /= p_val;
		return t;
	}

	// Rows in reading order (xx xy xz / yx yy yz / zx zy zz), then the origin.
	void set(real_t p_xx, real_t p_xy, real_t p_xz, real_t p_yx, real_t p_yy, real_t p_yz, real_t p_zx, real_t p_zy, real_t p_zz, real_t p_tx, real_t p_ty, real_t p_tz) {
		basis.set(p_xx, p_xy, p_xz, p_yx, p_yy, p_yz, p_zx, p_zy, p_zz);
		origin = Vector3(p_tx, p_ty, p_tz);
	}

	Transform3D() {}
	Transform3D(const Basis &p_basis, const Vector3 &p_origin = Vector3()) :
			basis(p_basis), origin(p_origin) {}
	// The first three vectors are the basis COLUMNS.
	Transform3D(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z, const Vector3 &p_origin) :
			basis(p_x, p_y, p_z), origin(p_origin) {}
	Transform3D(real_t p_xx, real_t p_xy, real_t p_xz, real_t p_yx, real_t p_yy, real_t p_yz, real_t p_zx, real_t p_zy, real_t p_zz, real_t p_ox, real_t p_oy, real_t p_oz) :
			basis(p_xx, p_xy, p_xz, p_yx, p_yy, p_yz, p_zx, p_zy, p_zz), origin(p_ox, p_oy, p_oz) {}
};

} // namespace godot

#pragma GCC visibility pop
