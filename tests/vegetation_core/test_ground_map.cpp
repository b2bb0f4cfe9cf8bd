// The scatter's ground map: ground colours, darkened plant discs, the
// caller's shapes, and sizes it refuses.

#include "host_env.hpp"

#include <godot_cpp/classes/image.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <host/error_channel.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "vegetation/ground_colour.hpp"
#include "vegetation/scatter_random.hpp"
#include "vegetation/veg_scatter.h"

using namespace godot;

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();

struct Rgb {
	uint8_t r, g, b;
	bool operator==(const Rgb &p_o) const { return r == p_o.r && g == p_o.g && b == p_o.b; }
};

std::ostream &operator<<(std::ostream &os, const Rgb &c) {
	return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

Rgb pixel(const Ref<Image> &p_img, int p_row, int p_col) {
	const PackedByteArray d = p_img->get_data();
	const int64_t at = (int64_t(p_row) * p_img->get_width() + p_col) * 3;
	return { d[at], d[at + 1], d[at + 2] };
}

Ref<VegScatter> make_scatter() {
	Ref<VegScatter> s = ClassDB::instantiate("VegScatter");
	return s;
}

PackedFloat32Array floats(std::initializer_list<float> p_values) {
	PackedFloat32Array a;
	for (float v : p_values) {
		a.push_back(v);
	}
	return a;
}

// max(lo, trunc(v)) or min(hi, trunc(v)) as numbers: infinities clamp. NaN
// (0 / 0 on a zero-sized rectangle) counts as below every index.
int64_t clamp_index(float p_v, int64_t p_lo, int64_t p_hi, bool p_is_first) {
	int64_t t;
	if (std::isnan(p_v) || p_v <= -1e18f) {
		t = INT64_MIN;
	} else if (p_v >= 1e18f) {
		t = INT64_MAX;
	} else {
		t = int64_t(p_v);
	}
	return p_is_first ? (t > p_lo ? t : p_lo) : (t < p_hi ? t : p_hi);
}

// The ground map computed pixel by pixel, as plainly as the formulas read,
// from the scatter's public pieces.
std::vector<uint8_t> reference_map(const VegScatter &p_s, float x0, float z0, float x1, float z1, int w, int h, const PackedFloat32Array &p_shapes) {
	std::vector<uint8_t> px(size_t(w) * size_t(h) * 3);
	const float cw = (x1 - x0) / float(w);
	const float ch = (z1 - z0) / float(h);
	for (int i = 0; i < h; i++) {
		for (int j = 0; j < w; j++) {
			const float xc = (float(j) + 0.5f) * cw + x0;
			const float zc = (float(i) + 0.5f) * ch + z0;
			const float p = veg::value_noise(xc / 260.0f, zc / 260.0f, 3u);
			const float q = veg::value_noise(xc / 60.0f, zc / 60.0f, 5u);
			const float P = 0.6f * p + 0.4f * q;
			const float D = p_s.biome_weight(xc, zc);
			veg::ground_colour(P, D, &px[(size_t(i) * w + j) * 3]);
		}
	}
	p_s.get_occupancy_grid().for_each_spot([&](const veg::OccupiedSpot &s) {
		const float rr = 0.6f * cw > 0.45f * s.r ? 0.6f * cw : 0.45f * s.r;
		const float J = s.r >= 6.0f ? 0.55f : 0.8f;
		const int64_t i0 = clamp_index((s.z - rr - z0) / ch, 0, h - 1, true);
		const int64_t i1 = clamp_index((s.z + rr - z0) / ch, 0, h - 1, false);
		const int64_t j0 = clamp_index((s.x - rr - x0) / cw, 0, w - 1, true);
		const int64_t j1 = clamp_index((s.x + rr - x0) / cw, 0, w - 1, false);
		if (i0 > i1 || j0 > j1) {
			return;
		}
		for (int64_t i = i0; i <= i1; i++) {
			for (int64_t j = j0; j <= j1; j++) {
				const float dx = ((float(j) + 0.5f) * cw + x0) - s.x;
				const float dz = ((float(i) + 0.5f) * ch + z0) - s.z;
				if (dx * dx + dz * dz <= rr * rr) {
					uint8_t *o = &px[(size_t(i) * w + size_t(j)) * 3];
					o[0] = uint8_t(float(o[0]) * J * 0.8f);
					o[1] = uint8_t(float(o[1]) * J);
					o[2] = uint8_t(float(o[2]) * J * 0.7f);
				}
			}
		}
	});
	for (int64_t k = 0; 6 * (k + 1) <= p_shapes.size(); k++) {
		const float x = p_shapes[6 * k], z = p_shapes[6 * k + 1], hx = p_shapes[6 * k + 2], hz = p_shapes[6 * k + 3];
		const float angle = p_shapes[6 * k + 4];
		const int kind = int(p_shapes[6 * k + 5]);
		const Rgb colour = kind == 1 ? Rgb{ 128, 96, 66 } : (kind == 2 ? Rgb{ 70, 66, 62 } : Rgb{ 150, 145, 138 });
		const float rb = std::sqrt(hx * hx + hz * hz);
		const int64_t i0 = clamp_index((z - rb - z0) / ch, 0, h - 1, true);
		const int64_t i1 = clamp_index((z + rb - z0) / ch, 0, h - 1, false);
		const int64_t j0 = clamp_index((x - rb - x0) / cw, 0, w - 1, true);
		const int64_t j1 = clamp_index((x + rb - x0) / cw, 0, w - 1, false);
		if (i1 < i0 || j1 < j0) {
			continue;
		}
		const float ca = std::cos(angle);
		const float sa = std::sin(angle);
		for (int64_t i = i0; i <= i1; i++) {
			for (int64_t j = j0; j <= j1; j++) {
				const float dx = ((float(j) + 0.5f) * cw + x0) - x;
				const float dz = ((float(i) + 0.5f) * ch + z0) - z;
				if (std::fabs(dx * ca - dz * sa) <= 0.5f * cw + hx && std::fabs(dx * sa + dz * ca) <= 0.5f * ch + hz) {
					uint8_t *o = &px[(size_t(i) * w + size_t(j)) * 3];
					o[0] = colour.r;
					o[1] = colour.g;
					o[2] = colour.b;
				}
			}
		}
	}
	return px;
}

void expect_matches_reference(const Ref<VegScatter> &p_s, float x0, float z0, float x1, float z1, int w, int h, const PackedFloat32Array &p_shapes, const char *p_what) {
	Ref<Image> img = p_s->call("render_map", x0, z0, x1, z1, w, h, p_shapes);
	ASSERT_TRUE(img.is_valid()) << p_what;
	EXPECT_EQ(img->get_width(), w);
	EXPECT_EQ(img->get_height(), h);
	EXPECT_EQ(img->get_format(), Image::FORMAT_RGB8);
	EXPECT_FALSE(img->has_mipmaps());
	const PackedByteArray data = img->get_data();
	const std::vector<uint8_t> expected = reference_map(*p_s.ptr(), x0, z0, x1, z1, w, h, p_shapes);
	ASSERT_EQ(data.size(), int64_t(expected.size())) << p_what;
	int64_t wrong = 0;
	int64_t first = -1;
	for (int64_t k = 0; k < data.size(); k++) {
		if (data[k] != expected[size_t(k)]) {
			wrong++;
			first = first < 0 ? k : first;
		}
	}
	EXPECT_EQ(wrong, 0) << p_what << ": first wrong byte " << first << " (pixel " << first / 3 << ")";
}

} // namespace

