// CanopyShadow: sun offsets, disc densities and their stacking, the blur passes, the byte
// conversion of the image and the handling of bad grids and plants.
#include "host_env.hpp"
#include "vegetation/canopy_shadow.h"

#include <godot_cpp/core/class_db.hpp>
#include <host/engine_class_db.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

using namespace godot;

namespace {

PackedFloat32Array placements(std::initializer_list<float> p_values) {
	PackedFloat32Array a;
	for (float v : p_values) {
		a.push_back(v);
	}
	return a;
}

const Vector3 kDown(0, -1, 0);

float cell(const Ref<CanopyShadow> &p_shadow, int p_i, int p_j) {
	return p_shadow->get_grid()[(size_t)(p_j * p_shadow->get_width() + p_i)];
}

// A grid of 1-unit cells over [0, w] x [0, h] with the sun straight down.
Ref<CanopyShadow> unit_grid(int p_w, int p_h) {
	Ref<CanopyShadow> s;
	s.instantiate();
	s->setup(0, 0, (float)p_w, (float)p_h, p_w, p_h, kDown);
	return s;
}

// Puts density p_value into cell (p_i, p_j) of an empty unit grid: a disc of radius 0.5 centred
// on the cell reaches no other cell centre, and 1 - (1 - v)(1 - 0) is v up to one rounding.
void put(const Ref<CanopyShadow> &p_shadow, int p_i, int p_j, float p_value) {
	p_shadow->add(placements({ (float)p_i + 0.5f, (float)p_j + 0.5f, 0, 1 }), 0.5f, 0.0f, p_value);
}

std::vector<uint8_t> bytes_of(const Ref<Image> &p_image) {
	const PackedByteArray d = p_image->get_data();
	return std::vector<uint8_t>(d.ptr(), d.ptr() + d.size());
}

} // namespace

TEST(CanopyShadow, SetupCellSizesAndSunOffsets) {
	struct Case {
		Vector3 sun;
		float off_x;
		float off_z;
	};
	const Case cases[] = {
		{ kDown, 0.0f, 0.0f },
		{ Vector3(1, -1, 0), 1.0f, 0.0f },
		{ Vector3(1, 0, 0), 20.0f, 0.0f }, // a flat sun falls as if y were -0.05
		{ Vector3(2, -2, 0), 1.0f, 0.0f },
		{ Vector3(0, 1, -1), 0.0f, -20.0f }, // so does an upward one
		{ Vector3(-0.5f, -2, 1), -0.25f, 0.5f },
	};
	for (const Case &c : cases) {
		Ref<CanopyShadow> s;
		s.instantiate();
		s->setup(0, 0, 10, 10, 10, 10, c.sun);
		EXPECT_FLOAT_BITS(s->get_cell_x(), 1.0f);
		EXPECT_FLOAT_BITS(s->get_cell_z(), 1.0f);
		EXPECT_FLOAT_BITS(s->get_offset_x(), c.off_x) << c.sun.x << " " << c.sun.y << " " << c.sun.z;
		EXPECT_FLOAT_BITS(s->get_offset_z(), c.off_z) << c.sun.x << " " << c.sun.y << " " << c.sun.z;
		EXPECT_EQ(s->get_grid().size(), 100u);
	}
	Ref<CanopyShadow> s;
	s.instantiate();
	s->setup(-20, 4, 44, 8, 16, 8, kDown);
	EXPECT_FLOAT_BITS(s->get_cell_x(), 4.0f);
	EXPECT_FLOAT_BITS(s->get_cell_z(), 0.5f);
}

