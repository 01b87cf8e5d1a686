#pragma once
// The small groom and deformer the bind-pose fuzzer reads into: four straight strands of 12
// vertices on a 2 x 2 grid and four guide curves of three control points.

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "YMavoFur.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoSubd.h"

namespace fuzzbindpose {

inline void makeGroom(YMavoFur& fur) {
    const std::uint32_t counts[4] = {4, 4, 4, 4};
    const std::uint32_t indices[16] = {0, 3, 4, 1, 1, 4, 5, 2, 3, 6, 7, 4, 4, 7, 8, 5};
    std::vector<float> points, u, v;
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x) {
            points.insert(points.end(), {float(x), 0.0f, float(z)});
            u.push_back(x * 0.5f);
            v.push_back(z * 0.5f);
        }
    YMavoSubd& s = fur.subd();
    s.rebuildTopology(counts, indices, 4);
    s.updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    s.updateUVs(indices, u.size(), u.data(), v.data(), 1, 1);
    fur.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
    fur.startUpdatingStrands();
    fur.addRandomStraightStrands(4, nullptr);
    fur.stopUpdatingStrands(0x4F);
}

inline void makeCurves(YMavoGuideCurveDeformer& deformer) {
    for (int c = 0; c < 4; ++c) {
        YMavoGCDCurve& curve = deformer.gcdCurvesEdit()[c];
        curve.index() = c;
        curve.numCVs(3);
        for (unsigned long j = 0; j < 3; ++j)
            curve.cv(YMavoGCD::kPose_Bind, j) = curve.cv(YMavoGCD::kPose_Current, j) =
                Yvec3<float>(0.5f + float(c % 2), float(j), 0.5f + float(c / 2));
    }
}

inline std::string writeInput(const std::uint8_t* data, std::size_t size, const char* name) {
    const std::string path = "/tmp/" + std::string(name) + "." + std::to_string(getpid());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return std::string();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

}  // namespace fuzzbindpose
