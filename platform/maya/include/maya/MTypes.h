#pragma once
// Basic types, version number and spaces shared by every header of the API.
#include <maya/MApiNamespace.h>

#include <cstddef>
#include <cstdint>

#define MAYA_API_VERSION 20220000

using MUintPtrSz = std::uintptr_t;
using MCallbackId = MUintPtrSz;
using MInt64 = std::int64_t;
using MUint64 = std::uint64_t;

using short2 = short[2];
using short3 = short[3];
using int2 = int[2];
using int3 = int[3];
using float2 = float[2];
using float3 = float[3];
using double2 = double[2];
using double3 = double[3];
using double4 = double[4];

OPENMAYA_MAJOR_NAMESPACE_OPEN

// Coordinate spaces of transform queries.
class MSpace {
public:
    enum Space {
        kInvalid = 0,
        kTransform = 1,
        kPreTransform = 2,
        kPostTransform = 3,
        kWorld = 4,
        kLast = 5,
        kObject = kPreTransform
    };
};

OPENMAYA_NAMESPACE_CLOSE
