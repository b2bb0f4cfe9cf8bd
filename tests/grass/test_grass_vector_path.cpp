// The grass carpet's per-cell tests at every width (scalar, baseline x86-64 vectors, AVX2)
// against each other and the cell-by-cell formulas, bit for bit, over varied grids and tuning; and
// a whole rebuild with a scatter at every width.
#include "grass_reference.hpp"
#include "host_env.hpp"

#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/memory.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "vegetation/grass_cells.hpp"
#include "vegetation/grass_field.h"
#include "vegetation/veg_scatter.h"

using namespace godot;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The survivors of every run of a grid, in visiting order.
struct Survivors {
	std::vector<uint32_t> sums;
	std::vector<uint32_t> x_bits;
	std::vector<uint32_t> z_bits;
	std::vector<int32_t> runs; // survivors per run
};

// Runs of p_run cells along z; rows that fit whole into a run go p_rows to a run.
Survivors run_grid(const veg::GrassCellParams &p_params, int32_t p_ix0, int32_t p_iz0, int32_t p_reach, int32_t p_run, int32_t p_rows, veg::Width p_width) {
	const testenv::ScopedWidth width(p_width);
	const veg::GrassCells cells(p_params, p_ix0, p_iz0, p_reach);
	Survivors out;
	uint32_t sum[veg::GrassCells::OUT_SIZE] = {};
	float x[veg::GrassCells::OUT_SIZE] = {};
	float z[veg::GrassCells::OUT_SIZE] = {};
	const int32_t k_end = p_iz0 + p_reach;
	const int32_t i_end = p_ix0 + p_reach;
	const int32_t rows_per_run = 2 * p_reach + 1 <= p_run ? p_rows : 1;
	for (int32_t i = p_ix0 - p_reach; i <= i_end; i += rows_per_run) {
		const int32_t rows = std::min(rows_per_run, i_end - i + 1);
		for (int32_t k0 = p_iz0 - p_reach; k0 <= k_end; k0 += p_run) {
			const int32_t count = std::min(p_run, k_end - k0 + 1);
			EXPECT_LE(rows * count, veg::GrassCells::RUN);
			const int32_t kept = cells.run(i, rows, k0, count, sum, x, z);
			EXPECT_GE(kept, 0);
			EXPECT_LE(kept, rows * count);
			out.runs.push_back(kept);
			for (int32_t n = 0; n < kept; n++) {
				out.sums.push_back(sum[n]);
				out.x_bits.push_back(testenv::bits(x[n]));
				out.z_bits.push_back(testenv::bits(z[n]));
			}
		}
	}
	return out;
}

// The survivors cell by cell from the reference's formulas.
Survivors reference_grid(const veg::GrassCellParams &p_params, int32_t p_ix0, int32_t p_iz0, int32_t p_reach) {
	grass_ref::Params p;
	p.cell = p_params.cell;
	p.patch_scale = p_params.patch_scale;
	p.density = p_params.density;
	p.seed = int32_t(p_params.seed);
	Survivors out;
	for (int32_t i = p_ix0 - p_reach; i <= p_ix0 + p_reach; i++) {
		for (int32_t k = p_iz0 - p_reach; k <= p_iz0 + p_reach; k++) {
			float x, z;
			grass_ref::position(p, i, k, x, z);
			const float dx = x - p_params.center_x;
			const float dz = z - p_params.center_z;
			if (dx * dx + dz * dz > p_params.radius_sq) {
				continue;
			}
			if (grass_ref::stream(p, i, k, 2) > grass_ref::threshold(p, x, z)) {
				continue;
			}
			out.sums.push_back(uint32_t(i) * veg::HASH_MUL_X + uint32_t(k) * veg::HASH_MUL_Z + p_params.seed * veg::HASH_MUL_SEED);
			out.x_bits.push_back(testenv::bits(x));
			out.z_bits.push_back(testenv::bits(z));
		}
	}
	return out;
}

