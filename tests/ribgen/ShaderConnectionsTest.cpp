// The RenderMan shader, nugget and shader-object connections a fur node's render archive gathers
// by plug name, and what it reports for unconnected and over-connected shader plugs.
#include <gtest/gtest.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <mayasim/Scripting.h>

#include "FurNodeTestSupport.h"
#include "ShaderTestSupport.h"
#include "FurTestSupport.h"
#include "YMavoFur.h"
#include "YNameValueMap.h"
#include "YmMavoArchive.h"
#include "mavotest/MessageCapture.h"
#include "ymsShaderAttrs.h"

#include <sstream>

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

namespace {

TEST_F(ShaderConnections, RmanAttributesTravelAsShaderAttributeText) {
    mel("addAttr -ln rmanF__mapUDim -at double furShape; setAttr furShape.rmanF__mapUDim 2.5;");
    mel("addAttr -ln rmanF__weights -at double -m furShape; setAttr furShape.rmanF__weights[0] 1;"
        " setAttr furShape.rmanF__weights[2] 3;");
    mel("addAttr -ln rmanC__tint -at float3 -uac furShape; addAttr -ln tintR -at float -p rmanC__tint furShape;"
        " addAttr -ln tintG -at float -p rmanC__tint furShape; addAttr -ln tintB -at float -p rmanC__tint furShape;"
        " setAttr furShape.rmanC__tint -type float3 0.25 0.5 0.75;");
    mel("addAttr -ln rmanS__label -dt \"string\" furShape; setAttr furShape.rmanS__label -type \"string\" \"fine\";");
    mel("addAttr -ln rmanI_single -at long furShape; setAttr furShape.rmanI_single 4;");
    mel("addAttr -ln rmanQ__odd -at double furShape;");
    mayasim::clearMessages();

    YmMavoArchive a(path);
    ASSERT_TRUE(a.init());
    ymsShaderAttrs back;
    // The text form starts each entry with ":"; the reader starts at the first entry's name.
    const std::string& written = a.furTarvoShaderParameter;
    ASSERT_EQ(written.rfind(":rman", 0), 0u) << written;
    std::istringstream text(written.substr(1));
    back.FromStream(text);
    EXPECT_EQ(back.floatAttrs["__mapUDim"], std::vector<float>{2.5f}) << a.furTarvoShaderParameter;
    EXPECT_EQ(back.floatAttrs["__weights"], (std::vector<float>{1.0f, 0.0f, 3.0f}));
    ASSERT_EQ(back.colorAttrs["__tint"].size(), 1u);
    EXPECT_EQ(back.colorAttrs["__tint"][0], Yvec3<float>(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(back.stringAttrs["__label"], std::vector<std::string>{"fine"});
    EXPECT_EQ(back.intAttrs["_single"], std::vector<int>{4});
    EXPECT_EQ(back.floatAttrs.count("__odd"), 0u);
    const std::string warnings = ::testing::PrintToString(mayasim::messageTexts(mayasim::MessageKind::Warning));
    EXPECT_NE(warnings.find("ymsRibGeo: Attribute: \\\"rmanI_single\\\" On furShape Has 1 '_' In Name Not 2"), std::string::npos)
        << warnings;
    EXPECT_NE(warnings.find("ymsRibGeo: .rman Attribute: \\\"__odd\\\" On furShape Is Unhandled"), std::string::npos) << warnings;
}

TEST_F(ShaderConnections, NoRmanAttributesGiveNone) {
    YmMavoArchive a(path);
    ASSERT_TRUE(a.init());
    EXPECT_EQ(a.furTarvoShaderParameter, "none");
}

}  // namespace

namespace {

using shadertest::extraShader;

TEST_F(ShaderConnections, NuggetParametersAndTheChosenVariantsValuesJoinTheShaderAttributes) {
    mel("createNode transform -name nug;");
    mel(extraShader("nug", {{"ribColor", "color"}, {"roughness", "float"}, {"odd", "matrix"}}));
    mel("addAttr -ln ribColor -at float3 -uac nug; addAttr -ln rcR -at float -p ribColor nug;"
        " addAttr -ln rcG -at float -p ribColor nug; addAttr -ln rcB -at float -p ribColor nug;"
        " setAttr nug.ribColor -type float3 1 0.5 0;");
    mel("addAttr -ln roughness -at double nug; setAttr nug.roughness 0.125;");
    mel("addAttr -ln ribShaderNuggets -at message -m furShape; connectAttr nug.message furShape.ribShaderNuggets[0];");
    // A variant node with values for variants 2, 7 and 9; the fur node asks for 9.
    mel("createNode transform -name var;");
    mel("addAttr -ln variantId -dt Int32Array var; setAttr var.variantId -type Int32Array 3 2 7 9;");
    mel(extraShader("var", {{"Kd", "float"}, {"label", "string"}}));
    mel("addAttr -ln KdVar -dt doubleArray var; setAttr var.KdVar -type doubleArray 3 0.1 0.5 0.9;");
    mel("addAttr -ln labelVar -dt stringArray var; setAttr var.labelVar -type stringArray 3 \"a\" \"b\" \"c\";");
    mel("addAttr -ln rmanI__variantId -at long furShape; setAttr furShape.rmanI__variantId 9;");
    mel("addAttr -ln ribVariants -at message -m furShape; connectAttr var.message furShape.ribVariants[0];");
    mayasim::clearMessages();

    MDagPath shape = path;
    ymsShaderAttrs attrs;
    attrs.FromMaya(shape, -1);
    ASSERT_EQ(attrs.colorAttrs["Cs"].size(), 1u);
    EXPECT_EQ(attrs.colorAttrs["Cs"][0], Yvec3<float>(1.0f, 0.5f, 0.0f));
    EXPECT_EQ(attrs.floatAttrs["roughness"], std::vector<float>{0.125f});
    EXPECT_EQ(attrs.intAttrs["__variantId"], std::vector<int>{9});
    EXPECT_EQ(attrs.floatAttrs["Kd"], std::vector<float>{0.9f});
    EXPECT_EQ(attrs.stringAttrs["label"], std::vector<std::string>{"c"});
    const std::string warnings = ::testing::PrintToString(mayasim::messageTexts(mayasim::MessageKind::Warning));
    EXPECT_NE(warnings.find("ymsShaderAttrs: parameter: \\\"odd\\\" type matrix not supported"), std::string::npos) << warnings;

    // A variant id the node has no values for leaves the variant's parameters out.
    mel("setAttr furShape.rmanI__variantId 4;");
    ymsShaderAttrs other;
    other.FromMaya(shape, -1);
    EXPECT_EQ(other.floatAttrs.count("Kd"), 0u);
    EXPECT_EQ(other.intAttrs["__variantId"], std::vector<int>{4});
}

}  // namespace

namespace {

TEST_F(ShaderConnections, TheSurfaceMeshIsTheOneNodeFeedingTheInputMesh) {
    {
        YmMavoArchive a(path);
        ASSERT_TRUE(a.init());
        EXPECT_EQ(a.furMeshDagPath, "");  // nothing connected: left as it was
    }
    mel("createNode transform -name base; createNode mesh -name baseShape -parent base;"
        " connectAttr baseShape.worldMesh[0] furShape.inputMesh;");
    YmMavoArchive a(path);
    ASSERT_TRUE(a.init());
    EXPECT_EQ(a.furMeshDagPath, "|base|baseShape");
}

}  // namespace
