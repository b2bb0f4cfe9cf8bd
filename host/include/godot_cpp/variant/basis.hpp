#pragma once

#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/vector3.hpp>

#pragma GCC visibility push(default)

namespace godot {

// A 3x3 matrix stored as three rows; rows[i][j] is row i, column j. The basis axes (what
// scripts call x, y and z) are the COLUMNS. All products and transforms use a fixed
// single-precision operation order so results are reproducible bit for bit.
struct Basis {
	Vector3 rows[3] = {
		Vector3(1, 0, 0),
		Vector3(0, 1, 0),
		Vector3(0, 0, 1),
	};

	_FORCE_INLINE_ const Vector3 &operator[](int p_row) const { return rows[p_row]; }
	_FORCE_INLINE_ Vector3 &operator[](int p_row) { return rows[p_row]; }

	_FORCE_INLINE_ void set(real_t p_xx, real_t p_xy, real_t p_xz, real_t p_yx, real_t p_yy, real_t p_yz, real_t p_zx, real_t p_zy, real_t p_zz) {
		rows[0] = Vector3(p_xx, p_xy, p_xz);
		rows[1] = Vector3(p_yx, p_yy, p_yz);
		rows[2] = Vector3(p_zx, p_zy, p_zz);
	}

	_FORCE_INLINE_ Vector3 get_column(int p_index) const {
		return Vector3(rows[0][p_index], rows[1][p_index], rows[2][p_index]);
	}
	_FORCE_INLINE_ void set_column(int p_index, const Vector3 &p_value) {
		rows[0][p_index] = p_value.x;
		rows[1][p_index] = p_value.y;
		rows[2][p_index] = p_value.z;
	}
	_FORCE_INLINE_ void set_columns(const Vector3 &p_x, const Vector3 &p_y, const Vector3 &p_z) {
		set_column(0, p_x);
		set_column(1, p_y);
		set_column(2, p_z);
	}
	_FORCE_INLINE_ Vector3 get_main_diagonal() const { return Vector3(rows[0][0], rows[1][1], rows[2][2]); }

	// Column j of this basis dotted with p_v: (r0j*v.x + r1j*v.y) + r2j*v.z.
	_FORCE_INLINE_ real_t tdotx(const Vector3 &p_v) const { return rows[0][0] * p_v[0] + rows[1][0] * p_v[1] + rows[2][0] * p_v[2]; }
	_FORCE_INLINE_ real_t tdoty(const Vector3 &p_v) const { return rows[0][1] * p_v[0] + rows[1][1] * p_v[1] + rows[2][1] * p_v[2]; }
	_FORCE_INLINE_ real_t tdotz(const Vector3 &p_v) const { return rows[0][2] * p_v[0] + rows[1][2] * p_v[1] + rows[2][2] * p_v[2]; }

	// Rotation of p_angle radians about p_axis (right-hand rule). The axis is expected to be of
	// unit length; it is not checked or normalised. Writes all nine cells.
	void set_axis_angle(const Vector3 &p_axis, real_t p_angle) {
		const real_t ax2 = p_axis.x * p_axis.x;
		const real_t ay2 = p_axis.y * p_axis.y;
		const real_t az2 = p_axis.z * p_axis.z;
		const real_t c = Math::cos(p_angle);
		rows[0][0] = ax2 + c * (1 - ax2);
		rows[1][1] = ay2 + c * (1 - ay2);
		rows[2][2] = az2 + c * (1 - az2);

		const real_t s = Math::sin(p_angle);
		const real_t t = 1 - c;

		real_t p = (p_axis.x * p_axis.y) * t;
		real_t q = p_axis.z * s;
		rows[0][1] = p - q;
		rows[1][0] = p + q;

		p = (p_axis.x * p_axis.z) * t;
		q = p_axis.y * s;
		rows[0][2] = p + q;
		rows[2][0] = p - q;

		p = (p_axis.y * p_axis.z) * t;
		q = p_axis.x * s;
		rows[1][2] = p - q;
		rows[2][1] = p + q;
	}

	// Left-multiplies by diag(p_scale): row i is scaled by p_scale[i].
	void scale(const Vector3 &p_scale) {
		rows[0] *= p_scale.x;
		rows[1] *= p_scale.y;
		rows[2] *= p_scale.z;
	}
	Basis scaled(const Vector3 &p_scale) const {
		Basis m = *this;
		m.scale(p_scale);
		return m;
	}
	// Right-multiplies by diag(p_scale), scaling in the basis' own frame.
	void scale_local(const Vector3 &p_scale) { *this = scaled_local(p_scale); }
	Basis scaled_local(const Vector3 &p_scale) const { return (*this) * from_scale(p_scale); }

