#pragma once

#include <orvo/Yvec3.h>

/// r += M·v for a 3×3 block M stored as its three columns M[0], M[1], M[2]: the block layout of the
/// rod and coil solvers' Hessians.
inline void Mat3VecProdAdd(Yvec3<double>& r, const Yvec3<double>* M, const Yvec3<double>& v) {
    r.x += v.x * M[0].x + v.y * M[1].x + v.z * M[2].x;
    r.y += v.x * M[0].y + v.y * M[1].y + v.z * M[2].y;
    r.z += v.x * M[0].z + v.y * M[1].z + v.z * M[2].z;
}