TEST(CanopyShadow, TheSunShiftsTheDiscByHeightTimesScale) {
	Ref<CanopyShadow> s;
	s.instantiate();
	s->setup(0, 0, 10, 10, 10, 10, Vector3(1, -1, 0));
	// A plant at x = -4.5 with height 10 and scale 1 casts its disc onto (5.5, 5.5).
	s->add(placements({ -4.5f, 5.5f, 0, 1 }), 1.0f, 10.0f, 1.0f);
	EXPECT_FLOAT_BITS(cell(s, 5, 5), 1.0f);
	// Scale 0.5 halves both the shift and the disc: centre (-2, 1.5) + (5, 0) = (3, 1.5), radius 1.
	s->add(placements({ -2.0f, 1.5f, 0, 0.5f }), 2.0f, 10.0f, 1.0f);
	EXPECT_FLOAT_BITS(cell(s, 2, 1), 0.9375f);
	EXPECT_FLOAT_BITS(cell(s, 3, 1), 0.9375f);
	float total = 0;
	for (float v : s->get_grid()) {
		total += v;
	}
	EXPECT_FLOAT_BITS(total, 2.875f);
}

TEST(CanopyShadow, DiscValuesFallOffAsOneMinusTheFourthPower) {
	Ref<CanopyShadow> one = unit_grid(10, 10);
	one->add(placements({ 5.5f, 5.5f, 0, 1 }), 1.0f, 0.0f, 1.0f);
	Ref<CanopyShadow> two = unit_grid(10, 10);
	two->add(placements({ 5.5f, 5.5f, 0, 1 }), 2.0f, 0.0f, 1.0f);
	for (int j = 0; j < 10; j++) {
		for (int i = 0; i < 10; i++) {
			const int di = std::abs(i - 5), dj = std::abs(j - 5);
			// Radius 1: only the centre cell (its neighbours lie exactly at t = 1).
			EXPECT_FLOAT_BITS(cell(one, i, j), (di == 0 && dj == 0) ? 1.0f : 0.0f) << i << "," << j;
			// Radius 2: t = 0.25 along the axes, 0.5 on the diagonals, 1 two cells away.
			float expected = 0.0f;
			if (di + dj == 0) {
				expected = 1.0f;
			} else if (di + dj == 1) {
				expected = 0.9375f;
			} else if (di == 1 && dj == 1) {
				expected = 0.75f;
			}
			EXPECT_FLOAT_BITS(cell(two, i, j), expected) << i << "," << j;
		}
	}
}

TEST(CanopyShadow, ShadowsStackLikeTranslucentLayers) {
	Ref<CanopyShadow> s = unit_grid(10, 10);
	s->add(placements({ 5.5f, 5.5f, 0, 1, 5.5f, 5.5f, 0, 1 }), 1.0f, 0.0f, 0.5f);
	EXPECT_FLOAT_BITS(cell(s, 5, 5), 0.75f);
	s->add(placements({ 5.5f, 5.5f, 0, 1 }), 1.0f, 0.0f, 0.5f);
	EXPECT_FLOAT_BITS(cell(s, 5, 5), 0.875f);
}

TEST(CanopyShadow, DiscsAreClippedToTheGrid) {
	// Centred left of x0: only column 0 is reached (column 1's centre is 2 away: t = 1).
	Ref<CanopyShadow> s = unit_grid(10, 10);
	s->add(placements({ -0.5f, 5.5f, 0, 1 }), 2.0f, 0.0f, 1.0f);
	EXPECT_FLOAT_BITS(cell(s, 0, 5), 0.9375f);
	EXPECT_FLOAT_BITS(cell(s, 0, 4), 0.75f);
	EXPECT_FLOAT_BITS(cell(s, 0, 6), 0.75f);
	for (int j = 0; j < 10; j++) {
		for (int i = 1; i < 10; i++) {
			EXPECT_FLOAT_BITS(cell(s, i, j), 0.0f) << i << "," << j;
		}
	}
	// Past the far corner, and wholly outside on every side: nothing.
	Ref<CanopyShadow> t = unit_grid(10, 10);
	t->add(placements({ 10.5f, 10.5f, 0, 1, -3, 5, 0, 1, 13, 5, 0, 1, 5, -3, 0, 1, 5, 13, 0, 1, 1e30f, -1e30f, 0, 1 }), 2.0f, 0.0f, 1.0f);
	EXPECT_FLOAT_BITS(cell(t, 9, 9), 0.75f); // (10.5, 10.5) is sqrt(2) from cell (9, 9)'s centre: t = 0.5
	float others = 0;
	for (float v : t->get_grid()) {
		others += v;
	}
	EXPECT_FLOAT_BITS(others, 0.75f);
}

