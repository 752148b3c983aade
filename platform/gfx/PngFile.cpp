/*
 * Writes and reads PNG files as packed RGBA8 pixels. Writing goes row by row through libpng's
 * low-level interface, and the RasterImage overload checks its buffer before handing over to the
 * raw-pointer one. Reading uses libpng's simplified interface. Failures give a false return and,
 * if asked for, a message that begins with the path.
 */
#include "platform/gfx/PngFile.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace platform {

namespace {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

void SetError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

}  // namespace

bool WritePng(const std::string& path, int w, int h, const uint8_t* rgba, std::string* error) {
    if (w <= 0 || h <= 0 || !rgba) {
        SetError(error, path + ": nothing to write (empty image)");
        return false;
    }
    // Owned here so that each return below closes the file.
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        SetError(error, path + ": cannot open for writing");
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // Also frees the first structure when just the second allocation failed; null ones are
        // ignored.
        png_destroy_write_struct(&png, &info);
        SetError(error, path + ": out of memory");
        return false;
    }
    // libpng reports failures by longjmp; nothing with a destructor lives
    // between here and the end of the writes below.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        SetError(error, path + ": write failed");
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba + static_cast<size_t>(y) * w * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WritePng(const std::string& path, const RasterImage& image, std::string* error) {
    // The raw overload reads width * height * 4 bytes without knowing the buffer's size, so a
    // short buffer must be stopped here.
    if (image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
        SetError(error, path + ": image size does not match its pixel buffer");
        return false;
    }
    return WritePng(path, image.width, image.height, image.rgba.data(), error);
}

bool ReadPng(const std::string& path, RasterImage& out, std::string* error) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) {
        SetError(error, path + ": " + img.message);
        return false;
    }
    // Must be set before PNG_IMAGE_SIZE, which depends on it, and before the final read, which
    // converts to it.
    img.format = PNG_FORMAT_RGBA;
    // Decoding into a local leaves `out` untouched on failure.
    RasterImage result;
    result.width = static_cast<int>(img.width);
    result.height = static_cast<int>(img.height);
    result.rgba.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, result.rgba.data(), 0, nullptr)) {
        SetError(error, path + ": " + img.message);
        png_image_free(&img);
        return false;
    }
    out = std::move(result);
    return true;
}

}  // namespace platform
