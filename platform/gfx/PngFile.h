#pragma once
// PNG files through libpng. RGBA8, straight alpha, rows top to bottom.

#include <string>

#include "platform/gfx/Rasterizer.h"

namespace platform {

// Writes w x h RGBA8 pixels to path. Returns false and fills *error (if given)
// when the file cannot be written or the sizes do not match.
bool WritePng(const std::string& path, int w, int h, const uint8_t* rgba, std::string* error = nullptr);
bool WritePng(const std::string& path, const RasterImage& image, std::string* error = nullptr);

// Reads any PNG and converts it to RGBA8. Returns false and fills *error on failure.
bool ReadPng(const std::string& path, RasterImage& out, std::string* error = nullptr);

}  // namespace platform