void expect_same(const Survivors &p_actual, const Survivors &p_expected, const char *p_what) {
	SCOPED_TRACE(p_what);
	EXPECT_EQ(p_actual.sums, p_expected.sums);
	EXPECT_EQ(p_actual.x_bits, p_expected.x_bits);
	EXPECT_EQ(p_actual.z_bits, p_expected.z_bits);
}

// Runs the grid at every width this processor has and expects the same survivors from each, and
// (when asked) the ones the cell-by-cell formulas give. Returns how many survived.
int64_t compare_paths(const veg::GrassCellParams &p_params, int32_t p_ix0, int32_t p_iz0, int32_t p_reach, int32_t p_run, int32_t p_rows, bool p_reference) {
	const Survivors scalar = run_grid(p_params, p_ix0, p_iz0, p_reach, p_run, p_rows, veg::Width::SCALAR);
	for (const veg::Width w : testenv::available_widths()) {
		if (w == veg::Width::SCALAR) {
			continue;
		}
		const Survivors wide = run_grid(p_params, p_ix0, p_iz0, p_reach, p_run, p_rows, w);
		expect_same(wide, scalar, testenv::width_name(w));
		EXPECT_EQ(wide.runs, scalar.runs) << testenv::width_name(w);
	}
	if (p_reference) {
		expect_same(scalar, reference_grid(p_params, p_ix0, p_iz0, p_reach), "scalar path against the formulas");
	}
	return int64_t(scalar.sums.size());
}

} // namespace

TEST(GrassVectorPath, EveryWidthSelectsItself) {
	const veg::GrassCellParams params;
	for (const veg::Width w : testenv::available_widths()) {
		const testenv::ScopedWidth width(w);
		EXPECT_EQ(veg::GrassCells(params, 0, 0, 4).get_width(), w);
	}
}

