#pragma once
// Colour with alpha, single precision.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

#include <iosfwd>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MColor {
public:
    enum MColorType { kRGB, kHSV, kCMY, kCMYK };

    float r = 0, g = 0, b = 0, a = 1;

    MColor() = default;
    MColor(float rr, float gg, float bb = 0, float aa = 1) : r(rr), g(gg), b(bb), a(aa) {}
    MColor(MColorType type, float c1, float c2, float c3, float alpha = 1);
    MColor(const float d[3]) : r(d[0]), g(d[1]), b(d[2]) {}

    float operator[](unsigned int i) const { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    float& operator[](unsigned int i) { return i == 0 ? r : (i == 1 ? g : (i == 2 ? b : a)); }
    MColor operator+(const MColor& o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    MColor operator-(const MColor& o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    MColor operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    MColor operator*(const MColor& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    MColor operator/(float s) const { return {r / s, g / s, b / s, a / s}; }
    bool operator==(const MColor& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const MColor& o) const { return !(*this == o); }
    MStatus get(float d[4]) const {
        d[0] = r, d[1] = g, d[2] = b, d[3] = a;
        return MStatus::kSuccess;
    }
    bool get(MColorType type, float& c1, float& c2, float& c3) const;
    bool set(MColorType type, float c1, float c2, float c3, float alpha = 1);
    friend std::ostream& operator<<(std::ostream& os, const MColor& c);
};

OPENMAYA_NAMESPACE_CLOSE
