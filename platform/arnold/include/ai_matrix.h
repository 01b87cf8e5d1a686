#pragma once
#include "ai_api.h"
#include "ai_vector.h"

/// A 4x4 single-precision matrix, row-major; points are row vectors (p' = p * M).
struct AtMatrix {
    float data[4][4];
    float* operator[](int row) { return data[row]; }
    const float* operator[](int row) const { return data[row]; }
};

/// The product ma * mb.
AI_API AtMatrix AiM4Mult(const AtMatrix& ma, const AtMatrix& mb);
/// The identity matrix.
AI_API AtMatrix AiM4Identity();
/// The point p transformed by m (homogeneous divide included).
AI_API AtVector AiM4PointByMatrixMult(const AtMatrix& m, const AtVector& p);
