#pragma once

#include <orvo/Yvec3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "YMavoSubd.h"

/// One debris prototype: a subdivision surface with the name it came from and its bounding box.
/// A kit is made empty; whoever loads the prototype fills the surface and the box.
class YMavoDebrisSubdKit {
public:
    /// An empty surface, an empty box, no loader data and a map U dimension of 10; reads no file.
    explicit YMavoDebrisSubdKit(const std::string& name);
    virtual ~YMavoDebrisSubdKit();
    YMavoDebrisSubdKit(const YMavoDebrisSubdKit&) = delete;
    YMavoDebrisSubdKit& operator=(const YMavoDebrisSubdKit&) = delete;

    /// Level-1 points of the surface (hull vertices + base faces + base edges); 0 when empty.
    std::uint32_t numLevel1Points() const;
    /// One unit normal per level-1 point: the normalised sum of the unit limit normals of the
    /// level-1 faces that meet there, each taken at that face's corner.
    void computeL1Normals(Yvec3<float>* out) const;
    /// Two triangles (a, b, c) and (d, a, c) per level-1 face, each index plus indexOffset, so
    /// that several prototypes can share one index buffer.
    void computeL1TriangleIndices(std::uint32_t* out, std::uint32_t indexOffset) const;
    /// The box over the surface's hull vertices, starting from the empty box.
    void computeBoundingBox();

    YMavoSubd surface;
    /// The OBJ path for prototypes made from a folder, else the text their loader gives.
    std::string sourceName;
    /// Box of the prototype; Y is its height along the strand.
    Yvec3<float> boundingBoxMin;
    Yvec3<float> boundingBoxMax;
    /// Filled only by the bake-file loader; shaping does not read them.
    std::vector<Yvec3<float>> referencePositions;
    std::vector<Yvec3<float>> secondPositions;
    std::uint32_t mapUDim = 10;
};