TEST(VegGroundMap, GroundColourTable) {
	struct Case {
		float P, D;
		Rgb rgb;
	};
	const Case cases[] = {
		{ 0.0f, 0.0f, { 198, 168, 119 } },
		{ 0.0f, 1.0f, { 143, 143, 90 } },
		{ 1.0f, 0.0f, { 173, 142, 99 } },
		{ 1.0f, 1.0f, { 133, 133, 82 } },
	};
	for (const Case &c : cases) {
		uint8_t out[3];
		veg::ground_colour(c.P, c.D, out);
		EXPECT_EQ((Rgb{ out[0], out[1], out[2] }), c.rgb) << "P " << c.P << " D " << c.D;
	}
	// Clamping: below 0 is 0, above 1 is 255, NaN is stored as 0.
	EXPECT_EQ(veg::unit_byte(-0.5f), 0);
	EXPECT_EQ(veg::unit_byte(1.5f), 255);
	EXPECT_EQ(veg::unit_byte(1.0f), 255);
	EXPECT_EQ(veg::unit_byte(NaN), 0);
}

TEST(VegGroundMap, DarkeningTable) {
	struct Case {
		Rgb start;
		std::vector<float> spot_radii; // applied in this order
		Rgb result;
	};
	const Case cases[] = {
		{ { 198, 168, 119 }, { 1.0f }, { 126, 134, 66 } },
		{ { 198, 168, 119 }, { 1.0f, 5.9f }, { 80, 107, 36 } },
		{ { 198, 168, 119 }, { 6.0f }, { 87, 92, 45 } },
		{ { 100, 100, 100 }, { 2.0f }, { 64, 80, 56 } },
		{ { 100, 100, 100 }, { 6.0f }, { 44, 55, 38 } },
		// Spots of both factors: the order decides the last unit (red and
		// blue reach 0 either way here).
		{ { 3, 3, 3 }, { 1.0f, 6.0f }, { 0, 1, 0 } },
		{ { 3, 3, 3 }, { 6.0f, 1.0f }, { 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		uint8_t px[3] = { c.start.r, c.start.g, c.start.b };
		for (float r : c.spot_radii) {
			veg::darken_pixel(px, veg::plant_shade(r));
		}
		EXPECT_EQ((Rgb{ px[0], px[1], px[2] }), c.result) << c.start;
	}
}

TEST(VegGroundMap, GroundPassAcrossBiomeRings) {
	// The ground pass alone (empty grid, no shapes), against the per-pixel
	// formulas, with rings that cross the map, lie beside it, have zero,
	// negative and huge widths, or no meaning at all.
	struct Ring {
		float cx, cz, r_in, r_out;
	};
	const Ring rings[] = {
		{ 1e9f, 1e9f, 0.0f, 1.0f }, // the default: weight 0 everywhere
		{ 0.0f, 0.0f, 100.0f, 100.0f },
		{ 0.0f, 0.0f, 300.0f, 700.0f },
		{ 50.0f, -20.0f, 700.0f, 300.0f },
		{ 0.0f, 0.0f, -50.0f, 20.0f },
		{ 10.0f, 10.0f, 1e9f, 1e9f + 64.0f },
		{ -100.0f, 80.0f, 2000.0f, 3000.0f },
		{ 900.0f, 650.0f, 10.0f, 40.0f }, // at a corner of the map
		{ 0.0f, 0.0f, 0.0f, 0.0f },
	};
	for (const Ring &r : rings) {
		Ref<VegScatter> s = make_scatter();
		s->set_biome(r.cx, r.cz, r.r_in, r.r_out);
		expect_matches_reference(s, -800.0f, -700.0f, 900.0f, 650.0f, 97, 83, PackedFloat32Array(), "ring");
	}
}

TEST(VegGroundMap, PixelsSampleTheirCentresRowsAlongZ) {
	// Row 0 is the z0 edge and column 0 the x0 edge: a ring centred in the
	// top-left corner pixel turns only that corner to the biome colour.
	Ref<VegScatter> s = make_scatter();
	s->set_biome(5.0f, 5.0f, 2.0f, 2.0f);
	Ref<Image> img = s->render_map(0.0f, 0.0f, 100.0f, 50.0f, 10, 5, PackedFloat32Array());
	ASSERT_TRUE(img.is_valid());
	const float P00 = 0.6f * veg::value_noise(5.0f / 260.0f, 5.0f / 260.0f, 3u) + 0.4f * veg::value_noise(5.0f / 60.0f, 5.0f / 60.0f, 5u);
	uint8_t expected[3];
	veg::ground_colour(P00, 1.0f, expected);
	EXPECT_EQ(pixel(img, 0, 0), (Rgb{ expected[0], expected[1], expected[2] }));
	const float P01 = 0.6f * veg::value_noise(15.0f / 260.0f, 5.0f / 260.0f, 3u) + 0.4f * veg::value_noise(15.0f / 60.0f, 5.0f / 60.0f, 5u);
	veg::ground_colour(P01, 0.0f, expected);
	EXPECT_EQ(pixel(img, 0, 1), (Rgb{ expected[0], expected[1], expected[2] }));
}

TEST(VegGroundMap, PlantsDarkenTheirDiscs) {
	Ref<VegScatter> plain = make_scatter();
	Ref<VegScatter> s = make_scatter();
	// Pixels of 1 m: centres at j + 0.5. rr = 0.45 * 10 = 4.5 exactly, so the
	// centre (7.5, 2.5) lies exactly on the rim of the spot at (3, 2.5).
	s->occupy(3.0f, 2.5f, 10.0f);
	// A tiny plant still darkens the pixel under it: rr is 0.6 pixel at least.
	s->occupy(20.5f, 20.5f, 0.1f);
	Ref<Image> before = plain->render_map(0.0f, 0.0f, 32.0f, 32.0f, 32, 32, PackedFloat32Array());
	Ref<Image> after = s->render_map(0.0f, 0.0f, 32.0f, 32.0f, 32, 32, PackedFloat32Array());
	ASSERT_TRUE(before.is_valid());
	ASSERT_TRUE(after.is_valid());
	auto darkened = [&](int row, int col, float r) {
		const Rgb b = pixel(before, row, col);
		uint8_t px[3] = { b.r, b.g, b.b };
		veg::darken_pixel(px, veg::plant_shade(r));
		return Rgb{ px[0], px[1], px[2] };
	};
	EXPECT_EQ(pixel(after, 2, 7), darkened(2, 7, 10.0f)); // on the rim
	EXPECT_EQ(pixel(after, 2, 8), pixel(before, 2, 8)); // just outside
	EXPECT_EQ(pixel(after, 2, 3), darkened(2, 3, 10.0f));
	EXPECT_EQ(pixel(after, 20, 20), darkened(20, 20, 0.1f));
	EXPECT_EQ(pixel(after, 20, 21), pixel(before, 20, 21));
	EXPECT_EQ(pixel(after, 21, 20), pixel(before, 21, 20));
	expect_matches_reference(s, 0.0f, 0.0f, 32.0f, 32.0f, 32, 32, PackedFloat32Array(), "two spots");
}

TEST(VegGroundMap, OverlappingSpotsDarkenOnceEachInGridOrder) {
	// Find a pixel whose ground bytes end differently depending on which of
	// two spots of different factors is applied first, then put one spot of
	// each kind over it, in cells that enter the grid in either order.
	Ref<VegScatter> plain = make_scatter();
	const int w = 16;
	const int h = 256;
	Ref<Image> ground = plain->render_map(0.0f, 0.0f, 16.0f, 256.0f, w, h, PackedFloat32Array());
	ASSERT_TRUE(ground.is_valid());
	int row = -1;
	for (int i = 0; i < h && row < 0; i++) {
		const Rgb g = pixel(ground, i, 7);
		uint8_t a[3] = { g.r, g.g, g.b };
		uint8_t b[3] = { g.r, g.g, g.b };
		veg::darken_pixel(a, 0.8f);
		veg::darken_pixel(a, 0.55f);
		veg::darken_pixel(b, 0.55f);
		veg::darken_pixel(b, 0.8f);
		if (!(Rgb{ a[0], a[1], a[2] } == Rgb{ b[0], b[1], b[2] })) {
			row = i;
		}
	}
	ASSERT_GE(row, 0);
	const float zc = float(row) + 0.5f;
	// Pixel (row, 7) has its centre at x 7.5: the small spot at x 7.0 lies in
	// cell 0, the large one at x 8.5 in cell 1; both cover that centre.
	Ref<VegScatter> small_first = make_scatter();
	small_first->occupy(7.0f, zc, 2.0f);
	small_first->occupy(8.5f, zc, 6.0f);
	Ref<VegScatter> large_first = make_scatter();
	large_first->occupy(8.5f, zc, 6.0f);
	large_first->occupy(7.0f, zc, 2.0f);
	Ref<Image> a = small_first->render_map(0.0f, 0.0f, 16.0f, 256.0f, w, h, PackedFloat32Array());
	Ref<Image> b = large_first->render_map(0.0f, 0.0f, 16.0f, 256.0f, w, h, PackedFloat32Array());
	const Rgb g = pixel(ground, row, 7);
	uint8_t ea[3] = { g.r, g.g, g.b };
	veg::darken_pixel(ea, 0.8f);
	veg::darken_pixel(ea, 0.55f);
	uint8_t eb[3] = { g.r, g.g, g.b };
	veg::darken_pixel(eb, 0.55f);
	veg::darken_pixel(eb, 0.8f);
	EXPECT_EQ(pixel(a, row, 7), (Rgb{ ea[0], ea[1], ea[2] }));
	EXPECT_EQ(pixel(b, row, 7), (Rgb{ eb[0], eb[1], eb[2] }));
}

TEST(VegGroundMap, ShapesPaintOverPlantsAndGround) {
	Ref<VegScatter> s = make_scatter();
	s->occupy(10.0f, 10.0f, 4.0f);
	struct Case {
		float kind;
		Rgb colour;
	};
	const Case kinds[] = {
		{ 1.0f, { 128, 96, 66 } },
		{ 1.9f, { 128, 96, 66 } },
		{ 2.0f, { 70, 66, 62 } },
		{ 2.99f, { 70, 66, 62 } },
		{ 0.0f, { 150, 145, 138 } },
		{ -0.5f, { 150, 145, 138 } },
		{ 3.0f, { 150, 145, 138 } },
		{ -1.0f, { 150, 145, 138 } },
	};
	for (const Case &c : kinds) {
		Ref<Image> img = s->render_map(0.0f, 0.0f, 20.0f, 20.0f, 20, 20, floats({ 10.0f, 10.0f, 2.0f, 1.0f, 0.0f, c.kind }));
		ASSERT_TRUE(img.is_valid());
		EXPECT_EQ(pixel(img, 10, 10), c.colour) << "kind " << c.kind;
		// Half a pixel more than the half extents: columns 7 to 12, rows 8 to 11.
		EXPECT_EQ(pixel(img, 10, 8), c.colour) << "kind " << c.kind;
		EXPECT_EQ(pixel(img, 9, 11), c.colour) << "kind " << c.kind;
		EXPECT_FALSE(pixel(img, 10, 13) == c.colour) << "kind " << c.kind;
	}
	// A thin shape still shows as one pixel column.
	Ref<Image> thin = s->render_map(0.0f, 0.0f, 20.0f, 20.0f, 20, 20, floats({ 3.5f, 3.5f, 0.01f, 0.01f, 0.0f, 2.0f }));
	EXPECT_EQ(pixel(thin, 3, 3), (Rgb{ 70, 66, 62 }));
	// Rotated shapes, later shapes over earlier ones, and a trailing partial
	// group (11 floats draw one shape) against the formulas.
	expect_matches_reference(s, 0.0f, 0.0f, 20.0f, 20.0f, 40, 40,
			floats({ 10.0f, 10.0f, 6.0f, 1.5f, 0.6f, 1.0f, 8.0f, 12.0f, 2.0f, 4.0f, -1.2f, 2.0f }), "two rotated shapes");
	expect_matches_reference(s, 0.0f, 0.0f, 20.0f, 20.0f, 40, 40,
			floats({ 10.0f, 10.0f, 6.0f, 1.5f, 0.6f, 1.0f, 8.0f, 12.0f, 2.0f, 4.0f, -1.2f }), "eleven floats");
	Ref<Image> one = s->render_map(0.0f, 0.0f, 20.0f, 20.0f, 40, 40, floats({ 10.0f, 10.0f, 6.0f, 1.5f, 0.6f, 1.0f, 8.0f, 12.0f, 2.0f, 4.0f, -1.2f }));
	Ref<Image> single = s->render_map(0.0f, 0.0f, 20.0f, 20.0f, 40, 40, floats({ 10.0f, 10.0f, 6.0f, 1.5f, 0.6f, 1.0f }));
	EXPECT_TRUE(one->get_data() == single->get_data());
}

TEST(VegGroundMap, ScatteredForestMatchesTheFormulas) {
	Ref<VegScatter> s = make_scatter();
	s->set_area(300.0f);
	s->set_biome(40.0f, -30.0f, 80.0f, 200.0f);
	s->add_exclusion_rect(0.0f, 0.0f, 80.0f, 6.0f, 0.3f);
	s->place(3, 600, 2.0f, 50.0f, 0.5f, 0.8f, 1.2f);
	s->place(4, 60, 7.0f, 50.0f, 0.0f, 1.0f, 1.0f);
	s->place_around(5, -120.0f, 90.0f, 40.0f, 80, 1.0f, 0.5f, 0.7f);
	const PackedFloat32Array shapes = floats({ 0.0f, 0.0f, 80.0f, 6.0f, 0.3f, 2.0f, 150.0f, -150.0f, 12.0f, 9.0f, 1.0f, 1.0f });
	expect_matches_reference(s, -300.0f, -300.0f, 300.0f, 300.0f, 150, 120, shapes, "forest");
	// An inverted and a zero-width rectangle follow the same formulas.
	expect_matches_reference(s, 300.0f, 300.0f, -300.0f, -300.0f, 50, 40, shapes, "inverted");
	expect_matches_reference(s, 10.0f, -300.0f, 10.0f, 300.0f, 8, 40, shapes, "zero width");
}

TEST(VegGroundMap, ExtremeSpotsAndRingsStayInBounds) {
	// A spot far larger than the map darkens every pixel; a NaN ring gives
	// black ground but a whole image.
	Ref<VegScatter> s = make_scatter();
	s->occupy(0.0f, 0.0f, 1e10f);
	Ref<VegScatter> plain = make_scatter();
	Ref<Image> a = s->render_map(-50.0f, -50.0f, 50.0f, 50.0f, 16, 16, PackedFloat32Array());
	Ref<Image> b = plain->render_map(-50.0f, -50.0f, 50.0f, 50.0f, 16, 16, PackedFloat32Array());
	ASSERT_TRUE(a.is_valid());
	for (int i = 0; i < 16; i++) {
		for (int j = 0; j < 16; j++) {
			const Rgb g = pixel(b, i, j);
			uint8_t px[3] = { g.r, g.g, g.b };
			veg::darken_pixel(px, 0.55f);
			ASSERT_EQ(pixel(a, i, j), (Rgb{ px[0], px[1], px[2] }));
		}
	}
	Ref<VegScatter> n = make_scatter();
	n->set_biome(NaN, 0.0f, 10.0f, 20.0f);
	Ref<Image> c = n->render_map(-50.0f, -50.0f, 50.0f, 50.0f, 8, 8, floats({ NaN, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1e30f, 1e30f, 0.0f, 2.0f }));
	ASSERT_TRUE(c.is_valid());
	EXPECT_EQ(pixel(c, 0, 0), (Rgb{ 70, 66, 62 })); // the huge second shape covers all
}

TEST(VegGroundMap, RefusedSizes) {
	struct Case {
		const char *what;
		float x0, z0, x1, z1;
		int32_t w, h;
	};
	const float inf = std::numeric_limits<float>::infinity();
	const Case cases[] = {
		{ "zero width", 0, 0, 1, 1, 0, 10 },
		{ "negative height", 0, 0, 1, 1, 10, -1 },
		{ "too wide", 0, 0, 1, 1, 16385, 1 },
		{ "too tall", 0, 0, 1, 1, 1, 100000 },
		{ "largest ints", 0, 0, 1, 1, INT32_MAX, INT32_MAX },
		{ "NaN corner", NaN, 0, 1, 1, 4, 4 },
		{ "infinite corner", 0, 0, 1, inf, 4, 4 },
		{ "overflowing width", -3e38f, 0, 3e38f, 1, 4, 4 },
	};
	for (const Case &c : cases) {
		Ref<VegScatter> s = make_scatter();
		host::ErrorCapture capture;
		Ref<Image> img = s->call("render_map", c.x0, c.z0, c.x1, c.z1, c.w, c.h, PackedFloat32Array());
		EXPECT_TRUE(img.is_null()) << c.what;
		EXPECT_EQ(capture.count(), 1u) << c.what;
		EXPECT_TRUE(capture.contains("VegScatter.render_map")) << c.what;
	}
	// The largest side is accepted.
	Ref<VegScatter> s = make_scatter();
	host::ErrorCapture capture;
	Ref<Image> strip = s->render_map(0.0f, 0.0f, 16384.0f, 1.0f, 16384, 1, PackedFloat32Array());
	ASSERT_TRUE(strip.is_valid());
	EXPECT_EQ(strip->get_width(), 16384);
	EXPECT_EQ(capture.count(), 0u);
}
