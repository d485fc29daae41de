#pragma once

#include "HostApi.h"

#include <cstdint>

// A planar rectangle: west x, a second coordinate, east x, south y.
struct KESTO_HOST_API Box2D {
    double xMin = 0.0;
    double yMax = 0.0;
    double xMax = 0.0;
    double yMin = 0.0;

    double Width() const { return xMax - xMin; }
};

// A layer's extent: the rectangle, then the range of its values.
struct KESTO_HOST_API GeoBox : Box2D {
    double zMin = 0.0;
    double zMax = 0.0;
};

// A colour cell: red, green, blue, alpha.
struct RgbaPixel {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    RgbaPixel() = default;
    explicit RgbaPixel(std::uint8_t all) : r(all), g(all), b(all), a(all) {}
    RgbaPixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha)
        : r(red), g(green), b(blue), a(alpha) {}
};
static_assert(sizeof(RgbaPixel) == 4);
