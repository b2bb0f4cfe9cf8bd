// The blade rotation that GrassField works out in closed form (veg::blade_basis) must match the engine's
// Basis(axis, angle) product bit for bit over the angles the streams can give.
#include <gtest/gtest.h>

#include <godot_cpp/core/math.hpp>
#include <godot_cpp/variant/basis.hpp>

#include "host_env.hpp"
#include "vegetation/plant_basis.hpp"

using namespace godot;

namespace {

void expect_same(float p_yaw, float p_tilt) {
	const Basis b = Basis(Vector3(0, 1, 0), p_yaw) * Basis(Vector3(1, 0, 0), p_tilt);
	float m[9];
	veg::blade_basis(Math::cos(p_yaw), Math::sin(p_yaw), Math::cos(p_tilt), Math::sin(p_tilt), m);
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			ASSERT_EQ(testenv::bits(m[i * 3 + j]), testenv::bits(b.rows[i][j])) << "yaw " << p_yaw << " tilt " << p_tilt << " element " << i << j;
		}
	}
}

} // namespace

// Yaw is u * 2pi and tilt (u - 0.5) * 0.25 for a stream value u = k / 2^24: the ends of both
// ranges (yaw 0 gives sin +0, the largest tilts) and a stride through the rest.
TEST(GrassBladeBasis, MatchesEngineProductOverStreamRange) {
	const float tau = 6.2831855f;
	const uint32_t ends[] = { 0u, 1u, 2u, 4194304u, 8388607u, 8388608u, 8388609u, 12582912u, 16777214u, 16777215u };
	auto yaw_of = [&](uint32_t k) { return (float(k) * (1.0f / 16777216.0f)) * tau; };
	auto tilt_of = [](uint32_t k) { return ((float(k) * (1.0f / 16777216.0f)) - 0.5f) * 0.25f; };
	for (uint32_t a : ends) {
		for (uint32_t b : ends) {
			expect_same(yaw_of(a), tilt_of(b));
		}
	}
	for (uint32_t k = 0; k < 16777216u; k += 4099u) {
		expect_same(yaw_of(k), tilt_of(16777215u - k));
		expect_same(yaw_of(16777215u - k), tilt_of(k));
	}
}
