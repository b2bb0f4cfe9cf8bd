// CanopyShadow driven as a script would: setup, add and image in any order with any numbers.
#include "common.hpp"

#include <godot_cpp/classes/image.hpp>
#include <godot_cpp/classes/ref.hpp>
#include <godot_cpp/classes/ref_counted.hpp>
#include <godot_cpp/core/class_db.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <host/error_channel.hpp>

#include <cstdlib>

using namespace godot;

namespace {

// The grid as an unblurred image, or nothing while there is no usable grid.
PackedByteArray image_bytes(const Ref<RefCounted> &p_shadow) {
	Ref<Image> img = p_shadow->call("image", 0);
	return img.is_valid() ? img->get_data() : PackedByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz::begin_input();
	fuzz::Reader in(p_data, p_size);

	Ref<RefCounted> shadow = ClassDB::instantiate("CanopyShadow");
	if (shadow.is_null()) {
		abort();
	}
	for (int op = 0; op < 8 && !in.empty(); op++) {
		switch (in.byte() % 3) {
			case 0: {
				const float x0 = in.real();
				const float z0 = in.real();
				const float x1 = in.real();
				const float z1 = in.real();
				const int32_t pw = in.integer(64);
				const int32_t ph = in.integer(64);
				const Vector3 sun = in.vector3(2.0f);
				const PackedByteArray before = image_bytes(shadow);
				const size_t errors = host::ErrorChannel::messages().size();
				shadow->call("setup", x0, z0, x1, z1, pw, ph, sun);
				// A refused setup keeps the grid it had.
				if (host::ErrorChannel::messages().size() != errors && image_bytes(shadow) != before) {
					abort();
				}
				break;
			}
			case 1: {
				const PackedFloat32Array pts = in.floats(512);
				const float radius = in.real(50.0f);
				const float height = in.real(50.0f);
				const float density = in.real(2.0f);
				shadow->call("add", pts, radius, height, density);
				break;
			}
			default: {
				const int32_t blur = in.integer(4);
				Ref<Image> img = shadow->call("image", blur);
				// A returned image always matches the grid it was made from.
				if (img.is_valid() && (int64_t)img->get_width() * img->get_height() != (int64_t)img->get_data().size()) {
					abort();
				}
				break;
			}
		}
	}
	return 0;
}