TEST(CanopyShadow, ImageBytesClampAndTruncate) {
	Ref<CanopyShadow> s = unit_grid(4, 1);
	const float values[] = { -0.2f, 0.5f, 1.0f, 1.3f };
	for (int i = 0; i < 4; i++) {
		put(s, i, 0, values[i]);
	}
	const Ref<Image> image = s->image(0);
	ASSERT_TRUE(image.is_valid());
	EXPECT_EQ(image->get_width(), 4);
	EXPECT_EQ(image->get_height(), 1);
	EXPECT_EQ(image->get_format(), Image::FORMAT_L8);
	EXPECT_FALSE(image->has_mipmaps());
	const std::vector<uint8_t> expected = { 0, 127, 255, 255 };
	EXPECT_EQ(bytes_of(image), expected);
}

TEST(CanopyShadow, ImagePixelsFollowTheGridRows) {
	Ref<CanopyShadow> s = unit_grid(3, 2);
	put(s, 2, 0, 1.0f);
	put(s, 0, 1, 0.5f);
	const Ref<Image> image = s->image(0);
	const std::vector<uint8_t> expected = { 0, 0, 255, 127, 0, 0 };
	EXPECT_EQ(bytes_of(image), expected);
	EXPECT_EQ(image->get_pixel(2, 0).r, 1.0f);
}

TEST(CanopyShadow, BlurOfASingleCentreCell) {
	Ref<CanopyShadow> s = unit_grid(3, 3);
	put(s, 1, 1, 0.9f);
	const std::vector<float> before = s->get_grid();
	// One pass: corners 0.9 / 4, edges 0.9 / 6, centre 0.9 / 9.
	const std::vector<uint8_t> one = { 57, 38, 57, 38, 25, 38, 57, 38, 57 };
	EXPECT_EQ(bytes_of(s->image(1)), one);
	EXPECT_EQ(bytes_of(s->image(1)), one);
	// Two passes: the centre sums all nine first-pass values, 1.6 / 9 of 0.9.
	EXPECT_EQ(bytes_of(s->image(2))[4], 45);
	// Negative blur means no pass; image() leaves the grid alone.
	EXPECT_EQ(bytes_of(s->image(-3)), bytes_of(s->image(0)));
	ASSERT_EQ(s->get_grid().size(), before.size());
	for (size_t n = 0; n < before.size(); n++) {
		EXPECT_FLOAT_BITS(s->get_grid()[n], before[n]);
	}
}

TEST(CanopyShadow, BlurOfAGridOneCellThick) {
	// One row: each cell averages with its left and right neighbours only. The same along a column.
	for (bool row : { true, false }) {
		Ref<CanopyShadow> s = row ? unit_grid(5, 1) : unit_grid(1, 5);
		const float values[] = { 0.9f, 0.0f, 0.3f, 0.6f, 0.0f };
		for (int n = 0; n < 5; n++) {
			put(s, row ? n : 0, row ? 0 : n, values[n]);
		}
		const std::vector<float> &g = s->get_grid();
		const float blurred[5] = {
			((0.0f + g[0]) + g[1]) / 2.0f,
			(((0.0f + g[0]) + g[1]) + g[2]) / 3.0f,
			(((0.0f + g[1]) + g[2]) + g[3]) / 3.0f,
			(((0.0f + g[2]) + g[3]) + g[4]) / 3.0f,
			((0.0f + g[3]) + g[4]) / 2.0f,
		};
		const std::vector<uint8_t> bytes = bytes_of(s->image(1));
		ASSERT_EQ(bytes.size(), 5u);
		for (int n = 0; n < 5; n++) {
			EXPECT_EQ(bytes[(size_t)n], (uint8_t)(blurred[n] * 255.0f)) << (row ? "row " : "column ") << n;
		}
	}
	// A single cell is its own mean.
	Ref<CanopyShadow> single = unit_grid(1, 1);
	put(single, 0, 0, 0.5f);
	EXPECT_EQ(bytes_of(single->image(4)), std::vector<uint8_t>{ 127 });
}

