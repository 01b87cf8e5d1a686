// The primvars a fur node's bound material reads: shader networks walked upstream from the
// surface and displacement sources, each shader's Sdr node naming primvars directly or through
// the values of its primvar-naming inputs, and the same for a Hydra material resource.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <procedural/MavoPrimvars.h>
#include <pxr/imaging/hd/material.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/stage.h>
#include <usdsim/ShaderNodes.h>

#include <string>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The registry discovers its nodes once per process, so every node these tests use is written
// before its first use.
void UseShaderNodes() {
    static mavotest::TempDir* dir = [] {
        auto* d = new mavotest::TempDir;
        // Names one primvar through its "varname" input, "base_st" unless told otherwise.
        mavotest::writeFile(d->file("MvReader.oslnode"), R"({
            "metadata": {"primvars": "$varname"},
            "properties": [{"name": "varname", "type": "string", "default": "base_st"},
                           {"name": "result", "type": "float", "output": true}]})");
        // Reads "pref" and "frame_m1" itself; "N" is no primvar of the table.
        mavotest::writeFile(d->file("MvPrefReader.oslnode"), R"({
            "metadata": {"primvars": "pref|frame_m1|N"},
            "properties": [{"name": "out", "type": "float", "output": true}]})");
        mavotest::writeFile(d->file("MvSurface.oslnode"), R"({
            "properties": [{"name": "roughness", "type": "float", "default": 0.5},
                           {"name": "tint", "type": "color", "default": [1, 1, 1]},
                           {"name": "out", "type": "float", "output": true}]})");
        // A "*" in shader data means nothing.
        mavotest::writeFile(d->file("MvStar.oslnode"), R"({
            "metadata": {"primvars": "*"},
            "properties": [{"name": "out", "type": "float", "output": true}]})");
        usdsim::UseTestShaderNodes({d->path()});
        return d;
    }();
    (void)dir;
}

constexpr const char* kLooks = R"(#usda 1.0
def Scope "Looks"
{
    def Material "Fur"
    {
        string inputs:hairVar = "lengthref"
        token outputs:surface.connect = </Looks/Fur/Surface.outputs:out>
        token outputs:displacement.connect = </Looks/Fur/Disp.outputs:out>
        token outputs:ri:surface.connect = </Looks/Fur/RiSurface.outputs:out>

        def Shader "Surface"
        {
            uniform token info:id = "MvSurface"
            float inputs:roughness.connect = </Looks/Fur/IdReader.outputs:result>
            color3f inputs:tint.connect = </Looks/Fur/StReader.outputs:result>
            float inputs:extra.connect = </Looks/Fur/IdReader.outputs:result>
            token outputs:out
        }
        def Shader "IdReader"
        {
            uniform token info:id = "MvReader"
            string inputs:varname = "id"
            float outputs:result
        }
        def Shader "StReader"
        {
            uniform token info:id = "MvReader"
            string inputs:varname = "st"
            float outputs:result
        }
        def Shader "Disp"
        {
            uniform token info:id = "MvPrefReader"
            token outputs:out
        }
        def Shader "RiSurface"
        {
            uniform token info:id = "MvReader"
            string inputs:varname.connect = </Looks/Fur.inputs:hairVar>
            token outputs:out
        }
    }

    def Material "Defaults"
    {
        token outputs:surface.connect = </Looks/Defaults/Reader.outputs:result>
        def Shader "Reader"
        {
            uniform token info:id = "MvReader"
            float outputs:result
        }
    }

    def Material "Driven"
    {
        token outputs:surface.connect = </Looks/Driven/Reader.outputs:result>
        def Shader "Reader"
        {
            uniform token info:id = "MvReader"
            string inputs:varname.connect = </Looks/Driven/Upstream.outputs:out>
            float outputs:result
        }
        def Shader "Upstream"
        {
            uniform token info:id = "MvPrefReader"
            token outputs:out
        }
    }

    def Material "Cycle"
    {
        token outputs:surface.connect = </Looks/Cycle/A.outputs:out>
        def Shader "A"
        {
            uniform token info:id = "MvReader"
            token inputs:varname = "base_st_mapId"
            float inputs:x.connect = </Looks/Cycle/B.outputs:out>
            token outputs:out
        }
        def Shader "B"
        {
            uniform token info:id = "MvPrefReader"
            float inputs:y.connect = </Looks/Cycle/A.outputs:out>
            token outputs:out
        }
    }

    def Material "Odd"
    {
        token outputs:surface.connect = </Looks/Odd/Star.outputs:out>
        token outputs:displacement.connect = </Looks/Odd/Unknown.outputs:out>
        def Shader "Star"
        {
            uniform token info:id = "MvStar"
            token outputs:out
        }
        def Shader "Unknown"
        {
            uniform token info:id = "NoSuchNode"
            token outputs:out
        }
    }

    def Scope "NotAMaterial"
    {
    }
}
)";

