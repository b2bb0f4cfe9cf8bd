// Speed of VegScatter's hot paths: placement attempts and the ground map.
//
//   place:      a fresh scatter over the default 4000 m square with 8 exclusions,
//               clumps on; reported per attempt (accepted or rejected). The
//               _sse2 and _scalar variants keep the kernels at that width.
//   render_map: 1024 x 1024 pixels over the default area with 10,000 plants in
//               the grid and 50 shapes; reported per pixel.
//   place_far, place_wide, place_full: placements the grid must keep as cheap
//               per attempt as the forest (bounds beyond the int32 cell range,
//               a spacing large against the cells, an area already full).
//   place_huge_spacing: a spacing of 1000 after a forest of spacing 3.
//   scatter_memory: heap kept by a scatter per accepted plant beside the
//               result, for a sparse and a dense forest.
#include "host_env.hpp"

#include <godot_cpp/classes/image.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>

#include <benchmark/benchmark.h>

#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "vegetation/scatter_random.hpp"
#include "vegetation/simd_dispatch.hpp"
#include "vegetation/veg_scatter.h"

using namespace godot;

namespace {

constexpr int32_t SEED = 7;
constexpr float SPACING = 3.0f;
constexpr float CLUMP_SCALE = 150.0f;
constexpr float CLUMP = 0.6f;

Ref<VegScatter> forest_scatter() {
	Ref<VegScatter> s = memnew(VegScatter);
	// Roads, a lake, clearings: 4 rectangles and 4 circles.
	for (int k = 0; k < 4; k++) {
		s->add_exclusion_rect(-1500.0f + float(k) * 900.0f, 300.0f - float(k) * 250.0f, 120.0f, 40.0f, 0.3f * float(k));
		s->add_exclusion_circle(1200.0f - float(k) * 800.0f, -900.0f + float(k) * 500.0f, 90.0f);
	}
	return s;
}

// Attempts a place call made, found by replaying its stream: an attempt whose
// candidate is the next accepted plant is that plant's attempt (which took two
// more draws). A call that placed fewer than count used all its attempts.
// With the biome on, every attempt takes a fourth draw.
int64_t attempts_of(const PackedFloat32Array &p_plants, int32_t p_count, bool p_biome) {
	const int64_t placed = p_plants.size() / 4;
	if (placed < p_count) {
		return int64_t(p_count) * 30;
	}
	veg::ScatterRng rng(SEED, veg::ScatterRng::PLACE_MUL, veg::ScatterRng::PLACE_ADD);
	int64_t attempts = 0;
	for (int64_t k = 0; k < placed;) {
		const float x = rng.draw() * 4000.0f + -2000.0f;
		const float z = rng.draw() * 4000.0f + -2000.0f;
		rng.draw();
		if (p_biome) {
			rng.draw();
		}
		attempts++;
		if (x == p_plants[k * 4] && z == p_plants[k * 4 + 1]) {
			rng.draw();
			rng.draw();
			k++;
		}
	}
	return attempts;
}

// The label's prefix for a width below AVX2.
std::string width_label(veg::Width p_width) {
	return p_width == veg::Width::AVX2 ? std::string() : std::string(p_width == veg::Width::SSE2 ? "sse2, " : "scalar, ");
}

// Argument 0: plants wanted; argument 1: 1 for biome 1 on a ring across the map.
// p_width keeps the kernels at that width for the run.
void run_place_forest(benchmark::State &state, veg::Width p_width) {
	veg::limit_width(p_width);
	const int32_t count = int32_t(state.range(0));
	const bool biome = state.range(1) == 1;
	int64_t attempts = 0;
	int64_t placed = 0;
	for (auto _ : state) {
		state.PauseTiming();
		Ref<VegScatter> s = forest_scatter();
		if (biome) {
			s->set_biome(300.0f, -200.0f, 600.0f, 1100.0f);
		}
		state.ResumeTiming();
		PackedFloat32Array plants = s->place(SEED, count, SPACING, CLUMP_SCALE, CLUMP, 0.8f, 1.3f, biome ? 1 : -1);
		benchmark::DoNotOptimize(plants.ptr());
		state.PauseTiming();
		if (attempts == 0) {
			attempts = attempts_of(plants, count, biome);
			placed = plants.size() / 4;
		}
		s.unref();
		plants = PackedFloat32Array();
		state.ResumeTiming();
	}
	state.counters["plants"] = double(placed);
	state.counters["per_attempt"] = benchmark::Counter(double(attempts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	state.SetItemsProcessed(int64_t(state.iterations()) * attempts);
	state.SetLabel(width_label(p_width) + std::to_string(count) + " plants wanted" + (biome ? ", biome 1" : "") + ", " + std::to_string(attempts) + " attempts");
	veg::limit_width(veg::Width::AVX2);
}

void place_forest(benchmark::State &state) {
	run_place_forest(state, veg::Width::AVX2);
}
BENCHMARK(place_forest)->Args({ 2000, 0 })->Args({ 10000, 0 })->Args({ 20000, 1 })->Args({ 40000, 0 })->Unit(benchmark::kMillisecond);

void place_forest_sse2(benchmark::State &state) {
	run_place_forest(state, veg::Width::SSE2);
}
BENCHMARK(place_forest_sse2)->Args({ 10000, 0 })->Args({ 20000, 1 })->Args({ 40000, 0 })->Unit(benchmark::kMillisecond);

void place_forest_scalar(benchmark::State &state) {
	run_place_forest(state, veg::Width::SCALAR);
}
BENCHMARK(place_forest_scalar)->Args({ 10000, 0 })->Args({ 20000, 1 })->Args({ 40000, 0 })->Unit(benchmark::kMillisecond);

// place_around: 2,000 plants wanted in a 40 m disc clear of the forest scatter's exclusions,
// after a first place call filled the area; reported per attempt (30 per plant wanted, the
// limit, since the disc cannot take them all).
void place_around_forest(benchmark::State &state) {
	const int32_t count = 2000;
	int64_t placed = 0;
	for (auto _ : state) {
		state.PauseTiming();
		Ref<VegScatter> s = forest_scatter();
		s->place(SEED, 10000, SPACING, CLUMP_SCALE, CLUMP, 0.8f, 1.3f);
		state.ResumeTiming();
		PackedFloat32Array plants = s->place_around(SEED + 1, 0.0f, 800.0f, 40.0f, count, SPACING, 0.8f, 1.3f);
		benchmark::DoNotOptimize(plants.ptr());
		state.PauseTiming();
		placed = plants.size() / 4;
		s.unref();
		plants = PackedFloat32Array();
		state.ResumeTiming();
	}
	if (placed >= count) {
		state.SkipWithError("expected the disc to fill before every plant was placed");
		return;
	}
	const int64_t attempts = int64_t(count) * 30;
	state.counters["plants"] = double(placed);
	state.SetItemsProcessed(int64_t(state.iterations()) * attempts);
	state.SetLabel(std::to_string(count) + " plants wanted, r 40, " + std::to_string(attempts) + " attempts");
}
BENCHMARK(place_around_forest)->Unit(benchmark::kMillisecond);

// Attempts of a place call without clumps or biome: 3 draws per rejected
// attempt, 5 per accepted one, replayed until every plant was seen.
int64_t attempts_plain(const PackedFloat32Array &p_plants, int32_t p_count, int32_t p_seed, float p_xmin, float p_xspan, float p_zmin, float p_zspan) {
	const int64_t placed = p_plants.size() / 4;
	if (placed < p_count) {
		return int64_t(p_count) * 30;
	}
	veg::ScatterRng rng(p_seed, veg::ScatterRng::PLACE_MUL, veg::ScatterRng::PLACE_ADD);
	int64_t attempts = 0;
	for (int64_t k = 0; k < placed;) {
		const float x = rng.draw() * p_xspan + p_xmin;
		const float z = rng.draw() * p_zspan + p_zmin;
		rng.draw();
		attempts++;
		if (x == p_plants[k * 4] && z == p_plants[k * 4 + 1]) {
			rng.draw();
			rng.draw();
			k++;
		}
	}
	return attempts;
}

// One place call on a fresh scatter of half side p_half, no clumps, no
// biome; reported per attempt.
void run_place_plain(benchmark::State &state, float p_half, float p_spacing, const char *p_what) {
	const int32_t count = int32_t(state.range(0));
	int64_t attempts = 0;
	int64_t placed = 0;
	for (auto _ : state) {
		state.PauseTiming();
		Ref<VegScatter> s = memnew(VegScatter);
		s->set_area(p_half);
		state.ResumeTiming();
		PackedFloat32Array plants = s->place(SEED, count, p_spacing, 1.0f, 0.0f, 0.8f, 1.3f);
		benchmark::DoNotOptimize(plants.ptr());
		state.PauseTiming();
		if (attempts == 0) {
			attempts = attempts_plain(plants, count, SEED, -p_half, p_half - -p_half, -p_half, p_half - -p_half);
			placed = plants.size() / 4;
		}
		s.unref();
		plants = PackedFloat32Array();
		state.ResumeTiming();
	}
	state.counters["plants"] = double(placed);
	state.counters["per_attempt"] = benchmark::Counter(double(attempts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	state.SetItemsProcessed(int64_t(state.iterations()) * attempts);
	state.SetLabel(std::string(p_what) + ", " + std::to_string(count) + " plants wanted, " + std::to_string(placed) + " placed, " + std::to_string(attempts) + " attempts");
}

// Bounds of +-1e11, beyond the int32 cell range (+-1.7e10): every candidate
// falls in an overflow cell.
void place_far(benchmark::State &state) {
	run_place_plain(state, 1.0e11f, 3.0f, "set_area(1e11), spacing 3");
}
BENCHMARK(place_far)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// A spacing of 1e4 over a 2e7 m square: the spacing test reaches 1251 cells
// around every candidate.
void place_wide(benchmark::State &state) {
	run_place_plain(state, 1.0e7f, 1.0e4f, "set_area(1e7), spacing 1e4");
}
BENCHMARK(place_wide)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A 2e4 m square with spacing 1000 holds about 280 plants: nearly every
// attempt of a call for 10,000 meets a full area.
void place_full(benchmark::State &state) {
	run_place_plain(state, 1.0e4f, 1000.0f, "set_area(1e4), spacing 1000");
}
BENCHMARK(place_full)->Arg(10000)->Unit(benchmark::kMillisecond);

// A spacing of 1000 after the default forest of spacing 3 (40,000 plants):
// every candidate's reach covers thousands of the forest's cells.
// Argument 0: 0 for place over the forest's own square, 1 for place over
// set_area(1e4) (mostly beyond the forest), 2 for place_around a 3000 m disc
// centred in the forest, 3 for place_around a 10 m disc 920 m off the forest's
// corner over set_area(1e4) (only the corner's plants block). Each call wants 1,000 plants and places far fewer,
// so it makes all its 30,000 attempts; reported per attempt.
void place_huge_spacing(benchmark::State &state) {
	const int32_t count = 1000;
	const int64_t mode = state.range(0);
	int64_t placed = 0;
	for (auto _ : state) {
		state.PauseTiming();
		Ref<VegScatter> s = forest_scatter();
		s->place(SEED, 40000, SPACING, CLUMP_SCALE, CLUMP, 0.8f, 1.3f);
		if (mode == 1 || mode == 3) {
			s->set_area(1.0e4f);
		}
		state.ResumeTiming();
		PackedFloat32Array plants;
		if (mode == 2) {
			plants = s->place_around(SEED + 1, 0.0f, 800.0f, 3000.0f, count, 1000.0f, 0.8f, 1.3f);
		} else if (mode == 3) {
			plants = s->place_around(SEED + 1, 2650.0f, 2650.0f, 10.0f, count, 1000.0f, 0.8f, 1.3f);
		} else {
			plants = s->place(SEED + 1, count, 1000.0f, CLUMP_SCALE, 0.0f, 0.8f, 1.3f);
		}
		benchmark::DoNotOptimize(plants.ptr());
		state.PauseTiming();
		placed = plants.size() / 4;
		s.unref();
		plants = PackedFloat32Array();
		state.ResumeTiming();
	}
	if (placed >= count) {
		state.SkipWithError("expected the call to run out of attempts");
		return;
	}
	const int64_t attempts = int64_t(count) * 30;
	state.counters["plants"] = double(placed);
	state.counters["per_attempt"] = benchmark::Counter(double(attempts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	state.SetItemsProcessed(int64_t(state.iterations()) * attempts);
	const char *what[4] = { "place over the forest", "place over set_area(1e4)", "place_around r 3000", "place_around r 10 off the corner" };
	state.SetLabel(std::string(what[mode]) + ", spacing 1000 after 40000 plants of spacing 3, " + std::to_string(placed) + " placed, " + std::to_string(attempts) + " attempts");
}
BENCHMARK(place_huge_spacing)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// Heap a scatter keeps per accepted plant beside its 16-byte result, from the
// allocator's own count of bytes in use (glibc: the arena's and the mapped
// blocks'), after one place call.
// Argument 0: 0 for a sparse forest (set_area(1e6), spacing -20: no spacing
// test, one plant per 4,000,000 m^2 at a million), 1 for the dense default
// forest (spacing 3).
void scatter_memory(benchmark::State &state) {
#if defined(__GLIBC__)
	const bool dense = state.range(0) == 1;
	const int32_t count = int32_t(state.range(1));
	double per_plant = 0.0;
	int64_t placed = 0;
	for (auto _ : state) {
		state.PauseTiming();
		malloc_trim(0);
		const struct mallinfo2 m0 = mallinfo2();
		const size_t before = m0.uordblks + m0.hblkhd;
		state.ResumeTiming();
		Ref<VegScatter> s = dense ? forest_scatter() : Ref<VegScatter>(memnew(VegScatter));
		if (!dense) {
			s->set_area(1.0e6f);
		}
		PackedFloat32Array plants = dense ? s->place(SEED, count, SPACING, CLUMP_SCALE, CLUMP, 0.8f, 1.3f) : s->place(1, count, -20.0f, 100.0f, 0.0f, 0.5f, 1.0f);
		state.PauseTiming();
		placed = plants.size() / 4;
		const struct mallinfo2 m1 = mallinfo2();
		const size_t after = m1.uordblks + m1.hblkhd;
		per_plant = (double(after) - double(before) - double(plants.size()) * 4.0) / double(placed > 0 ? placed : 1);
		s.unref();
		plants = PackedFloat32Array();
		state.ResumeTiming();
	}
	state.counters["bytes_per_plant"] = per_plant;
	state.counters["plants"] = double(placed);
	state.SetLabel(std::string(dense ? "dense forest" : "sparse forest") + ", " + std::to_string(placed) + " plants, " + std::to_string(int64_t(per_plant + 0.5)) + " bytes per plant beside the result");
#else
	state.SkipWithError("needs glibc's malloc statistics");
#endif
}
BENCHMARK(scatter_memory)->Args({ 0, 1000000 })->Args({ 1, 40000 })->Iterations(1)->Unit(benchmark::kMillisecond);

PackedFloat32Array fifty_shapes() {
	PackedFloat32Array shapes;
	veg::ScatterRng rng(99, 977, 13);
	for (int k = 0; k < 50; k++) {
		shapes.push_back(rng.draw_range(-1900.0f, 1900.0f));
		shapes.push_back(rng.draw_range(-1900.0f, 1900.0f));
		shapes.push_back(rng.draw_range(5.0f, 40.0f));
		shapes.push_back(rng.draw_range(5.0f, 25.0f));
		shapes.push_back(rng.draw_angle());
		shapes.push_back(float(k % 3));
	}
	return shapes;
}

// Argument 0: the default biome ring (far away); 1: a ring across the map.
// p_width keeps the kernels at that width for the run.
void run_render_forest_map(benchmark::State &state, veg::Width p_width) {
	veg::limit_width(p_width);
	Ref<VegScatter> s = forest_scatter();
	if (state.range(0) == 1) {
		s->set_biome(300.0f, -200.0f, 600.0f, 1100.0f);
	}
	s->place(SEED, 10000, SPACING, CLUMP_SCALE, CLUMP, 0.8f, 1.3f);
	if (s->get_occupancy_grid().get_spot_count() != 10000) {
		state.SkipWithError("expected 10,000 plants in the grid");
		return;
	}
	const PackedFloat32Array shapes = fifty_shapes();
	const int32_t side = 1024;
	for (auto _ : state) {
		Ref<Image> img = s->render_map(-2000.0f, -2000.0f, 2000.0f, 2000.0f, side, side, shapes);
		benchmark::DoNotOptimize(img.ptr());
	}
	state.counters["per_pixel"] = benchmark::Counter(double(side) * double(side), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
	state.SetLabel(width_label(p_width) + (state.range(0) == 1 ? "ring across the map, " : "default ring, ") + std::to_string(side * side) + " pixels");
	veg::limit_width(veg::Width::AVX2);
}

void render_forest_map(benchmark::State &state) {
	run_render_forest_map(state, veg::Width::AVX2);
}
BENCHMARK(render_forest_map)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void render_forest_map_sse2(benchmark::State &state) {
	run_render_forest_map(state, veg::Width::SSE2);
}
BENCHMARK(render_forest_map_sse2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void render_forest_map_scalar(benchmark::State &state) {
	run_render_forest_map(state, veg::Width::SCALAR);
}
BENCHMARK(render_forest_map_scalar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
