// VegBuilder.buffers called through the class database, as a script calls the static method.
#include "common.hpp"

#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/array.hpp>
#include <godot_cpp/variant/dictionary.hpp>
#include <godot_cpp/variant/vector2i.hpp>

#include <cstdlib>

using namespace godot;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz::begin_input();
	fuzz::Reader in(p_data, p_size);

	const PackedFloat32Array pts = in.floats(2048);
	const float chunk = in.real(100.0f);
	const Transform3D part = in.transform(10.0f);
	const float y = in.real();

	const Dictionary result = ClassDB::class_call_static("VegBuilder", "buffers", pts, chunk, part, y);

	// Every buffer holds whole 12-float rows, and no more rows than there were placements.
	const Array keys = result.keys();
	int64_t rows = 0;
	for (int64_t i = 0; i < keys.size(); i++) {
		if (keys[i].get_type() != Variant::VECTOR2I) {
			abort();
		}
		const PackedFloat32Array buffer = result[keys[i]];
		if (buffer.size() == 0 || buffer.size() % 12 != 0) {
			abort();
		}
		rows += buffer.size() / 12;
	}
	if (rows > pts.size() / 4) {
		abort();
	}
	return 0;
}
