/*
 * Turns the fuzzer's bytes into typed values front to back, building every multi-byte value and
 * float from single byte() reads, so running out of input simply yields zeros. Most readers spend
 * one selector byte to choose between fixed edge cases and a plain value scaled to the caller's
 * span. Every float from real() or unit() passes through note(), which clears one shared flag the
 * first time a value is not moderate. begin_input() runs before each input: it loads the library
 * once per process and empties the error log.
 */
#include "common.hpp"

#include "host_env.hpp"

#include <host/error_channel.hpp>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>

namespace fuzz {

// Past the end it returns zero without advancing, so _pos never passes _size and remaining()
// cannot wrap.
uint8_t Reader::byte() {
	if (_pos >= _size) {
		return 0;
	}
	return _data[_pos++];
}

uint16_t Reader::u16() {
	return (uint16_t)(byte() | (byte() << 8));
}

uint32_t Reader::u32() {
	return (uint32_t)u16() | ((uint32_t)u16() << 16);
}

float Reader::real(float p_span) {
	const float f = pick_real(p_span);
	note(f);
	return f;
}

void Reader::note(float p_value) {
	// Moderate: finite, at most 1e4 in magnitude, and zero or at least 1e-4 (a subnormal spring
	// or cell size turns a quotient infinite however sound the code is).
	const float a = std::fabs(p_value);
	// The negated comparison also catches NaN, because any comparison with NaN is false; 1e-5
	// fails the lower bound, while 0 and -0 pass.
	if (!(a <= 1e4f) || (a != 0.0f && a < 1e-4f)) {
		_moderate = false;
	}
}

bool finite_calls(const std::vector<host::RecordedCall> &p_calls) {
	for (const host::RecordedCall &c : p_calls) {
		if (!c.a.is_finite() || !c.b.is_finite() || !std::isfinite(c.value)) {
			return false;
		}
	}
	return true;
}

float Reader::pick_real(float p_span) {
	const uint8_t sel = byte();
	// Residues 0 to 12 pick edge cases and 13 to 23 the plain value, so a bit under half of all
	// selector bytes give plain numbers.
	switch (sel % 24) {
		case 0:
			return std::numeric_limits<float>::quiet_NaN();
		case 1:
			return std::numeric_limits<float>::infinity();
		case 2:
			return -std::numeric_limits<float>::infinity();
		case 3:
			return 0.0f;
		case 4:
			return -0.0f;
		case 5:
			return FLT_MAX;
		case 6:
			return -FLT_MAX;
		case 7:
			return 1e30f;
		case 8:
			return -1e30f;
		case 9:
			return std::numeric_limits<float>::denorm_min();
		case 10: {
			const uint32_t b = u32();
			float f;
			std::memcpy(&f, &b, sizeof(f));
			return f;
		}
		case 11:
			return 1.0f;
		case 12:
			return -1.0f;
		default: {
			// A moderate number, with 16 bits of resolution over the span.
			const float t = (float)(int16_t)u16() / 32768.0f;
			return t * p_span;
		}
	}
}

float Reader::unit() {
	const uint8_t sel = byte();
	if (sel < 16) {
		return real();
	}
	const float f = (float)(int16_t)u16() / 32768.0f;
	note(f);
	return f;
}

int32_t Reader::integer(int32_t p_small_max) {
	const uint8_t sel = byte();
	switch (sel % 16) {
		case 0:
			return INT32_MIN;
		case 1:
			return INT32_MAX;
		case 2:
			return -1;
		case 3:
			return 0;
		case 4:
			return 1;
		case 5:
			return 1 << 24;
		case 6:
			return (int32_t)u32();
		case 7:
			return -(int32_t)(u16());
		default:
			// The modulus keeps the value in [0, p_small_max]: with 64, a u16 of 130 gives 130 %
			// 65 = 0, and a non-positive bound gives 0 without reading further.
			return p_small_max > 0 ? (int32_t)(u16() % ((uint32_t)p_small_max + 1)) : 0;
	}
}

int32_t Reader::choice() {
	const uint8_t sel = byte();
	if (sel < 240) {
		// 240 of the 256 byte values map to sel % 3 - 1, so 7 gives 0; the rest fall back to
		// integer() with small values up to 3.
		return (int32_t)(sel % 3) - 1;
	}
	return integer(3);
}

godot::Vector3 Reader::vector3(float p_span) {
	const float x = real(p_span);
	const float y = real(p_span);
	const float z = real(p_span);
	return godot::Vector3(x, y, z);
}

godot::Transform3D Reader::transform(float p_span) {
	godot::Basis basis;
	switch (byte() % 3) {
		case 0:
			break;
		case 1: {
			const godot::Vector3 axis = vector3(1.0f);
			const float angle = real(7.0f);
			// Only a unit axis is a valid rotation axis; anything else stays identity.
			const float len = axis.length();
			if (len > 0.001f && std::isfinite(len) && std::isfinite(angle)) {
				basis.set_axis_angle(axis / len, angle);
			}
			break;
		}
		default:
			for (int r = 0; r < 3; r++) {
				basis.rows[r] = vector3(10.0f);
			}
			break;
	}
	const godot::Vector3 origin = vector3(p_span);
	return godot::Transform3D(basis, origin);
}

godot::PackedFloat32Array Reader::floats(int32_t p_max_floats, float p_span) {
	godot::PackedFloat32Array out;
	// count lies in [0, p_max_floats]: with 512, a u16 of 1000 gives 1000 % 513 = 487.
	const int32_t count = (int32_t)(u16() % ((uint32_t)p_max_floats + 1));
	out.resize(count);
	float *w = out.ptrw();
	for (int32_t i = 0; i < count; i++) {
		// Mostly plain values, so whole placements are often valid.
		const uint8_t sel = byte();
		if (sel < 32) {
			w[i] = real(p_span);
		} else {
			w[i] = (float)(int16_t)u16() / 32768.0f * p_span;
		}
	}
	return out;
}

bool verbose() {
	// Read from the environment on the first call only, then kept for the rest of the process.
	static const bool on = std::getenv("FUZZ_VERBOSE") != nullptr;
	return on;
}

void dump_calls(const char *p_what, const std::vector<host::RecordedCall> &p_calls) {
	if (!verbose()) {
		return;
	}
	for (const host::RecordedCall &c : p_calls) {
		std::fprintf(stderr, "%s %s a=(%g %g %g) b=(%g %g %g) value=%g\n", p_what, host::recorded_call_name(c.kind), c.a.x, c.a.y, c.a.z, c.b.x, c.b.y, c.b.z, c.value);
	}
}

void begin_input() {
	static bool loaded = false;
	if (!loaded) {
		host::ErrorChannel::set_quiet(true);
		testenv::load_library();
		// Unload before the statics the library registered into are destroyed, as the engine
		// does at shut-down (libFuzzer ends the process with exit()).
		std::atexit([]() { testenv::unload_library(); });
		loaded = true;
	}
	// Cleared on every call, the first included, so one input's messages never reach the next
	// input's checks on message counts.
	host::ErrorChannel::clear();
}

} // namespace fuzz
