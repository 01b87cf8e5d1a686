// The settings an update hands to the groom's drawer: the drawing switches follow their attributes, and
// the hair shader's parameters arrive converted and mark the shader's tables dirty only when they changed.
#include "FurNodeTestSupport.h"

#include "YGLMavoFur.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MPxLocatorNode.h>

#include <cmath>
#include <functional>

namespace furnodetest {
namespace {

// Each test sets attributes on a fur node through plugs, runs the node's update with fur(true),
// then reads the result back from the node's drawer and the surface and strand shader data it
// holds. The fixture builds a fresh node and updates it once, so each test starts from settings
// the defaults have already reached. An attribute write is followed by an update before the drawer
// is read. Shader tests also compare the dirty flags exactly, so a flag too many fails as surely
// as one missing.
constexpr double kPi = 3.141592653589793;

// Holds one fur node without a surface, which is enough because these tests look at settings and
// not at grown strands.
class ViewportSettingsTest : public FurNodeTest {
protected:
    void SetUp() override {
        FurNodeTest::SetUp();
        // Growing needs a surface this node does not have; every update says so.
        allowError(mavotest::kNoSurfaceToGrowOn);
        node = createFurNode();
        fur = userNode(node);
        ASSERT_NE(fur, nullptr);
        // This first update pushes the attribute defaults to the drawer. Flags it raises are still
        // set afterwards, which is why flagsRaisedBy clears them before measuring.
        fur->fur(true);
    }
    MPlug plug(const char* name) { return MFnDependencyNode(node).findPlug(MString(name), true); }
    YGLMavoFur& drawer() { return *fur->furGpi(); }
    YGLMavoFurGLSLData& hair() { return drawer().glslStrandData(); }
    // Sets one attribute, runs the update and answers the shader tables' dirty flags it raised.
    template <class T>
    std::uint64_t flagsRaisedBy(const char* name, T value) {
        // Clearing first makes the returned value belong to this one update. The shader data
        // itself is kept, so a call depends on the values earlier calls left behind: writing the
        // same value twice returns 0 the second time.
        hair().dirtyFlags = 0;
        EXPECT_TRUE(plug(name).setValue(value)) << name;
        fur->fur(true);
        return hair().dirtyFlags;
    }

