// Hot paths of the trunk, chunk-buffer and canopy-shadow classes: building chunk buffers for a
// large placement array, stamping canopy discs and blurring the shadow grid, and the per-frame
// streaming check of a trunk field whose centre did not move.
#include "host_env.hpp"
#include "vegetation/canopy_shadow.h"
#include "vegetation/simd_dispatch.hpp"
#include "vegetation/trunk_field.h"
#include "vegetation/veg_builder.h"

#include <godot_cpp/classes/image.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

using namespace godot;

namespace {

// A deterministic forest: p_count plants spread over [-p_half, p_half]^2.
PackedFloat32Array forest(int p_count, float p_half) {
	PackedFloat32Array pts;
	pts.resize((int64_t)p_count * 4);
	float *w = pts.ptrw();
	uint64_t state = 0x2545F4914F6CDD1DULL;
	auto next = [&state]() {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		return (float)(state >> 40) / 16777216.0f;
	};
	for (int i = 0; i < p_count; i++) {
		w[4 * i] = (next() * 2.0f - 1.0f) * p_half;
		w[4 * i + 1] = (next() * 2.0f - 1.0f) * p_half;
		w[4 * i + 2] = next() * 6.2831855f;
		w[4 * i + 3] = next() * 0.6f + 0.7f;
	}
	return pts;
}

// p_width keeps the kernels at that width for the run.
void run_builder_buffers(benchmark::State &state, veg::Width p_width) {
	veg::limit_width(p_width);
	const int count = 100000;
	const PackedFloat32Array pts = forest(count, 1024.0f);
	const Transform3D part(Basis(Vector3(0, 0, 1), 0.1f), Vector3(0, 0.5f, 0));
	for (auto _ : state) {
		Dictionary d = VegBuilder::buffers(pts, 64.0f, part, 2.0f);
		benchmark::DoNotOptimize(d);
	}
	state.SetItemsProcessed(state.iterations() * count);
	state.SetLabel(std::to_string(count) + " plants");
	veg::limit_width(veg::Width::AVX2);
}

void BM_VegBuilderBuffers(benchmark::State &state) {
	run_builder_buffers(state, veg::Width::AVX2);
}
BENCHMARK(BM_VegBuilderBuffers)->Unit(benchmark::kMillisecond);

void BM_VegBuilderBuffersSse2(benchmark::State &state) {
	run_builder_buffers(state, veg::Width::SSE2);
}
BENCHMARK(BM_VegBuilderBuffersSse2)->Unit(benchmark::kMillisecond);

void BM_VegBuilderBuffersScalar(benchmark::State &state) {
	run_builder_buffers(state, veg::Width::SCALAR);
}
BENCHMARK(BM_VegBuilderBuffersScalar)->Unit(benchmark::kMillisecond);

Ref<CanopyShadow> shadow_grid() {
	Ref<CanopyShadow> s;
	s.instantiate();
	s->setup(-1024.0f, -1024.0f, 1024.0f, 1024.0f, 1024, 1024, Vector3(0.4f, -1.0f, 0.2f));
	return s;
}

void BM_CanopyShadowAdd(benchmark::State &state) {
	const int count = 10000;
	const PackedFloat32Array pts = forest(count, 1000.0f);
	Ref<CanopyShadow> s = shadow_grid();
	for (auto _ : state) {
		s->add(pts, 5.0f, 12.0f, 0.6f);
	}
	state.SetItemsProcessed(state.iterations() * count);
	state.SetLabel(std::to_string(count) + " plants");
}
BENCHMARK(BM_CanopyShadowAdd)->Unit(benchmark::kMillisecond);

// image(blur) on a 1024 x 1024 grid; items are cell-passes (w * h * blur), so with blur 0 they are
// the copy and byte conversion alone, per cell.
void BM_CanopyShadowImage(benchmark::State &state) {
	const int blur = (int)state.range(0);
	Ref<CanopyShadow> s = shadow_grid();
	s->add(forest(10000, 1000.0f), 5.0f, 12.0f, 0.6f);
	const int64_t cells = 1024 * 1024;
	for (auto _ : state) {
		Ref<Image> image = s->image(blur);
		benchmark::DoNotOptimize(image);
	}
	const int64_t units = blur > 0 ? cells * blur : cells;
	state.SetItemsProcessed(state.iterations() * units);
	// The unit is the label's last word: with blur > 0 it is one cell of one pass.
	state.SetLabel("1024x1024, " + std::to_string(blur) + " passes, " + std::to_string(units) + " cells");
}
BENCHMARK(BM_CanopyShadowImage)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// 10,000 chunks of 10 m with one trunk each, in a tree of its own.
struct TrunkForest {
	testenv::Scene scene;
	TrunkField *tf = nullptr;