	// Column lengths, negated when the basis mirrors (negative determinant).
	Vector3 get_scale_abs() const {
		return Vector3(get_column(0).length(), get_column(1).length(), get_column(2).length());
	}
	Vector3 get_scale() const {
		const real_t det_sign = SIGN(determinant());
		return get_scale_abs() * det_sign;
	}

	// Rotation about a global axis (applied after this basis).
	void rotate(const Vector3 &p_axis, real_t p_angle) { *this = rotated(p_axis, p_angle); }
	Basis rotated(const Vector3 &p_axis, real_t p_angle) const { return Basis(p_axis, p_angle) * (*this); }
	// Rotation about an axis in the basis' own frame (applied before it).
	void rotate_local(const Vector3 &p_axis, real_t p_angle) { *this = rotated_local(p_axis, p_angle); }
	Basis rotated_local(const Vector3 &p_axis, real_t p_angle) const { return (*this) * Basis(p_axis, p_angle); }

	// Gram-Schmidt on the columns, in this order: x, then y against the new x, then z against
	// the new x and y. Each dot uses the already updated vectors.
	void orthonormalize() {
		Vector3 x = get_column(0);
		Vector3 y = get_column(1);
		Vector3 z = get_column(2);
		x.normalize();
		y = y - x * x.dot(y);
		y.normalize();
		z = z - x * x.dot(z) - y * y.dot(z);
		z.normalize();
		set_column(0, x);
		set_column(1, y);
		set_column(2, z);
	}
	Basis orthonormalized() const {
		Basis m = *this;
		m.orthonormalize();
		return m;
	}

	real_t determinant() const {
		return rows[0][0] * (rows[1][1] * rows[2][2] - rows[2][1] * rows[1][2]) -
				rows[1][0] * (rows[0][1] * rows[2][2] - rows[2][1] * rows[0][2]) +
				rows[2][0] * (rows[0][1] * rows[1][2] - rows[1][1] * rows[0][2]);
	}

	void transpose() {
		real_t tmp = rows[0][1];
		rows[0][1] = rows[1][0];
		rows[1][0] = tmp;
		tmp = rows[0][2];
		rows[0][2] = rows[2][0];
		rows[2][0] = tmp;
		tmp = rows[1][2];
		rows[1][2] = rows[2][1];
		rows[2][1] = tmp;
	}
	Basis transposed() const {
		Basis m = *this;
		m.transpose();
		return m;
	}

	// Inverse through the cofactors. A singular basis has no inverse and is left unchanged.
	void invert() {
		const real_t co0 = cofactor(1, 1, 2, 2);
		const real_t co1 = cofactor(1, 2, 2, 0);
		const real_t co2 = cofactor(1, 0, 2, 1);
		const real_t det = rows[0][0] * co0 + rows[0][1] * co1 + rows[0][2] * co2;
		if (det == 0) {
			return;
		}
		const real_t s = 1.0f / det;
		set(co0 * s, cofactor(0, 2, 2, 1) * s, cofactor(0, 1, 1, 2) * s,
				co1 * s, cofactor(0, 0, 2, 2) * s, cofactor(0, 2, 1, 0) * s,
				co2 * s, cofactor(0, 1, 2, 0) * s, cofactor(0, 0, 1, 1) * s);
	}
	Basis inverse() const {
		Basis m = *this;
		m.invert();
		return m;
	}

	// Row i dotted with p_vector.
	_FORCE_INLINE_ Vector3 xform(const Vector3 &p_vector) const {
		return Vector3(rows[0].dot(p_vector), rows[1].dot(p_vector), rows[2].dot(p_vector));
	}
	// Transposed transform: column i dotted with p_vector (the inverse of a pure rotation).
	_FORCE_INLINE_ Vector3 xform_inv(const Vector3 &p_vector) const {
		return Vector3(tdotx(p_vector), tdoty(p_vector), tdotz(p_vector));
	}

	// (A*B)[i][j] = (B[0][j]*A[i][0] + B[1][j]*A[i][1]) + B[2][j]*A[i][2].
	_FORCE_INLINE_ void operator*=(const Basis &p_matrix) {
		set(p_matrix.tdotx(rows[0]), p_matrix.tdoty(rows[0]), p_matrix.tdotz(rows[0]),
				p_matrix.tdotx(rows[1]), p_matrix.tdoty(rows[1]), p_matrix.tdotz(rows[1]),
				p_matrix.tdotx(rows[2]), p_matrix.tdoty(rows[2]), p_matrix.tdotz(rows[2]));
	}
	_FORCE_INLINE_ Basis operator*(const Basis &p_matrix) const {
		return Basis(p_matrix.tdotx(rows[0]), p_matrix.tdoty(rows[0]), p_matrix.tdotz(rows[0]),
				p_matrix.tdotx(rows[1]), p_matrix.tdoty(rows[1]), p_matrix.tdotz(rows[1]),
				p_matrix.tdotx(rows[2]), p_matrix.tdoty(rows[2]), p_matrix.tdotz(rows[2]));
	}

