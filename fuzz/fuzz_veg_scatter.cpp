// VegScatter driven as a script would: bounds, biome ring, exclusions, placement, queries and
// the ground map, in any order with any numbers. Every placement array holds whole groups of
// four, and no more plants than were asked for.
#include "common.hpp"

#include <godot_cpp/classes/image.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>

#include <climits>
#include <cstdio>
#include <cstdlib>

using namespace godot;

namespace {

// A count the library accepts costs 30 attempts per plant, as asked; keep accepted counts small
// so each input stays quick, and leave the refused extremes (negative, too large) as they are.
int32_t plant_count(fuzz::Reader &p_in) {
	// integer(300) yields either a small count in [0, 300] or an edge case: INT32_MIN, INT32_MAX,
	// -1, 0, 1, 1 << 24, a raw u32 or a negated u16.
	const int32_t count = p_in.integer(300);
	// Only large counts up to INT32_MAX / 30 (71582788) are folded: 1 << 24 becomes 16777216 % 301
	// = 78, while INT32_MAX is above the limit and passes through unchanged.
	if (count > 300 && count <= INT32_MAX / 30) {
		return count % 301;
	}
	return count;
}

void check_placements(const PackedFloat32Array &p_pts, int32_t p_count) {
	if (p_pts.size() % 4 != 0) {
		abort();
	}
	// A non-positive count allows no plants, so for -1 only an empty result passes; a size that is
	// not a multiple of four has already aborted above.
	if (p_pts.size() / 4 > (p_count > 0 ? p_count : 0)) {
		abort();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz::begin_input();
	fuzz::Reader in(p_data, p_size);

	Ref<RefCounted> scatter = ClassDB::instantiate("VegScatter");
	if (scatter.is_null()) {
		abort();
	}
	// At most ten operations run, and none starts once the bytes are used up; an operation begun
	// near the end reads zeros for the rest of its values.
	for (int op = 0; op < 10 && !in.empty(); op++) {
		// Residues 0 to 9 are the named cases and 10 falls through to render_map.
		const int kind = in.byte() % 11;
		if (fuzz::verbose()) {
			// Printing each op number lets a finding be replayed step by step.
			std::fprintf(stderr, "op %d\n", kind);
		}
		switch (kind) {
			case 0:
				scatter->call("set_area", in.real());
				break;
			case 1: {
				// Each argument goes into a local first, because C++ leaves the order in which
				// call arguments are evaluated unspecified, and reads made inside the call could
				// take the bytes in a different order.
				const float xmin = in.real();
				const float xmax = in.real();
				const float zmin = in.real();
				const float zmax = in.real();
				scatter->call("set_bounds", xmin, xmax, zmin, zmax);
				break;
			}
			case 2: {
				const float cx = in.real();
				const float cz = in.real();
				const float r_in = in.real();
				const float r_out = in.real();
				scatter->call("set_biome", cx, cz, r_in, r_out);
				break;
			}
			case 3: {
				const float cx = in.real();
				const float cz = in.real();
				const float hx = in.real(100.0f);
				const float hz = in.real(100.0f);
				const float angle = in.real(7.0f);
				scatter->call("add_exclusion_rect", cx, cz, hx, hz, angle);
				break;
			}
			case 4: {
				const float cx = in.real();
				const float cz = in.real();
				const float r = in.real(100.0f);
				scatter->call("add_exclusion_circle", cx, cz, r);
				break;
			}
			case 5: {
				const int32_t seed = (int32_t)in.u32();
				const int32_t count = plant_count(in);
				const float spacing = in.real(20.0f);
				const float clump_scale = in.real(100.0f);
				const float clump = in.real(2.0f);
				const float scale_min = in.real(2.0f);
				const float scale_max = in.real(2.0f);
				const int32_t biome = in.choice();
				if (fuzz::verbose()) {
					std::fprintf(stderr, "place seed=%d count=%d spacing=%g clump_scale=%g clump=%g scale=[%g %g] biome=%d\n", seed, count, spacing, clump_scale, clump, scale_min, scale_max, biome);
				}
				// The result is checked against the count that was actually passed, after
				// plant_count folded it.
				const PackedFloat32Array pts = scatter->call("place", seed, count, spacing, clump_scale, clump, scale_min, scale_max, biome);
				check_placements(pts, count);
				break;
			}
			case 6: {
				const int32_t seed = (int32_t)in.u32();
				const float cx = in.real();
				const float cz = in.real();
				const float r = in.real(200.0f);
				const int32_t count = plant_count(in);
				const float spacing = in.real(20.0f);
				const float scale_min = in.real(2.0f);
				const float scale_max = in.real(2.0f);
				if (fuzz::verbose()) {
					std::fprintf(stderr, "place_around seed=%d c=(%g %g) r=%g count=%d spacing=%g scale=[%g %g]\n", seed, cx, cz, r, count, spacing, scale_min, scale_max);
				}
				const PackedFloat32Array pts = scatter->call("place_around", seed, cx, cz, r, count, spacing, scale_min, scale_max);
				check_placements(pts, count);
				break;
			}
			case 7: {
				const float x = in.real();
				const float z = in.real();
				// The results of these queries are not checked; the op only runs the calls between
				// placements.
				scatter->call("is_free", x, z);
				scatter->call("is_excluded", x, z);
				break;
			}
			case 8: {
				const float x = in.real();
				const float z = in.real();
				scatter->call("biome_weight", x, z);
				break;
			}
			case 9: {
				const float x = in.real();
				const float z = in.real();
				const float scale = in.real(100.0f);
				const int32_t seed = (int32_t)in.u32();
				scatter->call("noise", x, z, scale, seed);
				break;
			}
			default: {
				const float x0 = in.real();
				const float z0 = in.real();
				const float x1 = in.real();
				const float z1 = in.real();
				const int32_t w = in.integer(64);
				const int32_t h = in.integer(64);
				const PackedFloat32Array shapes = in.floats(120);
				Ref<Image> img = scatter->call("render_map", x0, z0, x1, z1, w, h, shapes);
				// The int64_t casts keep width × height × 3 from overflowing int; a 64 by 64 map
				// must hold 12288 bytes, three per pixel.
				if (img.is_valid() && (int64_t)img->get_width() * img->get_height() * 3 != (int64_t)img->get_data().size()) {
					abort();
				}
				break;
			}
		}
	}
	return 0;
}