	TrunkForest() {
		tf = memnew(TrunkField);
		scene.root()->add_child(tf);
		PackedFloat32Array pts;
		pts.resize(100 * 100 * 4);
		float *w = pts.ptrw();
		for (int j = 0; j < 100; j++) {
			for (int i = 0; i < 100; i++) {
				const float p[4] = { (float)i * 10.0f + 3.0f, (float)j * 10.0f + 4.0f, 0.5f, 1.0f };
				for (float v : p) {
					*w++ = v;
				}
			}
		}
		tf->add(pts, Vector3(0.6f, 8.0f, 0.6f), Transform3D(), 10.0f);
	}
};

// The centre stays put, so no chunk changes (and no server call is made).
void BM_TrunkFieldUpdateUnchanged(benchmark::State &state) {
	testenv::load_library();
	TrunkForest forest;
	const Vector3 center(500.0f, 0.0f, 500.0f);
	const int32_t in = forest.tf->update(center, 60.0f);
	for (auto _ : state) {
		benchmark::DoNotOptimize(forest.tf->update(center, 60.0f));
	}
	state.SetItemsProcessed(state.iterations() * 10000);
	state.SetLabel(std::to_string(in) + " in reach, 10000 chunks");
}
BENCHMARK(BM_TrunkFieldUpdateUnchanged);

// The yardstick for the row above: a plain loop over the chunks with update's reach test and
// nothing else.
void BM_TrunkChunksPlainScan(benchmark::State &state) {
	testenv::load_library();
	TrunkForest forest;
	const Vector3 center(500.0f, 0.0f, 500.0f);
	const float r2 = 60.0f * 60.0f;
	const std::vector<TrunkChunk> &chunks = forest.tf->get_chunks();
	for (auto _ : state) {
		int32_t count = 0;
		for (const TrunkChunk &chunk : chunks) {
			const float dx = std::max(std::abs(center.x - chunk.center_x) - chunk.half_size, 0.0f);
			const float dz = std::max(std::abs(center.z - chunk.center_z) - chunk.half_size, 0.0f);
			count += int32_t(r2 > dx * dx + dz * dz);
		}
		benchmark::DoNotOptimize(count);
	}
	state.SetItemsProcessed(state.iterations() * 10000);
	state.SetLabel("10000 chunks");
}
BENCHMARK(BM_TrunkChunksPlainScan);

// The centre alternates between two points 20 m apart: every call frees the chunks left behind
// and builds the ones that came into reach.
void BM_TrunkFieldUpdateMoving(benchmark::State &state) {
	testenv::load_library();
	TrunkForest forest;
	const Vector3 centers[2] = { Vector3(500.0f, 0.0f, 500.0f), Vector3(520.0f, 0.0f, 500.0f) };
	forest.tf->update(centers[0], 60.0f);
	int64_t n = 0;
	for (auto _ : state) {
		benchmark::DoNotOptimize(forest.tf->update(centers[++n & 1], 60.0f));
	}
	state.SetItemsProcessed(state.iterations() * 10000);
	state.SetLabel("20 m steps, 10000 chunks");
}
BENCHMARK(BM_TrunkFieldUpdateMoving)->Unit(benchmark::kMicrosecond);

// remove_near with a 15 m radius at a new spot each call, with the bodies built around it; the
// field is rebuilt (untimed) once every spot has been cleared.
void BM_TrunkFieldRemoveNear(benchmark::State &state) {
	testenv::load_library();
	std::unique_ptr<TrunkForest> forest = std::make_unique<TrunkForest>();
	forest->tf->update(Vector3(500.0f, 0.0f, 500.0f), 200.0f);
	int64_t n = 0;
	int64_t removed = 0;
	for (auto _ : state) {
		const float x = 400.0f + float(n % 10) * 20.0f;
		const float z = 400.0f + float((n / 10) % 10) * 20.0f;
		removed += forest->tf->remove_near(x, z, 15.0f);
		n++;
		if (n % 100 == 0) {
			state.PauseTiming();
			forest = std::make_unique<TrunkForest>();
			forest->tf->update(Vector3(500.0f, 0.0f, 500.0f), 200.0f);
			state.ResumeTiming();
		}
	}
	state.counters["removed_per_call"] = benchmark::Counter(double(removed) / double(n));
	state.SetItemsProcessed(state.iterations() * 10000);
	state.SetLabel("r 15, 10000 chunks");
}
BENCHMARK(BM_TrunkFieldRemoveNear)->Unit(benchmark::kMicrosecond);

} // namespace
