#pragma once
// Small value types shared by the drawing code: a 2D point and a straight
// (not premultiplied) RGBA colour with channels from 0 to 1.

namespace platform {

struct Float2 {
    float x = 0.f;
    float y = 0.f;
};

inline Float2 operator+(Float2 a, Float2 b) { return {a.x + b.x, a.y + b.y}; }
inline Float2 operator-(Float2 a, Float2 b) { return {a.x - b.x, a.y - b.y}; }
inline Float2 operator*(Float2 a, float s) { return {a.x * s, a.y * s}; }

struct Rgba {
    float r = 1.f;
    float g = 1.f;
    float b = 1.f;
    float a = 1.f;
};

inline Rgba operator*(Rgba c, Rgba d) { return {c.r * d.r, c.g * d.g, c.b * d.b, c.a * d.a}; }

inline Rgba Lerp(Rgba c, Rgba d, float t) {
    return {c.r + (d.r - c.r) * t, c.g + (d.g - c.g) * t, c.b + (d.b - c.b) * t, c.a + (d.a - c.a) * t};
}

}  // namespace platform
