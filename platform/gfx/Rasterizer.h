#pragma once
// CPU rasteriser for shapes. Deterministic: the same shape and size always
// give the same bytes.

#include <cstdint>
#include <vector>

#include "platform/gfx/Shape.h"

namespace platform {

// An RGBA8 picture, rows top to bottom, straight (not premultiplied) alpha.
struct RasterImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes

    const uint8_t* Pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

// Paints `shape`'s box onto a pixelW x pixelH image, averaging
// samplesPerAxis^2 samples per pixel so edges are antialiased. Fully
// transparent pixels take the colour of their neighbours so that filtered
// drawing shows no dark fringe. Sizes below 1 give an empty image.
RasterImage RasterizeShape(const Shape& shape, int pixelW, int pixelH, int samplesPerAxis = 4);

// Resamples `src` (bilinear, in premultiplied form) to drawW x drawH pixels
// turned rotationDeg counter-clockwise as seen on screen, on a canvas just
// large enough to hold it; the picture's centre is the canvas centre.
RasterImage TransformImage(const RasterImage& src, float drawW, float drawH, float rotationDeg);

}  // namespace platform
