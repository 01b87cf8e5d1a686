// A fur node's mask and strand-state lists, changed while playing (after the groom file was saved),
// reach the render: the archive gathered from the node, rendered by MavoArnoldProcedural and rebuilt
// as a render fur, shows exactly the strands the node shows, with the same strand flags, and carries
// the map U dimension the node took from its mesh.
#include "RenderPathTest.h"

#include "RenderFurSupport.h"
#include "RenderNodesSupport.h"
#include "SkinningScene.h"
#include "SkinningSceneOnNode.h"
#include "YMavoStrand.h"
#include "YNameValueMap.h"
#include "YmMavoArchive.h"

#include <mavotest/FdCapture.h>
#include <mavotest/MessageCapture.h>

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>

#include <cfloat>

namespace stagestest {
namespace {

using V3 = Yvec3<float>;

// The flags a strand's state lists and mask decide.
constexpr unsigned kStateFlags = YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled | YMavoStrand::Separated |
                                 YMavoStrand::CanDeform;

std::vector<unsigned> stateFlags(const YMavoFur& fur) {
    std::vector<unsigned> flags;
    for (std::size_t i = 0; i < fur.numStrands(); ++i) flags.push_back(fur.strand(i)->flags() & kStateFlags);
    return flags;
}

// The strands a fur shows (enabled ones), vertex after vertex, and their indices.
std::vector<V3> shownPositions(const YMavoFur& fur, std::vector<std::size_t>& indices) {
    std::vector<V3> points;
    for (std::size_t i = 0; i < fur.numStrands(); ++i) {
        const YMavoStrand* s = fur.strand(i);
        if (!s->isEnabled()) continue;
        indices.push_back(i);
        points.insert(points.end(), s->vertices(), s->vertices() + fur.numVerticesPerStrand());
    }
    return points;
}

using StrandStatesRenderTest = RenderPathTest;

TEST_F(StrandStatesRenderTest, MaskAndPlayPhaseStrandListsRenderAsTheNodeShowsThem) {
    skintest::Scene scene(skintest::Kind::Surface);
    const MObject growth = makeSkinningSceneGrowthMesh();
    ASSERT_FALSE(growth.isNull());
    // The modellers' U dimension of the mesh's texture map tiles, which the render's map lookups use.
    MFnNumericAttribute numeric;
    MObject uDim = numeric.create("rmanF__mapUDim", "rmu", MFnNumericData::kDouble, 4.0);
    ASSERT_TRUE(MFnDependencyNode(growth).addAttribute(uDim));
    YMavoFur& nodeFur = takeSceneGroom(scene, growth);
    saveGroomWithScene();

    // Playing: a painted mask over the first half of the strands, zaps inside and outside it,
    // separations and non-deformable strands, none of which the saved groom file knows.
    ASSERT_TRUE(plug("phase").setValue(static_cast<short>(1)));
    evaluate();
    const std::size_t n = nodeFur.numStrands();
    ASSERT_GE(n, 20u);
    const int half = static_cast<int>(n / 2);
    MIntArray mask;
    for (int i = 0; i < half; ++i) mask.append(i);
    mask.append(-3);
    mask.append(static_cast<int>(n) + 1000);
    ASSERT_TRUE(plug("useMaskStrands").setValue(true));
    setIntArray(plug("maskStrands"), mask);
    setIntArray(plug("zappedStrands"), ints({1, 4, half + 2, -1}));
    setIntArray(plug("separatedStrands"), ints({0, 2, 3, half + 1}));
    setIntArray(plug("nonDeformableStrands"), ints({2, 5}));
    evaluate();
    const std::vector<unsigned> nodeFlags = stateFlags(nodeFur);
    std::vector<std::size_t> shownIndices;
    const std::vector<V3> shown = shownPositions(nodeFur, shownIndices);
    ASSERT_EQ(shownIndices.size(), static_cast<std::size_t>(half) - 2) << "the mask and two zaps inside it";
    ASSERT_EQ(nodeFlags[0] & YMavoStrand::Separated, unsigned(YMavoStrand::Separated));
    ASSERT_EQ(nodeFlags[5] & YMavoStrand::CanDeform, 0u);

    YmMavoArchive archive(furPath());
    mavotest::MessageCapture capture;
    ASSERT_TRUE(archive.init());
    archive.setMotionModeToUseSamples();
    Ybbox3<float> box(V3(FLT_MAX, FLT_MAX, FLT_MAX), V3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
    ASSERT_TRUE(archive.sample(0, 1, 0.0f, 0.0f, box));
    ASSERT_EQ(archive.state(), 0);
    EXPECT_EQ(capture.errors(), "");
    EXPECT_EQ(nodeFur.mapUDim(), 4);
    EXPECT_EQ(archive.furMapUDim, 4) << "the archive carries the node's map U dimension, not the default";
    YNameValueMap map;
    ASSERT_TRUE(archive.serialize(map));
    const std::string args = map.flatString();

    // The render fur rebuilt from the string: every strand with the node's flags.
    {
        renderfurtest::PlainRenderFur render;
        mavotest::MessageCapture messages;
        mavotest::FdCapture err(2);
        ASSERT_TRUE(render.construct(args, ""));
        ASSERT_TRUE(render.buildMotionPoseAtSample(0, false));
        err.finish();
        EXPECT_EQ(render.furMapUDim, 4);
        ASSERT_EQ(render.fur().numStrands(), n);
        EXPECT_EQ(stateFlags(render.fur()), nodeFlags);
    }

    // The procedural emits exactly the strands the node shows, where the node shows them.
    const rendernodes::Rendered out = rendernodes::render(args);
    ASSERT_TRUE(out.ok) << out.standardError;
    EXPECT_TRUE(out.loggedErrors.empty()) << out.loggedErrors.front();
    ASSERT_EQ(out.numPoints.size(), shownIndices.size());
    ASSERT_EQ(out.keys.size(), 1u);
    EXPECT_LT(rendernodes::largestDistance(out.keys[0], shown), 5e-4f);
}

}  // namespace
}  // namespace stagestest
