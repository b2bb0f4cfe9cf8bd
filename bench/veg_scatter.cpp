// Speed of VegScatter's hot paths: placement attempts and the ground map.
//
//   place:      a fresh scatter over the default 4000 m square with 8 exclusions,
//               clumps on; reported per attempt (accepted or rejected).
//   render_map: 1024 x 1024 pixels over the default area with 10,000 plants in
//               the grid and 50 shapes; reported per pixel.
#include "host_env.hpp"

#include <godot_cpp/classes/image.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/memory.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>

#include <benchmark/benchmark.h>

#include <string>

#include "vegetation/scatter_random.hpp"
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
int64_t attempts_of(const PackedFloat32Array &p_plants, int32_t p_count) {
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
		attempts++;
		if (x == p_plants[k * 4] && z == p_plants[k * 4 + 1]) {
			rng.draw();
			rng.draw();
			k++;
		}
	}
	return attempts;
}

void place_forest(benchmark::State &state) {
	const int32_t count = int32_t(state.range(0));
	int64_t attempts = 0;
	int64_t placed = 0;
	for (auto _ : state) {
		state.PauseTiming();
		Ref<VegScatter> s = forest_scatter();
		state.ResumeTiming();
		PackedFloat32Array plants = s->place(SEED, count, SPACING, CLUMP_SCALE, CLUMP, 0.8f, 1.3f);
		benchmark::DoNotOptimize(plants.ptr());
		state.PauseTiming();
		if (attempts == 0) {
			attempts = attempts_of(plants, count);
			placed = plants.size() / 4;
		}
		s.unref();
		plants = PackedFloat32Array();
		state.ResumeTiming();
	}
	state.counters["plants"] = double(placed);
	state.counters["per_attempt"] = benchmark::Counter(double(attempts), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
	state.SetItemsProcessed(int64_t(state.iterations()) * attempts);
	state.SetLabel(std::to_string(count) + " plants wanted, " + std::to_string(attempts) + " attempts");
}
BENCHMARK(place_forest)->Arg(2000)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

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
void render_forest_map(benchmark::State &state) {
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
	state.SetLabel(std::string(state.range(0) == 1 ? "ring across the map, " : "default ring, ") + std::to_string(side * side) + " pixels");
}
BENCHMARK(render_forest_map)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	testenv::load_library();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	testenv::unload_library();
	return 0;
}
