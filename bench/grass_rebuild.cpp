// Speed of GrassField::rebuild, reported per visited grid cell ((2R + 1)^2 cells, R = ceil(radius / cell)).
//
//   Default:    radius 55, cell 1.4 (6561 cells, about 1913 blades), no scatter.
//   Scatter:    the same with a scatter of 8 exclusions and biome 1 on a ring around the carpet.
//   Wide:       radius 80, cell 0.8 (40401 cells, about 7700 blades), no scatter.
//   *Sse2, *Scalar: the same with the kernels kept at that width (the code other processors run).
//
// The centre alternates between two points 4 m apart, as when the camera moves.
#include "host_env.hpp"

#include <godot_cpp/classes/multi_mesh.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/memory.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "vegetation/grass_field.h"
#include "vegetation/simd_dispatch.hpp"
#include "vegetation/veg_scatter.h"

using namespace godot;

namespace {

void run(benchmark::State &p_state, float p_radius, float p_cell, bool p_scatter, veg::Width p_width = veg::Width::AVX2) {
	testenv::load_library();
	veg::limit_width(p_width);
	GrassField *field = memnew(GrassField);
	field->set_radius(p_radius);
	field->set_cell(p_cell);
	Ref<VegScatter> scatter;
	if (p_scatter) {
		scatter.instantiate();
		for (int k = 0; k < 4; k++) {
			scatter->add_exclusion_rect(-40.0f + float(k) * 25.0f, 20.0f - float(k) * 12.0f, 6.0f, 2.0f, 0.3f * float(k));
			scatter->add_exclusion_circle(30.0f - float(k) * 20.0f, -35.0f + float(k) * 18.0f, 5.0f);
		}
		scatter->set_biome(10.0f, 0.0f, 30.0f, 70.0f);
		field->set_biome(1);
	}
	field->setup(Ref<Mesh>(), scatter);
	Ref<MultiMesh> mm = field->get_multimesh();

	const int64_t reach = (int64_t)std::ceil(p_radius / p_cell);
	const int64_t cells = (2 * reach + 1) * (2 * reach + 1);
	const Vector3 centers[2] = { Vector3(0.3f, 0.0f, 0.2f), Vector3(4.3f, 0.0f, 0.2f) };
	int64_t n = 0;
	int64_t placed = 0;
	for (auto _ : p_state) {
		field->rebuild(centers[n & 1]);
		placed += mm->get_visible_instance_count();
		n++;
	}
	p_state.SetItemsProcessed(n * cells);
	p_state.SetLabel(std::to_string(cells) + " cells");
	// Rate inverted: seconds per cell, scaled to nanoseconds.
	p_state.counters["ns_per_cell"] = benchmark::Counter(double(n * cells) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	p_state.counters["cells"] = double(cells);
	p_state.counters["blades"] = n ? double(placed) / double(n) : 0.0;
	memdelete(field);
	veg::limit_width(veg::Width::AVX2);
}

void BM_GrassRebuildDefault(benchmark::State &p_state) {
	run(p_state, 55.0f, 1.4f, false);
}

void BM_GrassRebuildDefaultScatter(benchmark::State &p_state) {
	run(p_state, 55.0f, 1.4f, true);
}

void BM_GrassRebuildWide(benchmark::State &p_state) {
	run(p_state, 80.0f, 0.8f, false);
}

void BM_GrassRebuildDefaultSse2(benchmark::State &p_state) {
	run(p_state, 55.0f, 1.4f, false, veg::Width::SSE2);
}

void BM_GrassRebuildWideSse2(benchmark::State &p_state) {
	run(p_state, 80.0f, 0.8f, false, veg::Width::SSE2);
}

void BM_GrassRebuildDefaultScalar(benchmark::State &p_state) {
	run(p_state, 55.0f, 1.4f, false, veg::Width::SCALAR);
}

void BM_GrassRebuildWideScalar(benchmark::State &p_state) {
	run(p_state, 80.0f, 0.8f, false, veg::Width::SCALAR);
}

} // namespace

BENCHMARK(BM_GrassRebuildDefault)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GrassRebuildDefaultScatter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GrassRebuildWide)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GrassRebuildDefaultSse2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GrassRebuildWideSse2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GrassRebuildDefaultScalar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GrassRebuildWideScalar)->Unit(benchmark::kMicrosecond);
