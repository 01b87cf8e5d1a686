#pragma once
// The guide-curve deformer scene of the core tests on a fur node: a 3 x 3 groom saved with the scene,
// its strands put in clumps by nearest curve, and the helpers that bind and pose its deformers.
#include "StagesTestSupport.h"

#include "GuideCurveTestSupport.h"
#include "YMavoGuideCurveDeformer.h"

#include <mavotest/TempDir.h>

#include <maya/MIntArray.h>
#include <maya/MString.h>

#include <memory>

namespace stagestest {

// The guide curves of the core tests over a 3 x 3 groom, in their current pose, nothing bound yet.
void setCurves(YMavoGuideCurveDeformer& deformer, YMavoFur& fur, unsigned cvs = 6);
// Sets the current pose of every curve to its starting points moved by p -> p R + t; unlike moving the
// bind pose, this works for a deformer whose bind pose is still in its file.
void poseCurves(YMavoGuideCurveDeformer& deformer, const Ymat3<float>& r, const Yvec3<float>& t);
// Clump records (a count, then the members) putting each strand with the curve whose root is nearest.
MIntArray nearestCurveRecords(const YMavoFur& fur);

class DeformerSceneTest : public StagesTest {
protected:
    void SetUp() override;
    YMavoFur& nodeFur() { return *furNode->fur(false); }
    int bindAt(int index);
    // A deformer bound by the core library directly on the reference groom.
    void bindReference(YMavoGuideCurveDeformer& deformer);
    void play() { ASSERT_TRUE(plug("phase").setValue(static_cast<short>(1))); }
    // An older guide-curve deformer node named after its transform, fed the curves of inputs on
    // `currentPoseNurbs` with a clump preservation of 1 all along, its `update` into element index of
    // the fur node's array (`updateDeformers` unless said otherwise).
    MObject attachOlderNode(const YMavoGuideCurveDeformer& inputs, const MString& name = "gcdNode",
                            unsigned int index = 0, const char* array = "updateDeformers");

    std::unique_ptr<YMavoFur> reference;
    MIntArray records;
    mavotest::TempDir dir;
};

}  // namespace stagestest
