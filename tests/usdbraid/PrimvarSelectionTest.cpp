// Braid primvar selection: list texts, the force attribute on a prim and its ancestors, the
// authored constant primvars handed on, and the primvars a material's shader networks read.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <usd/Primvars.h>
#include <usdsim/ShaderNodes.h>

#include <string>

PXR_NAMESPACE_USING_DIRECTIVE
namespace bu = orvo::trelix::usd;

namespace {

TEST(BraidPrimvarsTest, ListTextsNameWholeTokens) {
    struct Case {
        const char* text;
        unsigned flags;
    };
    const Case cases[] = {
        {nullptr, 0},      {"", 0},          {" ,;:\t\n", 0},  {"colors", 0x01},   {"id,length pref", 0x4C},
        {"id id", 0x08},   {"Colors", 0},    {"length", 0x04}, {"lengthref", 0x02}, {"*", 0xFF},
        {"*;colors", 0xFF}, {"colors\r", 0}, {"abc:pref", 0x40}, {"localDensity localDensityGradient", 0x30},
        {"frame_m1", 0x80},
    };
    for (const Case& c : cases) EXPECT_EQ(bu::GetPrimvarsFromString(c.text), c.flags) << (c.text ? c.text : "null");
    EXPECT_EQ(bu::PrimvarTokenColors, TfToken("colors"));
    EXPECT_EQ(bu::PrimvarTokenGroomHairLength, TfToken("lengthref"));
    EXPECT_EQ(bu::PrimvarTokenLocalDensityGrad, TfToken("localDensityGradient"));
    EXPECT_EQ(bu::PrimvarTokenNormals, TfToken("frame_m1"));
    EXPECT_EQ(bu::PrimvarTokenRefPose, TfToken("pref"));
}

TEST(BraidPrimvarsTest, ForcedPrimvarsAddUpFromTheRootDown) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    UsdPrim grand = stage->DefinePrim(SdfPath("/G"));
    UsdPrim parent = stage->DefinePrim(SdfPath("/G/P"));
    UsdPrim prim = stage->DefinePrim(SdfPath("/G/P/B"));
    const TfToken force("trelixForcePrimvars");
    grand.CreateAttribute(force, SdfValueTypeNames->String).Set(std::string("length"));
    prim.CreateAttribute(force, SdfValueTypeNames->String).Set(std::string("id"));
    EXPECT_EQ(bu::GetEnforcedPrimvars(prim), 0x0Cu);
    EXPECT_EQ(bu::GetEnforcedPrimvars(parent), 0x04u);
    EXPECT_EQ(bu::GetEnforcedPrimvars(stage->GetPseudoRoot()), 0u);
    EXPECT_EQ(bu::GetEnforcedPrimvars(UsdPrim()), 0u);
    // Only a string default counts: time samples and tokens do not.
    UsdPrim timed = stage->DefinePrim(SdfPath("/T"));
    timed.CreateAttribute(force, SdfValueTypeNames->String).Set(std::string("pref"), UsdTimeCode(1));
    EXPECT_EQ(bu::GetEnforcedPrimvars(timed), 0u);
    UsdPrim token = stage->DefinePrim(SdfPath("/K"));
    token.CreateAttribute(force, SdfValueTypeNames->Token).Set(TfToken("pref"));
    EXPECT_EQ(bu::GetEnforcedPrimvars(token), 0u);
}

TEST(BraidPrimvarsTest, AuthoredConstantPrimvarsPassOnceSortedAndNeverShadowComputedOnes) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    UsdPrim parent = stage->DefinePrim(SdfPath("/P"));
    UsdPrim prim = stage->DefinePrim(SdfPath("/P/B"));
    UsdGeomPrimvarsAPI up(parent), here(prim);
    up.CreatePrimvar(TfToken("displayColor"), SdfValueTypeNames->Color3fArray).Set(VtArray<GfVec3f>{GfVec3f(1, 0, 0)});
    up.CreatePrimvar(TfToken("zeta"), SdfValueTypeNames->Float).Set(1.0f);
    here.CreatePrimvar(TfToken("displayColor"), SdfValueTypeNames->Color3fArray).Set(VtArray<GfVec3f>{GfVec3f(0, 1, 0)});
    here.CreatePrimvar(TfToken("alpha"), SdfValueTypeNames->Float).Set(0.5f);
    here.CreatePrimvar(TfToken("colors"), SdfValueTypeNames->Float).Set(2.0f);
    here.CreatePrimvar(TfToken("pref"), SdfValueTypeNames->Float).Set(2.0f);
    here.CreatePrimvar(TfToken("perVertex"), SdfValueTypeNames->FloatArray, UsdGeomTokens->vertex)
        .Set(VtArray<float>{1});
    here.CreatePrimvar(TfToken("noValue"), SdfValueTypeNames->Float);
    const std::vector<UsdGeomPrimvar> got = bu::GetAuthoredPrimvars(prim);
    std::vector<std::string> names;
    for (const UsdGeomPrimvar& pv : got) names.push_back(pv.GetPrimvarName().GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "displayColor", "zeta"}));
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1].GetAttr().GetPrim().GetPath(), SdfPath("/P/B")) << "the prim's own wins";
}