TEST(CanopyShadow, BlurInteriorAndBorderAgreeWithTheWrittenOrder) {
	// A 6 x 5 grid with uneven values: every pass must add rows j-1, j, j+1 from the left.
	Ref<CanopyShadow> s = unit_grid(6, 5);
	int n = 0;
	for (int j = 0; j < 5; j++) {
		for (int i = 0; i < 6; i++) {
			put(s, i, j, (float)((n * 37) % 11) / 10.0f);
			n++;
		}
	}
	std::vector<float> a = s->get_grid();
	for (int pass = 0; pass < 3; pass++) {
		std::vector<float> b(a.size());
		for (int j = 0; j < 5; j++) {
			for (int i = 0; i < 6; i++) {
				float sum = 0.0f;
				int count = 0;
				for (int jj = j - 1; jj <= j + 1; jj++) {
					for (int ii = i - 1; ii <= i + 1; ii++) {
						if (ii >= 0 && ii < 6 && jj >= 0 && jj < 5) {
							sum += a[(size_t)(jj * 6 + ii)];
							count++;
						}
					}
				}
				b[(size_t)(j * 6 + i)] = sum / (float)count;
			}
		}
		a = b;
		const std::vector<uint8_t> bytes = bytes_of(s->image(pass + 1));
		for (size_t k = 0; k < a.size(); k++) {
			const float v = a[k];
			const uint8_t expected = v < 0 ? 0 : (v > 1 ? 255 : (uint8_t)(v * 255.0f));
			EXPECT_EQ(bytes[k], expected) << "pass " << pass + 1 << " cell " << k;
		}
	}
}

TEST(CanopyShadow, SetupAgainClearsTheGrid) {
	Ref<CanopyShadow> s = unit_grid(10, 10);
	s->add(placements({ 5.5f, 5.5f, 0, 1 }), 3.0f, 0.0f, 1.0f);
	s->setup(0, 0, 10, 10, 10, 10, kDown);
	for (float v : s->get_grid()) {
		EXPECT_FLOAT_BITS(v, 0.0f);
	}
	s->setup(0, 0, 4, 2, 4, 2, kDown);
	EXPECT_EQ(s->get_grid().size(), 8u);
}

TEST(CanopyShadow, ANewInstanceHasNoGrid) {
	Ref<CanopyShadow> s;
	s.instantiate();
	s->add(placements({ 0.5f, 0.5f, 0, 1 }), 1.0f, 0.0f, 1.0f);
	EXPECT_TRUE(s->get_grid().empty());
	// The engine refuses a 0 x 0 image and says so; the shadow passes the request on unchanged.
	host::ErrorCapture capture;
	const Ref<Image> image = s->image(2);
	EXPECT_TRUE(image.is_null() || image->is_empty());
	EXPECT_EQ(capture.count(), 1u);
}

TEST(CanopyShadow, BoundMethods) {
	const host::ClassRecord *rec = host::EngineClassDB::find("CanopyShadow");
	ASSERT_NE(rec, nullptr);
	ASSERT_EQ(rec->methods.size(), 3u);
	EXPECT_EQ(rec->methods[0]->get_name(), StringName("setup"));
	EXPECT_EQ(rec->methods[0]->get_argument_names().size(), 7u);
	EXPECT_EQ(rec->methods[0]->get_argument_names()[6], StringName("sun_dir"));
	EXPECT_EQ(rec->methods[1]->get_name(), StringName("add"));
	EXPECT_EQ(rec->methods[1]->get_argument_names()[3], StringName("density"));
	EXPECT_EQ(rec->methods[2]->get_name(), StringName("image"));
	EXPECT_TRUE(rec->methods[2]->is_const());
	EXPECT_FALSE(rec->methods[0]->is_const());
	EXPECT_FALSE(rec->methods[0]->is_static());
	EXPECT_TRUE(rec->properties.empty());

	Ref<RefCounted> o = ClassDB::instantiate("CanopyShadow");
	ASSERT_TRUE(o.is_valid());
	o->call("setup", 0.0f, 0.0f, 2.0f, 2.0f, 2, 2, kDown);
	o->call("add", placements({ 0.5f, 0.5f, 0, 1 }), 0.5f, 0.0f, 1.0f);
	const Ref<Image> image = o->call("image", 0);
	ASSERT_TRUE(image.is_valid());
	EXPECT_EQ(bytes_of(image), (std::vector<uint8_t>{ 255, 0, 0, 0 }));
}