	_FORCE_INLINE_ void operator+=(const Basis &p_matrix) {
		rows[0] += p_matrix.rows[0];
		rows[1] += p_matrix.rows[1];
		rows[2] += p_matrix.rows[2];
	}
	_FORCE_INLINE_ Basis operator+(const Basis &p_matrix) const {
		Basis m = *this;
		m += p_matrix;
		return m;
	}
	_FORCE_INLINE_ void operator-=(const Basis &p_matrix) {
		rows[0] -= p_matrix.rows[0];
		rows[1] -= p_matrix.rows[1];
		rows[2] -= p_matrix.rows[2];
	}
	_FORCE_INLINE_ Basis operator-(const Basis &p_matrix) const {
		Basis m = *this;
		m -= p_matrix;
		return m;
	}
	_FORCE_INLINE_ void operator*=(real_t p_val) {
		rows[0] *= p_val;
		rows[1] *= p_val;
		rows[2] *= p_val;
	}
	_FORCE_INLINE_ Basis operator*(real_t p_val) const {
		Basis m = *this;
		m *= p_val;
		return m;
	}
	_FORCE_INLINE_ void operator/=(real_t p_val) {
		rows[0] /= p_val;
		rows[1] /= p_val;
		rows[2] /= p_val;
	}
	_FORCE_INLINE_ Basis operator/(real_t p_val) const {
		Basis m = *this;
		m /= p_val;
		return m;
	}

	bool is_equal_approx(const Basis &p_basis) const {
		return rows[0].is_equal_approx(p_basis.rows[0]) && rows[1].is_equal_approx(p_basis.rows[1]) && rows[2].is_equal_approx(p_basis.rows[2]);
	}
	bool is_finite() const { return rows[0].is_finite() && rows[1].is_finite() && rows[2].is_finite(); }

	bool operator==(const Basis &p_matrix) const {
		return rows[0] == p_matrix.rows[0] && rows[1] == p_matrix.rows[1] && rows[2] == p_matrix.rows[2];
	}
	bool operator!=(const Basis &p_matrix) const { return !(*this == p_matrix); }

	static Basis from_scale(const Vector3 &p_scale) {
		return Basis(p_scale.x, 0, 0, 0, p_scale.y, 0, 0, 0, p_scale.z);
	}

	_FORCE_INLINE_ Basis(real_t p_xx, real_t p_xy, real_t p_xz, real_t p_yx, real_t p_yy, real_t p_yz, real_t p_zx, real_t p_zy, real_t p_zz) {
		set(p_xx, p_xy, p_xz, p_yx, p_yy, p_yz, p_zx, p_zy, p_zz);
	}
	// The three vectors are the COLUMNS (the basis axes).
	_FORCE_INLINE_ Basis(const Vector3 &p_x_axis, const Vector3 &p_y_axis, const Vector3 &p_z_axis) {
		set_columns(p_x_axis, p_y_axis, p_z_axis);
	}
	Basis(const Vector3 &p_axis, real_t p_angle) { set_axis_angle(p_axis, p_angle); }
	Basis(const Vector3 &p_axis, real_t p_angle, const Vector3 &p_scale) {
		set_axis_angle(p_axis, p_angle);
		scale_local(p_scale);
	}
	_FORCE_INLINE_ Basis() {}

private:
	_FORCE_INLINE_ real_t cofactor(int p_row1, int p_col1, int p_row2, int p_col2) const {
		return rows[p_row1][p_col1] * rows[p_row2][p_col2] - rows[p_row1][p_col2] * rows[p_row2][p_col1];
	}
};

inline void Vector3::rotate(const Vector3 &p_axis, real_t p_angle) {
	*this = Basis(p_axis, p_angle).xform(*this);
}

inline Vector3 Vector3::rotated(const Vector3 &p_axis, real_t p_angle) const {
	return Basis(p_axis, p_angle).xform(*this);
}

inline Basis Vector3::outer(const Vector3 &p_with) const {
	return Basis(x * p_with.x, x * p_with.y, x * p_with.z,
			y * p_with.x, y * p_with.y, y * p_with.z,
			z * p_with.x, z * p_with.y, z * p_with.z);
}

} // namespace godot

#pragma GCC visibility pop