// The registry discovers its nodes once per process, so every node is written before first use.
void UseShaderNodes() {
    static mavotest::TempDir* dir = [] {
        auto* d = new mavotest::TempDir;
        // Names one primvar through its "varname" input, "colors" unless told otherwise.
        mavotest::writeFile(d->file("BrReader.oslnode"), R"({
            "metadata": {"primvars": "$varname"},
            "properties": [{"name": "varname", "type": "string", "default": "colors"},
                           {"name": "in", "type": "float"},
                           {"name": "result", "type": "float", "output": true}]})");
        mavotest::writeFile(d->file("BrLengthReader.oslnode"), R"({
            "metadata": {"primvars": "length|N"},
            "properties": [{"name": "out", "type": "float", "output": true}]})");
        usdsim::UseTestShaderNodes({d->path()});
        return d;
    }();
    (void)dir;
}

constexpr const char* kLooks = R"(#usda 1.0
def Material "M"
{
    token outputs:surface.connect = </M/A.outputs:result>
    token outputs:displacement.connect = </M/D.outputs:out>
    def Shader "A"
    {
        uniform token info:id = "BrReader"
        string inputs:varname = "pref"
        float inputs:in.connect = </M/B.outputs:result>
        float outputs:result
    }
    def Shader "B"
    {
        uniform token info:id = "BrReader"
        float inputs:in.connect = </M/C.outputs:result>
        float outputs:result
    }
    def Shader "C"
    {
        uniform token info:id = "Unknown"
        float inputs:in.connect = </M/E.outputs:result>
        float outputs:result
    }
    def Shader "E"
    {
        uniform token info:id = "BrReader"
        string inputs:varname = "id"
        float inputs:in.connect = </M/A.outputs:result>
        float outputs:result
    }
    def Shader "D"
    {
        uniform token info:id = "BrLengthReader"
        token outputs:out
    }
}
def Material "Short"
{
    token outputs:surface.connect = </Short/A.outputs:result>
    def Shader "A"
    {
        uniform token info:id = "BrReader"
        string inputs:varname = "nothing"
        float inputs:in.connect = </Short/B.outputs:result>
        float outputs:result
    }
    def Shader "B"
    {
        uniform token info:id = "BrReader"
        float outputs:result
    }
}
def Material "Star"
{
    token outputs:surface.connect = </Star/A.outputs:result>
    def Shader "A"
    {
        uniform token info:id = "BrReader"
        string inputs:varname = "*"
        float outputs:result
    }
}
def Scope "NotAMaterial"
{
}
)";

TEST(BraidPrimvarsTest, MaterialNetworksAreWalkedUpstreamThroughCycles) {
    UseShaderNodes();
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous("looks.usda");
    ASSERT_TRUE(layer->ImportFromString(kLooks));
    UsdStageRefPtr stage = UsdStage::Open(layer);
    const std::vector<TfToken> types{TfToken("OSL")};
    // A names "pref"; B its default "colors"; C is unknown but passes on E's "id"; E leads back to
    // A; the displacement's reader adds "length".
    EXPECT_EQ(bu::GetMaterialInputPrimvars(stage->GetPrimAtPath(SdfPath("/M")), TfToken(), types), 0x4Du);
    EXPECT_EQ(bu::GetMaterialInputPrimvars(stage->GetPrimAtPath(SdfPath("/Star")), TfToken(), types), 0xFFu);
    // A names no table token; B's default gives "colors".
    EXPECT_EQ(bu::GetMaterialInputPrimvars(stage->GetPrimAtPath(SdfPath("/Short")), TfToken(), types), 0x01u);
    EXPECT_EQ(bu::GetMaterialInputPrimvars(stage->GetPrimAtPath(SdfPath("/NotAMaterial")), TfToken(), types), 0u);
}

}  // namespace
