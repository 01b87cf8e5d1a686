#pragma once

#include <orvo/Yvec3.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "YMavoFur.h"
#include "YMavoFurOwner.h"
#include "YMavoMsg.h"

class YMavoSubd;

namespace growthtest {

/// Collects the text of one message level (and lets it through the threshold) while it lives.
class LevelCapture {
public:
    explicit LevelCapture(YMavoMsg& marker);
    ~LevelCapture();
    LevelCapture(const LevelCapture&) = delete;
    LevelCapture& operator=(const LevelCapture&) = delete;
    std::string text();

private:
    YMavoMsg& m_marker;
    std::stringbuf m_buffer;
    std::streambuf* m_old;
    YMavoMsgLevel m_oldThreshold;
};

/// A fur owner that keeps the flags of every batch it is told of.
class FlagsOwner : public YMavoFurOwner {
public:
    std::vector<unsigned int> flags;

    void ownerActivateUpdate(const YMavoStrand* const*, std::size_t, unsigned int f) override {
        flags.push_back(f);
    }
    void ownerUpdate() override {}
    const Yhmat3<float>* projectionMatrix() const override { return nullptr; }
    const Yhmat3<float>* modelViewMatrix() const override { return nullptr; }
    const std::uint32_t* viewport() const override { return nullptr; }
};

/// An nx x nz sheet of unit quads over the x-z plane, normal +y, lifted by
/// amplitude * sin(x) * cos(z), with UVs x / nx, z / nz.
void makeSheet(YMavoSubd& surface, unsigned nx, unsigned nz, float amplitude);
/// The sheet's hull points (x, y, z per vertex), each moved by p -> p * rotation(angle about y)
/// + offset after the lift.
std::vector<float> sheetPoints(unsigned nx, unsigned nz, float amplitude, float angle,
                               const Yvec3<float>& offset);
/// A closed box of 2 x 2 quads per side, outward normals, centred at `centre`.
void makeBox(YMavoSubd& surface, const Yvec3<float>& centre, float halfSize);
/// Gives the fur a sheet and rebuilds its strand faces.
void setSheet(YMavoFur& fur, unsigned nx, unsigned nz, float amplitude);
/// Adds `count` straight strands at the strand faces' next roots; closes the batch with 0x3.
void addStraight(YMavoFur& fur, std::size_t count);
/// Bends every strand in its root frame by an amount that varies with the root position, and
/// paints its vertices with colours of that position.
void groom(YMavoFur& fur);
/// A groomed sheet of `sources` strands with `added` straight strands added after them (the
/// interpolation's targets, returned in `targets`).
void groomedSheetWithTargets(YMavoFur& fur, std::size_t sources, std::size_t added,
                             std::vector<YMavoStrand*>& targets);
/// Every strand vertex in the root frame stored for its strand.
std::vector<Yvec3<float>> rootSpaceVertices(const YMavoFur& fur);
/// The largest distance between corresponding points.
float maxDistance(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b);

}  // namespace growthtest