UsdStageRefPtr looks() {
    UseShaderNodes();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    EXPECT_TRUE(stage->GetRootLayer()->ImportFromString(kLooks));
    return stage;
}

const std::vector<TfToken> kOsl = {TfToken("OSL")};

TEST(MaterialPrimvarsTest, NetworksAreWalkedUpstreamFromBothSources) {
    const UsdStageRefPtr stage = looks();
    const auto flags = [&](const char* path, const char* context = "") {
        return MavoPrimvars::GetMaterialInputPrimvars(stage->GetPrimAtPath(SdfPath(path)), TfToken(context), kOsl);
    };
    // Surface: "id" through IdReader (reached twice), nothing for "st"; displacement: "pref" and
    // "frame_m1" from its node's own list.
    EXPECT_EQ(flags("/Looks/Fur"), unsigned(MavoPrimvars::Id | MavoPrimvars::Pref | MavoPrimvars::FrameM1));
    // The "ri" surface reads the material's interface input, "lengthref"; the displacement has no
    // "ri" terminal and falls back to the universal one.
    EXPECT_EQ(flags("/Looks/Fur", "ri"), unsigned(MavoPrimvars::Length | MavoPrimvars::Pref | MavoPrimvars::FrameM1));
    // An unauthored naming input takes the node's default.
    EXPECT_EQ(flags("/Looks/Defaults"), unsigned(MavoPrimvars::BaseSt));
    // A naming input driven by another shader has no value of its own: the default decides, and
    // the upstream shader adds its own primvars.
    EXPECT_EQ(flags("/Looks/Driven"), unsigned(MavoPrimvars::BaseSt | MavoPrimvars::Pref | MavoPrimvars::FrameM1));
    // A cycle of connections ends, with both shaders counted; a token value names a primvar too.
    EXPECT_EQ(flags("/Looks/Cycle"), unsigned(MavoPrimvars::BaseStMapId | MavoPrimvars::Pref | MavoPrimvars::FrameM1));
    // "*" in a node's list and a shader without a node add nothing.
    EXPECT_EQ(flags("/Looks/Odd"), 0u);
    EXPECT_EQ(flags("/Looks/NotAMaterial"), 0u);
    EXPECT_EQ(flags("/Looks/Missing"), 0u);
    EXPECT_EQ(MavoPrimvars::GetMaterialInputPrimvars(UsdPrim(), TfToken(), kOsl), 0u);
}

TEST(MaterialPrimvarsTest, MaterialResourcesNameTheirPrimvarsThroughTheirNodes) {
    UseShaderNodes();
    HdMaterialNetworkMap map;
    HdMaterialNetwork& surface = map.map[TfToken("surface")];
    surface.nodes.push_back({SdfPath("/M/Id"), TfToken("MvReader"), {{TfToken("varname"), VtValue(std::string("id"))}}});
    surface.nodes.push_back({SdfPath("/M/Tok"), TfToken("MvReader"), {{TfToken("varname"), VtValue(TfToken("length"))}}});
    surface.nodes.push_back({SdfPath("/M/Num"), TfToken("MvReader"), {{TfToken("varname"), VtValue(3)}}});
    surface.nodes.push_back({SdfPath("/M/None"), TfToken("NoSuchNode"), {}});
    EXPECT_EQ(MavoPrimvars::GetMaterialInputPrimvars(VtValue(map)), unsigned(MavoPrimvars::Id | MavoPrimvars::Length));

    // Another terminal's nodes count as well; a node without the parameter takes the default.
    map.map[TfToken("displacement")].nodes.push_back({SdfPath("/M/Def"), TfToken("MvReader"), {}});
    EXPECT_EQ(MavoPrimvars::GetMaterialInputPrimvars(VtValue(map)),
              unsigned(MavoPrimvars::Id | MavoPrimvars::Length | MavoPrimvars::BaseSt));

    EXPECT_EQ(MavoPrimvars::GetMaterialInputPrimvars(VtValue(HdMaterialNetworkMap())), 0u);
    EXPECT_EQ(MavoPrimvars::GetMaterialInputPrimvars(VtValue(std::string("surface"))), 0u);
    EXPECT_EQ(MavoPrimvars::GetMaterialInputPrimvars(VtValue()), 0u);
}

}  // namespace
