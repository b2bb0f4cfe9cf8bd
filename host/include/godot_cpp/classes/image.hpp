/*
 * Describes an image by width, height, mipmap flag, format and a byte array of pixels; the static
 * create functions and set_data take all five together, and get_pixel, ptr and ptrw read or write
 * the bytes. _host_pixel_size gives the bytes one pixel takes in a given format.
 */
#pragma once
#pragma GCC visibility push(default)
#include <godot_cpp/classes/global_constants.hpp>
#include <godot_cpp/classes/resource.hpp>
#include <godot_cpp/variant/color.hpp>
#include <godot_cpp/variant/packed_byte_array.hpp>
#include <godot_cpp/variant/vector2i.hpp>

namespace godot {

class Image : public Resource {
	GDHOST_CLASS(Image, Resource)

public:
	// Only the first formats are listed, with the engine's values; FORMAT_MAX keeps the engine's
	// count, so it is not one past FORMAT_RGBAF.
	enum Format {
		FORMAT_L8 = 0,
		FORMAT_LA8 = 1,
		FORMAT_R8 = 2,
		FORMAT_RG8 = 3,
		FORMAT_RGB8 = 4,
		FORMAT_RGBA8 = 5,
		FORMAT_RGBA4444 = 6,
		FORMAT_RGB565 = 7,
		FORMAT_RF = 8,
		FORMAT_RGF = 9,
		FORMAT_RGBF = 10,
		FORMAT_RGBAF = 11,
		FORMAT_MAX = 47,
	};
	static const int MAX_WIDTH = 16777216;
	static const int MAX_HEIGHT = 16777216;

private:
	int32_t _width = 0;
	int32_t _height = 0;
	bool _mipmaps = false;
	Format _format = FORMAT_L8;
	PackedByteArray _data;

public:
	static int _host_pixel_size(Format p_format);

	int32_t get_width() const { return _width; }
	int32_t get_height() const { return _height; }
	Vector2i get_size() const { return Vector2i(_width, _height); }
	bool has_mipmaps() const { return _mipmaps; }
	Format get_format() const { return _format; }
	PackedByteArray get_data() const { return _data; }
	// Emptiness depends on the byte array alone, not on width or height.
	bool is_empty() const { return _data.is_empty(); }

	static Ref<Image> create_empty(int32_t p_width, int32_t p_height, bool p_use_mipmaps, Format p_format);
	static Ref<Image> create_from_data(int32_t p_width, int32_t p_height, bool p_use_mipmaps, Format p_format, const PackedByteArray &p_data);
	void set_data(int32_t p_width, int32_t p_height, bool p_use_mipmaps, Format p_format, const PackedByteArray &p_data);
	Color get_pixel(int32_t p_x, int32_t p_y) const;
	uint8_t *ptrw();
	const uint8_t *ptr();
	Error save_png(const String &p_path) const;
};

} // namespace godot
#pragma GCC visibility pop