TEST(GrassVectorPath, CellTestsMatchOnEveryPathBitForBit) {
	struct Row {
		const char *name;
		float center_x, center_z; // the grid is centred on the cell of this point
		float radius, cell, patch_scale, density;
		int32_t seed;
		int32_t run; // cells per row and call
		int32_t rows; // rows per call, where a row fits whole
	};
	const Row rows[] = {
		{ "default", 0.3f, 0.2f, 55.0f, 1.4f, 22.0f, 0.75f, 7, 256, 1 },
		{ "default, three rows a call", 0.3f, 0.2f, 55.0f, 1.4f, 22.0f, 0.75f, 7, 81, 3 },
		{ "rows of 25, nine a call", -3.1f, 7.9f, 16.8f, 1.4f, 5.0f, 0.8f, -5, 25, 9 },
		{ "negative centre", -137.3f, -912.8f, 30.0f, 1.4f, 22.0f, 0.75f, 7, 256, 1 },
		{ "centre on a cell corner", 2.8f, -4.2f, 20.0f, 1.4f, 22.0f, 0.75f, 7, 256, 1 },
		{ "centre on a lattice corner", 44.0f, -66.0f, 25.0f, 1.0f, 22.0f, 0.9f, 3, 256, 1 },
		{ "large centre", 1.0e6f, -3.3e6f, 20.0f, 0.9f, 22.0f, 0.75f, 7, 256, 1 },
		{ "fine cells, short runs", -3.1f, 7.9f, 12.0f, 0.37f, 5.0f, 0.8f, -5, 13, 1 },
		{ "one cell per run", 1.5f, -2.5f, 6.0f, 0.5f, 3.0f, 1.0f, 11, 1, 1 },
		{ "runs of seven", 1.5f, -2.5f, 16.0f, 1.1f, 3.0f, 1.0f, 11, 7, 1 },
		{ "long runs", 0.0f, 0.0f, 185.0f, 1.4f, 22.0f, 0.75f, 2147483647, 256, 1 },
		{ "seed INT32_MIN", -8.0f, 8.0f, 20.0f, 1.0f, 9.0f, 0.75f, INT32_MIN, 256, 1 },
		{ "density 0", 0.0f, 0.0f, 30.0f, 1.0f, 22.0f, 0.0f, -2, 256, 1 },
		{ "density past 1", 5.0f, 5.0f, 30.0f, 1.0f, 22.0f, 4.0f, 7, 256, 1 },
		{ "density NaN", 5.0f, 5.0f, 20.0f, 1.0f, 22.0f, kNaN, 7, 256, 1 },
		// Lattices with more points than the grid has cells: every sample is hashed.
		{ "tiny patch scale", 3.0f, -3.0f, 20.0f, 1.0f, 0.05f, 0.75f, 7, 256, 1 },
		{ "patch scale past 2^23 samples", 3.0f, -3.0f, 20.0f, 1.0f, 1.0e-7f, 0.75f, 7, 256, 1 },
		{ "patch scale giving samples past the 32-bit range", 3.0f, -3.0f, 20.0f, 1.0f, 1.0e-9f, 0.75f, 7, 256, 1 },
		{ "patch scale giving infinite samples", 3.0f, -3.0f, 10.0f, 1.0f, 1.0e-38f, 0.75f, 7, 256, 1 },
		{ "negative patch scale", -20.0f, 31.0f, 25.0f, 1.2f, -7.0f, 0.75f, 7, 256, 1 },
		{ "patch scale 0", 0.0f, 0.0f, 15.0f, 1.0f, 0.0f, 0.75f, 7, 256, 1 },
		{ "infinite patch scale", 0.0f, 0.0f, 15.0f, 1.0f, kInf, 0.75f, 7, 256, 1 },
		{ "NaN patch scale", 0.0f, 0.0f, 15.0f, 1.0f, kNaN, 0.75f, 7, 256, 1 },
		{ "huge cells", 0.0f, 0.0f, 3.0e7f, 1.0e6f, 22.0f, 0.75f, 7, 256, 1 },
		{ "infinite radius", 0.0f, 0.0f, kInf, 2.0f, 22.0f, 0.75f, 7, 256, 1 },
		// Positions past the float range (inf, and inf * 0 = NaN at index 0).
		{ "infinite cell", 0.0f, 0.0f, kInf, kInf, 22.0f, 0.75f, 7, 256, 1 },
	};
	int64_t survivors = 0;
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		veg::GrassCellParams params;
		params.cell = r.cell;
		params.center_x = r.center_x;
		params.center_z = r.center_z;
		params.radius_sq = r.radius * r.radius;
		params.patch_scale = r.patch_scale;
		params.density = r.density;
		params.seed = uint32_t(r.seed);
		// The grid GrassField would walk, at most 140 cells from the centre (the far
		// cells of a huge radius only repeat the near ones).
		const int32_t reach = int32_t(std::min(140.0, std::ceil(double(r.radius) / double(r.cell))));
		const float ix0_f = std::isfinite(r.center_x / r.cell) ? std::floor(r.center_x / r.cell) : 0.0f;
		const float iz0_f = std::isfinite(r.center_z / r.cell) ? std::floor(r.center_z / r.cell) : 0.0f;
		const int32_t ix0 = int32_t(ix0_f);
		const int32_t iz0 = int32_t(iz0_f);

		survivors += compare_paths(params, ix0, iz0, reach, r.run, r.rows, true);
	}
	// The cases keep enough cells to mean something.
	EXPECT_GT(survivors, 20000);
}

