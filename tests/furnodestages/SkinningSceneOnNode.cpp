#include "SkinningSceneOnNode.h"

#include "StagesTestSupport.h"
#include "YMavoGuideCurveDeformer.h"


namespace stagestest {

namespace {
constexpr unsigned kGrid = skintest::Scene::kGrid;
constexpr unsigned kCVs = 8;
}  // namespace

MObject makeSkinningSceneGrowthMesh() { return makeGridMesh(kGrid, double(kGrid), 0.0, 0.0); }

MIntArray skinningSceneClumpRecords(const std::vector<std::uint32_t>& clumpIds) {
    MIntArray records;
    for (std::uint32_t c = 0; c < 2; ++c) {
        std::vector<int> members;
        for (std::size_t s = 0; s < clumpIds.size(); ++s)
            if (clumpIds[s] == c) members.push_back(int(s));
        records.append(int(members.size()));
        for (int s : members) records.append(s);
    }
    return records;
}

void setSkinningSceneCurves(YMavoGuideCurveDeformer& deformer, float bend) {
    const float centres[2] = {2.5f, 5.5f};
    for (int c = 0; c < 2; ++c) {
        YMavoGCDCurve& curve = deformer.gcdCurvesEdit()[c];
        curve.index() = c;
        curve.numCVs(kCVs);
        for (unsigned j = 0; j < kCVs; ++j) {
            const float h = float(j) / float(kCVs - 1);
            curve.cv(YMavoGCD::kPose_Current, j) = Yvec3<float>(centres[c] + bend * h * h, 3.0f * h, 4.0f);
        }
    }
    deformer.currentPoseCurvesInFurSpace() = false;
}

}  // namespace stagestest
