#pragma once

/// A 3-vector or point of single-precision floats.
struct AtVector {
    float x, y, z;
    AtVector() = default;
    constexpr AtVector(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    AtVector operator+(const AtVector& o) const { return AtVector(x + o.x, y + o.y, z + o.z); }
    AtVector operator-(const AtVector& o) const { return AtVector(x - o.x, y - o.y, z - o.z); }
    AtVector operator*(float s) const { return AtVector(x * s, y * s, z * s); }
    bool operator==(const AtVector& o) const { return x == o.x && y == o.y && z == o.z; }
    float& operator[](unsigned i) { return (&x)[i]; }
    const float& operator[](unsigned i) const { return (&x)[i]; }
};

/// A 2-vector of single-precision floats.
struct AtVector2 {
    float x, y;
};
