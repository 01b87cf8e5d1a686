// The RenderMan shader, nugget and shader-object connections a fur node's render archive gathers
// by plug name, and what it reports for unconnected and over-connected shader plugs.
#include <gtest/gtest.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <mayasim/Scripting.h>

#include "FurNodeTestSupport.h"
#include "FurTestSupport.h"
#include "YMavoFur.h"
#include "YNameValueMap.h"
#include "YmMavoArchive.h"
#include "mavotest/MessageCapture.h"

namespace {

class ShaderConnections : public furnodetest::FurNodeTest {
protected:
    void SetUp() override {
        FurNodeTest::SetUp();
        node = createFurNode("furShape");
        YMavoFur source(nullptr, 12);
        furtest::setGrid(source, 2, 2);
        ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(node, source));
        ASSERT_TRUE(MDagPath::getAPathTo(node, path));
        for (const char* n : {"srf", "dsp1", "dsp2", "nugA", "nugB", "nugC", "objA"})
            ASSERT_TRUE(mayasim::executeMel(std::string("createNode transform -name ") + n + ";"));
    }
    void mel(const std::string& script) { ASSERT_TRUE(mayasim::executeMel(script)) << script; }
    std::string transformName() { return MFnDependencyNode(path.transform()).name().asChar(); }

    MObject node;
    MDagPath path;
};

TEST_F(ShaderConnections, NoShaderPlugsGatherNoneEverywhere) {
    YmMavoArchive a(path);
    mavotest::MessageCapture messages;
    ASSERT_TRUE(a.init());
    EXPECT_EQ(a.furTarvoSurfaceShaderName, "none");
    EXPECT_EQ(a.furTarvoDisplacementShaderName, "none");
    EXPECT_EQ(a.furTarvoVolumeShaderName, "none");
    EXPECT_EQ(a.furTarvoRibNuggetName, "none");
    EXPECT_EQ(a.furTarvoShaderObjectName, "none");
    EXPECT_TRUE(messages.errors().empty()) << messages.errors();
}

TEST_F(ShaderConnections, ConnectedPlugsNameTheirNodesAndFaultyOnesAreReported) {
    mel("addAttr -ln ribShaderSrf -at message furShape; connectAttr srf.message furShape.ribShaderSrf;");
    // The displacement plug is fed twice through its two sides; the volume plug is left unconnected.
    mel("addAttr -ln ribShaderDsp -at message furShape; connectAttr dsp1.message furShape.ribShaderDsp;");
    mel("addAttr -ln dspOut -at message dsp2; connectAttr furShape.ribShaderDsp dsp2.dspOut;");
    mel("addAttr -ln ribShaderVol -at message furShape;");
    // Nuggets at logical indices 0, 1 and 3: with three elements, index 3 lies beyond the count.
    mel("addAttr -ln ribNuggets -at message -m furShape;");
    mel("connectAttr nugA.message furShape.ribNuggets[0]; connectAttr nugB.message furShape.ribNuggets[1];"
        " connectAttr nugC.message furShape.ribNuggets[3];");
    mel("addAttr -ln ribShaderObj -at message -m " + transformName() + ";");
    mel("connectAttr objA.message " + transformName() + ".ribShaderObj[0];");

    YmMavoArchive a(path);
    mavotest::MessageCapture messages;
    ASSERT_TRUE(a.init());
    EXPECT_EQ(a.state(), 0);
    EXPECT_EQ(a.furTarvoSurfaceShaderName, "srf");
    EXPECT_EQ(a.furTarvoDisplacementShaderName, "none");
    EXPECT_EQ(a.furTarvoVolumeShaderName, "none");
    EXPECT_EQ(a.furTarvoRibNuggetName, "nugA;nugB;");
    EXPECT_EQ(a.furTarvoShaderObjectName, "objA");
    EXPECT_NE(messages.errors().find("YmMavoArchive::init() -- Fur node furShape - 'ribShaderDsp' plug is connected to "
                                     "more than one ymsShader node"),
              std::string::npos)
        << messages.errors();
    EXPECT_NE(messages.warnings().find("YmMavoArchive::init() - Fur node furShape - 'ribShaderVol' is not connected to a "
                                       "ymsShader node.. ignoring it"),
              std::string::npos)
        << messages.warnings();

    // The names travel in the archive string.
    a.setMotionModeToUseSamples();
    YNameValueMap map;
    ASSERT_TRUE(a.serialize(map));
    YNameValueMap back(map.flatString());
    EXPECT_EQ(back.getString("furTarvoSurfaceShaderName", YNameValueMap::Mandatory, ""), "srf");
    EXPECT_EQ(back.getString("furTarvoRibNuggetName", YNameValueMap::Mandatory, ""), "nugA;nugB;");
}

}  // namespace