TEST(GrassVectorPath, CellTestsMatchOverManyCentres) {
	// Centres on a spread of signs and magnitudes, some exactly on cell and lattice
	// boundaries, with cell sizes, patch scales and seeds varied together.
	const float cells[] = { 1.4f, 0.8f, 1.0f, 2.5f, 0.3f };
	const float patch_scales[] = { 22.0f, 4.0f, 0.5f, 60.0f, 1.0f };
	const float offsets[] = { 0.0f, -0.0f, 1.4f, -1.4f, 22.0f, -44.0f, 0.7f, -1234.567f, 98765.4f, -2.0e5f };
	int64_t survivors = 0;
	int32_t n = 0;
	for (const float ox : offsets) {
		for (const float oz : offsets) {
			const float cell = cells[n % 5];
			veg::GrassCellParams params;
			params.cell = cell;
			params.center_x = ox;
			params.center_z = oz;
			params.radius_sq = 9.0f * 9.0f;
			params.patch_scale = patch_scales[(n / 5) % 5];
			params.density = 0.75f;
			params.seed = uint32_t(n * 7919 - 40000);
			const int32_t reach = int32_t(std::ceil(9.0f / cell));
			const int32_t ix0 = int32_t(std::floor(ox / cell));
			const int32_t iz0 = int32_t(std::floor(oz / cell));
			SCOPED_TRACE(testing::Message() << "centre " << ox << ", " << oz << " cell " << cell << " patch scale " << params.patch_scale);
			// Whole rows, as many to a call as fit.
			const int32_t width = 2 * reach + 1;
			survivors += compare_paths(params, ix0, iz0, reach, width, 256 / width, false);
			n++;
		}
	}
	EXPECT_GT(survivors, 5000);
}

TEST(GrassVectorPath, RebuildsWithAScatterMatchThePortablePath) {
	const std::vector<veg::Width> widths = testenv::available_widths();
	if (widths.size() < 2) {
		GTEST_SKIP() << "no vector path on this processor";
	}
	Ref<VegScatter> scatter;
	scatter.instantiate();
	for (int k = 0; k < 4; k++) {
		scatter->add_exclusion_rect(-40.0f + float(k) * 25.0f, 20.0f - float(k) * 12.0f, 6.0f, 2.0f, 0.3f * float(k));
		scatter->add_exclusion_circle(30.0f - float(k) * 20.0f, -35.0f + float(k) * 18.0f, 5.0f);
	}
	scatter->set_biome(10.0f, 0.0f, 30.0f, 70.0f);

	struct Row {
		const char *name;
		Vector3 center;
		float radius, cell, patch_scale;
		int32_t seed, biome;
		float setup_radius; // the capacity comes from this radius
	};
	const Row rows[] = {
		{ "default with biome 1", Vector3(0.3f, 0.0f, 0.2f), 55.0f, 1.4f, 22.0f, 7, 1, 55.0f },
		{ "biome 0, moved", Vector3(-13.7f, 2.0f, 28.1f), 50.0f, 1.0f, 12.0f, -3, 0, 50.0f },
		{ "no biome test", Vector3(4.3f, 0.0f, 0.2f), 40.0f, 0.8f, 22.0f, 99, -1, 40.0f },
		{ "capacity runs out", Vector3(), 55.0f, 1.4f, 22.0f, 7, 1, 6.0f },
		{ "hashed lattice", Vector3(1.0f, 0.0f, -1.0f), 30.0f, 1.0f, 0.2f, 5, 1, 30.0f },
	};
	for (const Row &r : rows) {
		SCOPED_TRACE(r.name);
		GrassField *field = memnew(GrassField);
		field->set_radius(r.setup_radius);
		field->set_cell(r.cell);
		field->set_patch_scale(r.patch_scale);
		field->set_seed(r.seed);
		field->set_biome(r.biome);
		field->setup(Ref<Mesh>(), scatter);
		field->set_radius(r.radius);

		PackedFloat32Array scalar;
		int32_t scalar_count = 0;
		for (const veg::Width w : widths) {
			SCOPED_TRACE(testenv::width_name(w));
			const testenv::ScopedWidth width(w);
			field->rebuild(r.center);
			const PackedFloat32Array got = field->get_instance_buffer(); // shared; the next rebuild writes to a copy
			const int32_t count = field->get_multimesh()->get_visible_instance_count();
			if (w == veg::Width::SCALAR) {
				scalar = got;
				scalar_count = count;
				EXPECT_GT(scalar_count, 50);
				continue;
			}
			EXPECT_EQ(count, scalar_count);
			ASSERT_EQ(got.size(), scalar.size());
			int64_t mismatches = 0;
			for (int64_t j = 0; j < scalar.size(); j++) {
				mismatches += testenv::bits(got[j]) != testenv::bits(scalar[j]);
			}
			EXPECT_EQ(mismatches, 0);
		}
		memdelete(field);
	}
}