    MObject node;
    // Borrowed from the node behind the handle above; the fixture never deletes it.
    YmMavoFurNode* fur = nullptr;
};

TEST_F(ViewportSettingsTest, DrawerIsTheNodesOwnForItsWholeLife) {
    YGLMavoFur* first = fur->furGpi();
    ASSERT_NE(first, nullptr);
    // Compares addresses: the drawer must refer to the very fur object the node hands out, not to
    // a copy of it.
    EXPECT_EQ(&first->fur(), fur->fur(false));
    // A changed attribute and another update must leave the drawer at the same address, or a
    // pointer taken earlier would go stale.
    ASSERT_TRUE(plug("seed").setValue(4));
    fur->fur(true);
    EXPECT_EQ(fur->furGpi(), first);
    const MObject other = createFurNode("otherShape");
    // A second node rules out one drawer shared between nodes.
    EXPECT_NE(userNode(other)->furGpi(), first);
}

TEST_F(ViewportSettingsTest, DrawingSwitchesFollowTheirAttributes) {
    struct Case {
        const char* attribute;
        // A getter per row lets settings on the drawer and settings inside its surface or strand
        // data go through the same loop.
        std::function<bool(const YGLMavoFur&)> setting;
    };
    const Case cases[] = {
        {"drawTangents", [](const YGLMavoFur& d) { return d.shouldDrawStrandTangents(); }},
        {"drawVertices", [](const YGLMavoFur& d) { return d.shouldDrawStrandVertices(); }},
        {"drawSubDividedF1", [](const YGLMavoFur& d) { return d.shouldDrawSubDividedF1Faces(); }},
        {"drawConvexHull", [](const YGLMavoFur& d) { return d.shouldDrawStrandConvexHull(); }},
        {"drawMultiSampled", [](const YGLMavoFur& d) { return d.shouldDrawStrandsMultiSampled(); }},
        {"drawWidth", [](const YGLMavoFur& d) { return d.shouldDrawStrandWidth(); }},
        {"drawTipScale", [](const YGLMavoFur& d) { return d.shouldDrawStrandTipScale(); }},
        {"drawFrames", [](const YGLMavoFur& d) { return d.shouldDrawStrandFrames(); }},
        {"drawRootExtensions", [](const YGLMavoFur& d) { return d.shouldDrawRootExtensions(); }},
        {"disableNonIdleActionMultiSample",
         [](const YGLMavoFur& d) { return d.disableNonIdleActionStrandsMultiSample(); }},
        {"disableNonIdleActionWidth", [](const YGLMavoFur& d) { return d.disableNonIdleActionStrandWidth(); }},
        {"disableNonIdleActionTipScale",
         [](const YGLMavoFur& d) { return d.disableNonIdleActionStrandTipScale(); }},
        {"surfaceShadingEnabled", [](const YGLMavoFur& d) { return d.glslSurfaceData().surfaceShadingEnabled; }},
        {"furShadingEnabled", [](const YGLMavoFur& d) { return d.glslStrandData().shadingEnabled; }},
        {"useR", [](const YGLMavoFur& d) { return d.glslStrandData().useR; }},
        {"useTT", [](const YGLMavoFur& d) { return d.glslStrandData().useTT; }},
        {"useTRT", [](const YGLMavoFur& d) { return d.glslStrandData().useTRT; }},
        {"useFBackDirect", [](const YGLMavoFur& d) { return d.glslStrandData().useFBackDirect; }},
        {"useGR", [](const YGLMavoFur& d) { return d.glslStrandData().useGR; }},
        {"useGTT", [](const YGLMavoFur& d) { return d.glslStrandData().useGTT; }},
        {"useGTRT", [](const YGLMavoFur& d) { return d.glslStrandData().useGTRT; }},
        {"useFBackIndirect", [](const YGLMavoFur& d) { return d.glslStrandData().useFBackIndirect; }},
        {"useOsmBilinear", [](const YGLMavoFur& d) { return d.glslStrandData().useOsmBilinear; }},
        {"disableNonIdleActionOsmBilinear",
         [](const YGLMavoFur& d) { return d.glslStrandData().disableNonIdleActionOsmBilinear; }},
        {"useSphericalGaussian", [](const YGLMavoFur& d) { return d.glslStrandData().useSphericalGaussian; }},
    };
    // Each switch is turned both ways, so a setting left at its own default cannot pass unnoticed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        // With a default of off, all three steps are changes; with a default of on, the first
        // changes nothing but the next two still do. Either way both directions are exercised.
        for (bool on : {true, false, true}) {
            ASSERT_TRUE(plug(c.attribute).setValue(on));
            fur->fur(true);
            EXPECT_EQ(c.setting(drawer()), on);
        }
    }
}

TEST_F(ViewportSettingsTest, VisibilityShowsOrHidesSurfaceAndStrandsTogether) {
    // Hidden comes first, because a Maya shape is visible by default and the first step would
    // otherwise change nothing.
    for (bool visible : {false, true}) {
        ASSERT_TRUE(MPlug(node, MPxLocatorNode::visibility).setValue(visible));
        fur->fur(true);
        EXPECT_EQ(drawer().surfaceIsVisible(), visible);
        EXPECT_EQ(drawer().strandsAreVisible(), visible);
    }
}

TEST_F(ViewportSettingsTest, NumbersArriveAsSet) {
    ASSERT_TRUE(plug("drawTangentScale").setValue(0.25f));
    ASSERT_TRUE(plug("shadowWeight").setValue(0.4f));
    ASSERT_TRUE(plug("hideEdgesPerStrand").setValue(3));
    // The cast picks the short overload of setValue.
    ASSERT_TRUE(plug("fragmentOutput").setValue(short(2)));
    fur->fur(true);
    EXPECT_FLOAT_EQ(drawer().strandTangentScale(), 0.25f);
    EXPECT_FLOAT_EQ(drawer().glslSurfaceData().shadowWeight, 0.4f);
    EXPECT_EQ(drawer().numHiddenEdgesPerStrand(), 3u);
    EXPECT_EQ(hair().fragmentOutput, 2);
}

TEST_F(ViewportSettingsTest, GpuDeviceIsAskedForOnlyWhileShadingIsOn) {
    // Plants a value that differs from the one expected later, so that an update which writes the
    // device type while shading is off would show.
    hair().clDeviceType = 1;
    // Changing an unrelated attribute gives the update something to react to while shading stays
    // off.
    ASSERT_TRUE(plug("seed").setValue(2));
    fur->fur(true);
    EXPECT_EQ(hair().clDeviceType, 1u);
    ASSERT_TRUE(plug("furShadingEnabled").setValue(true));
    fur->fur(true);
    EXPECT_EQ(hair().clDeviceType, 4u);
}

TEST_F(ViewportSettingsTest, LobeAnglesArriveInRadiansAndMarkOnlyTheirTables) {
    // Only alphaR is set, yet three angles are checked. In degrees they are -4, 2 and 6, which is
    // -4 times 1, -1/2 and -3/2, and the flags cover the M tables as a whole.
    EXPECT_EQ(flagsRaisedBy("alphaR", -4.0f), YGLMavoFurGLSLData::allMDirtyFlags | 0x80u);
    EXPECT_NEAR(hair().alpha[0], -4.0 * kPi / 180.0, 1e-7);
    EXPECT_NEAR(hair().alpha[1], 2.0 * kPi / 180.0, 1e-7);
    EXPECT_NEAR(hair().alpha[2], 6.0 * kPi / 180.0, 1e-7);
    // A beta marks its own lobe's tables plus the same two extra bits for each lobe. The other
    // lobes' flags must stay clear.
    EXPECT_EQ(flagsRaisedBy("betaR", 7.0f), YGLMavoFurGLSLData::allRDirtyFlags | 0xC0u);
    EXPECT_NEAR(hair().beta[0], 7.0 * kPi / 180.0, 1e-7);
    EXPECT_EQ(flagsRaisedBy("betaTT", 9.0f), YGLMavoFurGLSLData::allTTDirtyFlags | 0xC0u);
    EXPECT_NEAR(hair().beta[1], 9.0 * kPi / 180.0, 1e-7);
    EXPECT_EQ(flagsRaisedBy("betaTRT", 16.0f), YGLMavoFurGLSLData::allTRTDirtyFlags | 0xC0u);
    // 16 degrees is about 0.279 radians, where neighbouring floats lie about 3e-8 apart, so the
    // tolerance leaves room for only a few rounding steps.
    EXPECT_NEAR(hair().beta[2], 16.0 * kPi / 180.0, 1e-7);
    // Writing the value a lobe already has marks nothing.
    EXPECT_EQ(flagsRaisedBy("alphaR", -4.0f), 0u);
    // betaTT still holds the 9 set above, although betaTRT was changed and alphaR rewritten in
    // between.
    EXPECT_EQ(flagsRaisedBy("betaTT", 9.0f), 0u);
}

TEST_F(ViewportSettingsTest, OtherShaderInputsMarkTheirTablesOnlyOnChange) {
    EXPECT_EQ(flagsRaisedBy("medullaRatio", 0.3f), 0xF0u);
    EXPECT_FLOAT_EQ(hair().medullaRatio, 0.3f);
    EXPECT_EQ(flagsRaisedBy("zinkeDb", 0.5f), 0x80u);
    EXPECT_FLOAT_EQ(hair().db, 0.5f);
    // This input raises no flag even when it changes, so the value check that follows is what
    // proves the update delivered it.
    EXPECT_EQ(flagsRaisedBy("zinkeDf", 0.4f), 0u);
    EXPECT_FLOAT_EQ(hair().df, 0.4f);
    // The explicit MString makes the template deduce that type rather than a character pointer.
    EXPECT_EQ(flagsRaisedBy("cspLutPath", MString("/luts/display.csp")), 0x100u);
    EXPECT_EQ(hair().cspLutPath, "/luts/display.csp");
    // A separate string object with equal text must count as unchanged, so the comparison has to
    // be by content.
    EXPECT_EQ(flagsRaisedBy("cspLutPath", MString("/luts/display.csp")), 0u);
    // The fibre radius is half the strand width.
    EXPECT_EQ(flagsRaisedBy("width", 0.03), 0xF0u);
    // 0.03 / 2 = 0.015.
    EXPECT_FLOAT_EQ(hair().strandRadius, 0.015f);
    EXPECT_EQ(flagsRaisedBy("width", 0.03), 0u);
    // The width change in between must not make the unchanged medulla ratio, still 0.3, count as
    // new.
    EXPECT_EQ(flagsRaisedBy("medullaRatio", 0.3f), 0u);
}

TEST_F(ViewportSettingsTest, AbsorptionComesFromTheChosenColourSource) {
    // Gives a fibre radius of 0.01, which both halves of this test rely on.
    ASSERT_TRUE(plug("width").setValue(0.02));
    ASSERT_TRUE(plug("melaninDensity").setValue(0.5f));
    ASSERT_TRUE(plug("eumelaninPheomelaninMix").setValue(0.25f));
    fur->fur(true);
    // Melanin: the pigment mix over ten fibre radii (radius 0.01).
    const Yvec3<float>& eu = YGLMavoFurGLSLData::eumelanin;
    const Yvec3<float>& pheo = YGLMavoFurGLSLData::pheomelanin;
    // 0.5 / 0.1 = 5, so each channel is five times the mix of one quarter eumelanin and three
    // quarters pheomelanin.
    const double scale = 0.5 / (10.0 * 0.01);
    EXPECT_NEAR(hair().sigmaA[0], (0.25 * eu.x + 0.75 * pheo.x) * scale, 1e-4);
    EXPECT_NEAR(hair().sigmaA[1], (0.25 * eu.y + 0.75 * pheo.y) * scale, 1e-4);
    EXPECT_NEAR(hair().sigmaA[2], (0.25 * eu.z + 0.75 * pheo.z) * scale, 1e-4);

    // Absorption: the colour's three values, over ten fibre radii.
    MPlug absorption = plug("absorptionCoefficient");
    ASSERT_TRUE(absorption.child(0).setValue(0.2f));
    ASSERT_TRUE(absorption.child(1).setValue(0.4f));
    ASSERT_TRUE(absorption.child(2).setValue(0.6f));
    // The melanin attributes keep their values, so the results below also show that they no longer
    // count once the source is switched.
    ASSERT_TRUE(plug("colourSource").setValue(short(1)));
    fur->fur(true);
    // 0.2 / (10 * 0.01) = 2, and likewise 4 and 6. Three different inputs make swapped channels
    // visible.
    EXPECT_NEAR(hair().sigmaA[0], 2.0, 1e-5);
    EXPECT_NEAR(hair().sigmaA[1], 4.0, 1e-5);
    EXPECT_NEAR(hair().sigmaA[2], 6.0, 1e-5);
}

}  // namespace
}  // namespace furnodetest
