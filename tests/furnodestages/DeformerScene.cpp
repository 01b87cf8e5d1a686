#include "DeformerScene.h"

#include "YMavoStrand.h"
#include "YmMavoGuideCurveDeformerNode.h"

#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MRampAttribute.h>

namespace stagestest {

void setCurves(YMavoGuideCurveDeformer& deformer, YMavoFur& fur, unsigned cvs) {
    deformer.name() = "gcdTest";
    deformer.fur(fur);
    auto& curves = deformer.gcdCurvesEdit();
    curves.clear();
    for (std::size_t c = 0; c < gcdtest::kRoots.size(); ++c) {
        YMavoGCDCurve& curve = curves[int(c)];
        curve.index() = int(c);
        const auto p = gcdtest::curvePoints(gcdtest::kRoots[c].x, gcdtest::kRoots[c].y, cvs);
        curve.numCVs(p.size());
        for (std::size_t j = 0; j < p.size(); ++j) curve.cv(YMavoGCD::kPose_Current, j) = p[j];
    }
    deformer.smoothingRadius() = 0.0f;
}

void poseCurves(YMavoGuideCurveDeformer& deformer, const Ymat3<float>& r, const Yvec3<float>& t) {
    for (auto& entry : deformer.gcdCurvesEdit()) {
        YMavoGCDCurve& curve = entry.second;
        const std::size_t c = static_cast<std::size_t>(entry.first);
        const auto p = gcdtest::curvePoints(gcdtest::kRoots[c].x, gcdtest::kRoots[c].y,
                                            static_cast<unsigned>(curve.numCVs()));
        for (unsigned long j = 0; j < curve.numCVs(); ++j) curve.cv(YMavoGCD::kPose_Current, j) = p[j] * r + t;
    }
    deformer.currentPoseCurvesInFurSpace() = false;
}

MIntArray nearestCurveRecords(const YMavoFur& fur) {
    std::vector<std::vector<int>> members(gcdtest::kRoots.size());
    for (std::size_t s = 0; s < fur.numStrands(); ++s) {
        const Yvec3<float> r = fur.strand(s)->vertices()[0];
        std::size_t best = 0;
        float bestDistance = 1e30f;
        for (std::size_t c = 0; c < gcdtest::kRoots.size(); ++c) {
            const float d = (Yvec2<float>(r.x, r.z) - gcdtest::kRoots[c]).length();
            if (d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
        members[best].push_back(static_cast<int>(s));
    }
    MIntArray records;
    for (const auto& m : members) {
        records.append(static_cast<int>(m.size()));
        for (int s : m) records.append(s);
    }
    return records;
}

void DeformerSceneTest::SetUp() {
    StagesTest::SetUp();
    reference = gcdtest::makeGroom(3, 3, 2);
    MObject target = node;
    ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(target, *reference));
    records = nearestCurveRecords(*reference);
    setIntArray(plug("clumpIndex"), records);
    saveGroomWithScene();
}

int DeformerSceneTest::bindAt(int index) {
    EXPECT_TRUE(plug("deformerIndex").setValue(index));
    return plug("bindDeformer").asInt();
}

void DeformerSceneTest::bindReference(YMavoGuideCurveDeformer& deformer) {
    setCurves(deformer, *reference);
    ASSERT_TRUE(deformer.snapshot());
    std::vector<int> list;
    for (unsigned int i = 0; i < records.length(); ++i) list.push_back(records[i]);
    ASSERT_TRUE(deformer.clumpsFromFlatList(YMavoGuideCurveDeformer::kClumpList_StrandsPerClump, list));
    deformer.discardUnboundGCDStrands();
}

MObject DeformerSceneTest::attachOlderNode(const YMavoGuideCurveDeformer& inputs, const MString& name,
                                           unsigned int index, const char* array) {
    MObject n = mayasim::createNode(YmMavoGuideCurveDeformerNode::typeName, name + "Shape");
    MFnDependencyNode(MFnDagNode(n).parent(0)).setName(name);
    setGCCurves(n, inputs);
    // The node adds no clump preservation entry; as the scene's deformers have it, the strands keep their
    // clumps all along.
    MFloatArray positions, values;
    MIntArray interpolations;
    positions.append(0.0f);
    values.append(1.0f);
    interpolations.append(MRampAttribute::kLinear);
    MRampAttribute(n, YmMavoGuideCurveDeformerNode::ia_clumpPreservation).addEntries(positions, values, interpolations);
    connect(plugOf(n, "update"), plug(array).elementByLogicalIndex(index));
    return n;
}

}  // namespace stagestest
