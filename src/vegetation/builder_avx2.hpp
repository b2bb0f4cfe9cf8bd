// AVX2 kernels of VegBuilder.buffers, eight placements at a time.
//
// The arithmetic is chunk_index and plant_row, the same as the scalar loops in veg_builder.cpp;
// this file only moves eight placements' fields in and out of vectors. Only
// veg_builder.cpp includes this file, and only where BRINDORF2_HAVE_AVX2_PATHS is set.

#pragma once

#include "vegetation/simd_dispatch.hpp"

#if BRINDORF2_HAVE_AVX2_PATHS

#include <godot_cpp/variant/transform3d.hpp>

#include <immintrin.h>

#include <cstdint>

#include "vegetation/chunk_grid.hpp"
#include "vegetation/plant_basis.hpp"

namespace godot {
namespace veg {
namespace builder {

// Splits eight (x, z, angle, scale) groups into one vector per field, lane i holding group i.
BRINDORF2_TARGET_AVX2 inline void load_groups(const float *p_groups, __m256 &r_x, __m256 &r_z, __m256 &r_a, __m256 &r_s) {
	const __m256 v0 = _mm256_loadu_ps(p_groups); // groups 0 | 1
	const __m256 v1 = _mm256_loadu_ps(p_groups + 8); // groups 2 | 3
	const __m256 v2 = _mm256_loadu_ps(p_groups + 16); // groups 4 | 5
	const __m256 v3 = _mm256_loadu_ps(p_groups + 24); // groups 6 | 7
	const __m256 t0 = _mm256_unpacklo_ps(v0, v1); // x0 x2 z0 z2 | x1 x3 z1 z3
	const __m256 t1 = _mm256_unpackhi_ps(v0, v1); // a0 a2 s0 s2 | a1 a3 s1 s3
	const __m256 t2 = _mm256_unpacklo_ps(v2, v3);
	const __m256 t3 = _mm256_unpackhi_ps(v2, v3);
	// The shuffles leave the lanes in the order 0 2 4 6 1 3 5 7; the permute restores 0..7.
	const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
	r_x = _mm256_permutevar8x32_ps(_mm256_shuffle_ps(t0, t2, 0x44), order);
	r_z = _mm256_permutevar8x32_ps(_mm256_shuffle_ps(t0, t2, 0xEE), order);
	r_a = _mm256_permutevar8x32_ps(_mm256_shuffle_ps(t1, t3, 0x44), order);
	r_s = _mm256_permutevar8x32_ps(_mm256_shuffle_ps(t1, t3, 0xEE), order);
}

// Chunk indices of p_count groups (a multiple of 8): r_kx and r_kz get the indices, r_ok 1 where
// both exist and 0 where the placement has no chunk.
BRINDORF2_TARGET_AVX2 inline void chunk_indices(const float *p_pts, int64_t p_count, float p_chunk, int32_t *r_kx, int32_t *r_kz, uint8_t *r_ok) {
	const __m256 chunk = _mm256_set1_ps(p_chunk);
	for (int64_t g = 0; g < p_count; g += 8) {
		__m256 x, z, a, s;
		load_groups(p_pts + 4 * g, x, z, a, s);
		I8 kx, kz;
		const M8 ok_x = chunk_index(F8{ x }, F8{ chunk }, kx);
		const M8 ok_z = chunk_index(F8{ z }, F8{ chunk }, kz);
		store(r_kx + g, kx);
		store(r_kz + g, kz);
		const int bits = mask_bits(ok_x & ok_z);
		for (int i = 0; i < 8; i++) {
			r_ok[g + i] = (uint8_t)((bits >> i) & 1);
		}
	}
}

// Four vectors (one value of eight placements each) turned into eight runs of four values:
// placement i < 4 in the low half of r_out[i], placement i + 4 in its high half.
BRINDORF2_TARGET_AVX2 inline void transpose4x8(__m256 p_a, __m256 p_b, __m256 p_c, __m256 p_d, __m256 (&r_out)[4]) {
	const __m256 t0 = _mm256_unpacklo_ps(p_a, p_b); // a0 b0 a1 b1 | a4 b4 a5 b5
	const __m256 t1 = _mm256_unpackhi_ps(p_a, p_b); // a2 b2 a3 b3 | a6 b6 a7 b7
	const __m256 t2 = _mm256_unpacklo_ps(p_c, p_d);
	const __m256 t3 = _mm256_unpackhi_ps(p_c, p_d);
	r_out[0] = _mm256_shuffle_ps(t0, t2, 0x44);
	r_out[1] = _mm256_shuffle_ps(t0, t2, 0xEE);
	r_out[2] = _mm256_shuffle_ps(t1, t3, 0x44);
	r_out[3] = _mm256_shuffle_ps(t1, t3, 0xEE);
}

// The rows of p_count placements (a multiple of 8), written at r_cursor[slot] (which then moves
// on by a row); placements whose slot is negative are skipped. p_cos and p_sin hold the cosine
// and sine of each placement's angle. Each lane works out plant_row.
BRINDORF2_TARGET_AVX2 inline void rows(const float *p_pts, const float *p_cos, const float *p_sin, const int32_t *p_slot, int64_t p_count, const Transform3D &p_part, float p_y, float **r_cursor) {
	const F8 y = F8::splat(p_y);
	F8 part[3][3];
	for (int k = 0; k < 3; k++) {
		for (int j = 0; j < 3; j++) {
			part[k][j] = F8::splat(p_part.basis.rows[k][j]);
		}
	}
	const F8 part_origin[3] = { F8::splat(p_part.origin.x), F8::splat(p_part.origin.y), F8::splat(p_part.origin.z) };

	for (int64_t g = 0; g < p_count; g += 8) {
		__m256 x, z, a, s;
		load_groups(p_pts + 4 * g, x, z, a, s);
		F8 row[12];
		plant_row(F8{ x }, y, F8{ z }, F8{ s }, F8::load(p_cos + g), F8::load(p_sin + g), part, part_origin, row);
		__m256 out[12];
		for (int k = 0; k < 12; k++) {
			out[k] = row[k].v;
		}

		__m256 row0[4], row1[4], row2[4];
		transpose4x8(out[0], out[1], out[2], out[3], row0);
		transpose4x8(out[4], out[5], out[6], out[7], row1);
		transpose4x8(out[8], out[9], out[10], out[11], row2);
		for (int i = 0; i < 8; i++) {
			const int32_t slot = p_slot[g + i];
			if (slot < 0) {
				continue;
			}
			float *row = r_cursor[slot];
			const int k = i & 3;
			if (i < 4) {
				_mm256_storeu_ps(row, _mm256_permute2f128_ps(row0[k], row1[k], 0x20));
				_mm_storeu_ps(row + 8, _mm256_castps256_ps128(row2[k]));
			} else {
				_mm256_storeu_ps(row, _mm256_permute2f128_ps(row0[k], row1[k], 0x31));
				_mm_storeu_ps(row + 8, _mm256_extractf128_ps(row2[k], 1));
			}
			r_cursor[slot] = row + 12;
		}
	}
}

} // namespace builder
} // namespace veg
} // namespace godot

#endif // BRINDORF2_HAVE_AVX2_PATHS