// --- bad input -------------------------------------------------------------------------------

TEST(CanopyShadowBadInput, SetupRefusesBadGridsAndKeepsThePreviousOne) {
	struct Case {
		const char *what;
		float x0, z0, x1, z1;
		int w, h;
	};
	const Case cases[] = {
		{ "negative width", 0, 0, 10, 10, -1, 10 },
		{ "negative height", 0, 0, 10, 10, 10, -5 },
		{ "2^31 cells", 0, 0, 10, 10, 65536, 32768 },
		{ "more cells than int32", 0, 0, 10, 10, 2147483647, 2147483647 },
		{ "side over the cap", 0, 0, 10, 10, 16385, 1 },
		{ "x1 = x0", 0, 0, 0, 10, 10, 10 },
		{ "z1 < z0", 0, 0, 10, -10, 10, 10 },
		{ "not a number", 0, NAN, 10, 10, 10, 10 },
		{ "infinite corner", 0, 0, INFINITY, 10, 10, 10 },
		{ "infinite span", -3e38f, 0, 3e38f, 10, 10, 10 },
		{ "cells too small", 0, 0, 1e-45f, 10, 16384, 10 },
	};
	for (const Case &c : cases) {
		// A grid with some shadow in it, under a slanted sun: all of it survives the refusal.
		Ref<CanopyShadow> s;
		s.instantiate();
		s->setup(0, 0, 4, 2, 4, 2, Vector3(1, -1, 0));
		s->add(placements({ 0.5f, 0.5f, 0, 1 }), 0.5f, 0.0f, 0.75f);
		const std::vector<float> grid = s->get_grid();
		host::ErrorCapture capture;
		s->setup(c.x0, c.z0, c.x1, c.z1, c.w, c.h, kDown);
		EXPECT_EQ(capture.count(), 1u) << c.what;
		EXPECT_EQ(s->get_width(), 4) << c.what;
		EXPECT_EQ(s->get_height(), 2) << c.what;
		EXPECT_FLOAT_BITS(s->get_cell_x(), 1.0f);
		EXPECT_FLOAT_BITS(s->get_cell_z(), 1.0f);
		EXPECT_FLOAT_BITS(s->get_offset_x(), 1.0f);
		EXPECT_FLOAT_BITS(s->get_offset_z(), 0.0f);
		EXPECT_EQ(s->get_grid(), grid) << c.what;
		// The kept grid still takes plants where it did.
		s->add(placements({ 2.5f, 1.5f, 0, 1 }), 0.5f, 0.0f, 1.0f);
		EXPECT_FLOAT_BITS(cell(s, 2, 1), 1.0f);
	}
	// The cap itself is accepted, as are grids with a side of zero cells (no usable image).
	Ref<CanopyShadow> s;
	s.instantiate();
	host::ErrorCapture capture;
	s->setup(0, 0, 16384, 1, 16384, 1, kDown);
	EXPECT_EQ(s->get_grid().size(), 16384u);
	s->setup(0, 0, 10, 10, 0, 10, kDown);
	s->add(placements({ 0.5f, 0.5f, 0, 1 }), 100.0f, 0.0f, 1.0f);
	EXPECT_TRUE(s->get_grid().empty());
	EXPECT_EQ(capture.count(), 0u);
}

