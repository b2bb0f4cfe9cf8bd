#pragma once
// Shared pieces of the fuzz targets: turning the fuzzer's bytes into the values a game script
// could pass (including NaN, infinities, huge, negative and zero numbers), and loading the
// library into the host engine once per process.

#include <godot_cpp/variant/basis.hpp>
#include <godot_cpp/variant/packed_float32_array.hpp>
#include <godot_cpp/variant/transform3d.hpp>
#include <godot_cpp/variant/vector3.hpp>

#include <host/physics_record.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

// Reads values from the fuzzer's bytes, front to back. Once the bytes run out every read
// returns zero, so a target never needs to check how much is left.
class Reader {
	const uint8_t *_data;
	size_t _size;
	size_t _pos = 0;
	bool _moderate = true;

	float pick_real(float p_span);

public:
	// Marks the input as not moderate when p_value is not (see moderate()).
	void note(float p_value);

private:

public:
	Reader(const uint8_t *p_data, size_t p_size) :
			_data(p_data), _size(p_size) {}

	size_t remaining() const { return _size - _pos; }
	// True while every float handed out was moderate (finite, zero or between 1e-4 and 1e4 in
	// magnitude): the inputs for which a target may demand finite results.
	bool moderate() const { return _moderate; }
	bool empty() const { return _pos >= _size; }

	uint8_t byte();
	uint16_t u16();
	uint32_t u32();
	bool boolean() { return (byte() & 1) != 0; }

	// Any float: one selector byte picks a special value (NaN, +-inf, +-0, +-FLT_MAX, +-1e30,
	// the smallest subnormal, a raw bit pattern) or a moderate number in [-p_span, p_span].
	float real(float p_span = 1000.0f);
	// A number in [-1, 1] most of the time, a special value from real() otherwise.
	float unit();
	// An integer: a special value (INT32_MIN, INT32_MAX, -1, 0, 1, a huge or a raw value) or a
	// small one in [0, p_small_max].
	int32_t integer(int32_t p_small_max);

	// -1, 0 or 1 most of the time (a biome choice), any integer otherwise.
	int32_t choice();

	godot::Vector3 vector3(float p_span = 1000.0f);
	// A transform: identity, a rotation about an axis, or nine arbitrary basis entries, with an
	// arbitrary origin.
	godot::Transform3D transform(float p_span = 1000.0f);
	// Up to p_max_floats floats (any count, so trailing partial groups happen too). Plain
	// values come from the given span; special values are mixed in.
	godot::PackedFloat32Array floats(int32_t p_max_floats, float p_span = 1000.0f);
};

// True when every vector and value of the recorded calls is finite.
bool finite_calls(const std::vector<host::RecordedCall> &p_calls);

// FUZZ_VERBOSE set in the environment: targets print what they did (for replaying a finding).
bool verbose();
void dump_calls(const char *p_what, const std::vector<host::RecordedCall> &p_calls);

// Loads the library through the host loader (once) and keeps errors off stderr; the error log
// is emptied before every input so it cannot grow over a long run.
void begin_input();

} // namespace fuzz
