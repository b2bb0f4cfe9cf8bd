/*
 * Holds an uncompressed image without mipmaps as its width, height, format and one tightly packed
 * byte buffer, with rows stored back to back and no padding. set_data is the single place that
 * validates and commits all four. create_from_data always passes through it, and create_empty does
 * so only once its own checks pass. _host_pixel_size gives the bytes per pixel used by the size
 * check, the pixel offset and the PNG row stride, with zero marking a format the host rejects.
 * get_pixel decodes five 8-bit formats, and save_png writes four of them through libpng one row at
 * a time.
 */
#include <godot_cpp/classes/image.hpp>
#include <godot_cpp/core/error_macros.hpp>
#include <host/engine_class_db.hpp>

#include <png.h>

#include <cstdio>

namespace godot {

// Returns 0 for every format not listed, and set_data treats that as unsupported.
int Image::_host_pixel_size(Format p_format) {
	switch (p_format) {
		case FORMAT_L8:
		case FORMAT_R8:
			return 1;
		case FORMAT_LA8:
		case FORMAT_RG8:
		case FORMAT_RGBA4444:
		case FORMAT_RGB565:
			return 2;
		case FORMAT_RGB8:
			return 3;
		case FORMAT_RGBA8:
		case FORMAT_RF:
			return 4;
		case FORMAT_RGF:
			return 8;
		case FORMAT_RGBF:
			return 12;
		case FORMAT_RGBAF:
			return 16;
		default:
			return 0;
	}
}

void Image::set_data(int32_t p_width, int32_t p_height, bool p_use_mipmaps, Format p_format, const PackedByteArray &p_data) {
	ERR_FAIL_COND_MSG(p_width <= 0, "The Image width specified (" + itos(p_width) + " pixels) must be greater than 0 pixels.");
	ERR_FAIL_COND_MSG(p_height <= 0, "The Image height specified (" + itos(p_height) + " pixels) must be greater than 0 pixels.");
	ERR_FAIL_COND_MSG(p_width > MAX_WIDTH, "The Image width specified (" + itos(p_width) + " pixels) cannot be greater than " + itos(MAX_WIDTH) + " pixels.");
	ERR_FAIL_COND_MSG(p_height > MAX_HEIGHT, "The Image height specified (" + itos(p_height) + " pixels) cannot be greater than " + itos(MAX_HEIGHT) + " pixels.");
	// The range check comes before the size lookup, so an out-of-range value never reaches the
	// switch.
	ERR_FAIL_COND_MSG(p_format < 0 || p_format >= FORMAT_MAX, "Invalid image format.");
	int ps = _host_pixel_size(p_format);
	ERR_FAIL_COND_MSG(ps == 0, "The host does not support this image format.");
	// After a successful call _mipmaps is always false.
	ERR_FAIL_COND_MSG(p_use_mipmaps, "The host does not support mipmapped images.");
	// Widened to 64 bits before multiplying so the product is not computed in int; for example, a
	// 4 x 3 RGB8 image needs 4 * 3 * 3 = 36 bytes.
	int64_t size = (int64_t)p_width * (int64_t)p_height * ps;
	// The fields are assigned only after every check passes, so a failed call leaves the image as
	// it was.
	ERR_FAIL_COND_MSG(p_data.size() != size, "Expected Image data size of " + itos(p_width) + "x" + itos(p_height) + " (" + Image::get_class_static() + ") = " + itos(size) + " bytes, got " + itos(p_data.size()) + " bytes instead.");
	_width = p_width;
	_height = p_height;
	_mipmaps = p_use_mipmaps;
	_format = p_format;
	_data = p_data;
}

Ref<Image> Image::create_empty(int32_t p_width, int32_t p_height, bool p_use_mipmaps, Format p_format) {
	Ref<Image> image;
	image.instantiate();
	int ps = _host_pixel_size(p_format);
	// Invalid arguments log an error and still return a new image, one that set_data was never
	// called on.
	if (p_width > 0 && p_height > 0 && p_width <= MAX_WIDTH && p_height <= MAX_HEIGHT && ps > 0) {
		PackedByteArray data;
		data.resize((int64_t)p_width * p_height * ps);
		// Zero-filled so an empty image reads as black with alpha 0 wherever alpha is stored.
		data.fill(0);
		image->set_data(p_width, p_height, p_use_mipmaps, p_format, data);
	} else {
		ERR_PRINT("Invalid image size or format.");
	}
	return image;
}

Ref<Image> Image::create_from_data(int32_t p_width, int32_t p_height, bool p_use_mipmaps, Format p_format, const PackedByteArray &p_data) {
	Ref<Image> image;
	image.instantiate();
	// When set_data fails, the result is still non-null but holds no data.
	image->set_data(p_width, p_height, p_use_mipmaps, p_format, p_data);
	return image;
}

Color Image::get_pixel(int32_t p_x, int32_t p_y) const {
	ERR_FAIL_INDEX_V(p_x, _width, Color());
	ERR_FAIL_INDEX_V(p_y, _height, Color());
	int ps = _host_pixel_size(_format);
	// Row-major offset: pixel (2, 1) of a 4-pixel-wide RGB8 image starts at byte (1 * 4 + 2) * 3 =
	// 18.
	const uint8_t *d = _data.ptr() + ((int64_t)p_y * _width + p_x) * ps;
	// Formats that have a pixel size but no case here, such as RG8, the 16-bit packed formats and
	// the float formats, return a default Color.
	switch (_format) {
		case FORMAT_L8:
			return Color(d[0] / 255.0f, d[0] / 255.0f, d[0] / 255.0f, 1);
		case FORMAT_R8:
			return Color(d[0] / 255.0f, 0, 0, 1);
		case FORMAT_LA8:
			return Color(d[0] / 255.0f, d[0] / 255.0f, d[0] / 255.0f, d[1] / 255.0f);
		case FORMAT_RGB8:
			return Color(d[0] / 255.0f, d[1] / 255.0f, d[2] / 255.0f, 1);
		case FORMAT_RGBA8:
			return Color(d[0] / 255.0f, d[1] / 255.0f, d[2] / 255.0f, d[3] / 255.0f);
		default:
			return Color();
	}
}

uint8_t *Image::ptrw() {
	return _data.ptrw();
}

const uint8_t *Image::ptr() {
	return _data.ptr();
}

Error Image::save_png(const String &p_path) const {
	ERR_FAIL_COND_V_MSG(is_empty(), ERR_INVALID_PARAMETER, "Can't save an empty image.");
	int color_type;
	switch (_format) {
		case FORMAT_L8:
			color_type = PNG_COLOR_TYPE_GRAY;
			break;
		case FORMAT_LA8:
			color_type = PNG_COLOR_TYPE_GRAY_ALPHA;
			break;
		case FORMAT_RGB8:
			color_type = PNG_COLOR_TYPE_RGB;
			break;
		case FORMAT_RGBA8:
			color_type = PNG_COLOR_TYPE_RGB_ALPHA;
			break;
		default:
			ERR_FAIL_V_MSG(ERR_UNAVAILABLE, "The host writes PNG only for L8, LA8, RGB8 and RGBA8 images.");
	}
	FILE *f = fopen(p_path.utf8().get_data(), "wb");
	ERR_FAIL_NULL_V_MSG(f, ERR_FILE_CANT_WRITE, "Can't open '" + p_path + "' for writing.");
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png ? png_create_info_struct(png) : nullptr;
	// setjmp returns nonzero when libpng jumps back after a later error, so this single branch
	// frees the structs, closes the file and fails for setup and encoding errors alike.
	if (!png || !info || setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		fclose(f);
		ERR_FAIL_V_MSG(ERR_FILE_CANT_WRITE, "PNG encoding failed for '" + p_path + "'.");
	}
	png_init_io(png, f);
	// Eight bits per channel with no interlacing, matching the four byte formats let through
	// above.
	png_set_IHDR(png, info, (png_uint_32)_width, (png_uint_32)_height, 8, color_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	// Each row is width times pixel size, because the buffer has no padding between rows.
	int stride = _width * _host_pixel_size(_format);
	const uint8_t *d = _data.ptr();
	for (int32_t y = 0; y < _height; y++) {
		// The const_cast is there only because png_write_row takes a non-const pointer; it reads
		// the row.
		png_write_row(png, const_cast<png_bytep>(d + (int64_t)y * stride));
	}
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	fclose(f);
	return OK;
}

} // namespace godot

HOST_REGISTER_ENGINE_CLASS(Resource)
HOST_REGISTER_ENGINE_CLASS(Image)