TEST(CanopyShadowBadInput, ZeroRadiusDiscOnACellCentreAddsNothing) {
	Ref<CanopyShadow> s = unit_grid(10, 10);
	host::ErrorCapture capture;
	// Radius 0 and scale 0: t would be 0 / 0 at the centre (5.5, 5.5).
	s->add(placements({ 5.5f, 5.5f, 0, 1 }), 0.0f, 0.0f, 1.0f);
	s->add(placements({ 5.5f, 5.5f, 0, 0 }), 1.0f, 0.0f, 1.0f);
	s->add(placements({ 5.5f, 5.5f, 0, 1e-30f }), 1.0f, 0.0f, 1.0f); // R * R underflows to 0
	for (float v : s->get_grid()) {
		EXPECT_FLOAT_BITS(v, 0.0f);
	}
	EXPECT_EQ(capture.count(), 0u);
}

TEST(CanopyShadowBadInput, NonFiniteArgumentsAndPlantsAreRefusedOrSkipped) {
	Ref<CanopyShadow> s = unit_grid(10, 10);
	{
		host::ErrorCapture capture;
		s->add(placements({ 5.5f, 5.5f, 0, 1 }), NAN, 0.0f, 1.0f);
		s->add(placements({ 5.5f, 5.5f, 0, 1 }), 1.0f, INFINITY, 1.0f);
		s->add(placements({ 5.5f, 5.5f, 0, 1 }), 1.0f, 0.0f, -INFINITY);
		EXPECT_EQ(capture.count(), 3u);
		for (float v : s->get_grid()) {
			EXPECT_FLOAT_BITS(v, 0.0f);
		}
	}
	host::ErrorCapture capture;
	s->add(placements({ NAN, 5.5f, 0, 1, 5.5f, INFINITY, 0, 1, 5.5f, 5.5f, 0, INFINITY, 2.5f, 2.5f, 0, 1 }), 1.0f, 0.0f, 1.0f);
	EXPECT_EQ(capture.count(), 1u);
	EXPECT_TRUE(capture.contains("skipped 3 placement"));
	EXPECT_FLOAT_BITS(cell(s, 2, 2), 1.0f);
	EXPECT_FLOAT_BITS(cell(s, 5, 5), 0.0f);
}

TEST(CanopyShadowBadInput, HugeDiscsAndDensitiesStayDefined) {
	// A disc far larger than the grid covers every cell (R * R overflows: t = 0).
	Ref<CanopyShadow> s = unit_grid(8, 8);
	s->add(placements({ 4, 4, 0, 1 }), 1e30f, 0.0f, 0.5f);
	for (float v : s->get_grid()) {
		EXPECT_FLOAT_BITS(v, 0.5f);
	}
	// Densities far outside [0, 1] can drive a cell to infinity and then to NaN; the image
	// still converts every cell (NaN as 0) and the shadow keeps working.
	Ref<CanopyShadow> t = unit_grid(2, 1);
	for (float d : { 1e30f, 1e30f, 1e30f, 1.0f }) {
		put(t, 0, 0, d);
	}
	put(t, 1, 0, 1e30f);
	EXPECT_TRUE(std::isnan(cell(t, 0, 0)));
	EXPECT_EQ(bytes_of(t->image(0)), (std::vector<uint8_t>{ 0, 255 }));
	EXPECT_EQ(bytes_of(t->image(3)).size(), 2u);
}

TEST(CanopyShadowBadInput, BlurPassesAreCapped) {
	// A huge pass count would walk the grid billions of times; it runs the maximum instead,
	// with an error, and up to the maximum nothing is reported.
	Ref<CanopyShadow> s = unit_grid(5, 4);
	put(s, 1, 1, 0.9f);
	put(s, 3, 2, 0.4f);
	std::vector<uint8_t> capped;
	{
		host::ErrorCapture capture;
		capped = bytes_of(s->image(CanopyShadow::MAX_BLUR));
		EXPECT_EQ(capture.count(), 0u);
	}
	for (int32_t blur : { CanopyShadow::MAX_BLUR + 1, 1 << 24, INT32_MAX }) {
		host::ErrorCapture capture;
		EXPECT_EQ(bytes_of(s->image(blur)), capped) << blur;
		EXPECT_TRUE(capture.contains("CanopyShadow.image: blur")) << blur;
	}
}
