// UsdShade, Ndr and Sdr: USD 21.08's published attribute lists and tokens, connections and the
// attribute that produces an input's value, material terminals by render context, direct
// material bindings, and shader nodes found through discovery and parser plug-ins that plugInfo
// declares (the test plug-in libusdsimShaderNodes, loaded on demand).
#include <mavotest/TempDir.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/plug/plugin.h>
#include <pxr/base/plug/registry.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/sdr/registry.h>
#include <pxr/usd/sdr/shaderNode.h>
#include <pxr/usd/sdr/shaderProperty.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdShade/connectableAPI.h>
#include <pxr/usd/usdShade/material.h>
#include <pxr/usd/usdShade/materialBindingAPI.h>
#include <pxr/usd/usdShade/nodeGraph.h>
#include <pxr/usd/usdShade/shader.h>
#include <pxr/usd/usdShade/tokens.h>

#include <gtest/gtest.h>

#include <usdsim/DiagnosticCapture.h>
#include <usdsim/ShaderNodes.h>
#include <usdsim/TestValues.h>

#include <algorithm>

// These tests cover shader node discovery and UsdShade networks. Node definitions are written to a
// temporary directory and handed to the test plug-in before the process-wide SdrRegistry is first
// made, so a test that needs nodes calls UseShaderNodes before touching the registry. The network
// tests share a fixture that builds one material with a node graph and three shaders on a stage
// they supply, then follow its connections from terminals back to shaders and from inputs back to
// the attribute holding the value. The remaining tests compare published names and resolve
// material bindings down a prim hierarchy.
PXR_NAMESPACE_USING_DIRECTIVE
using usdsim::Tokens;

namespace {

// Every node definition the tests of this program use, written once before the registry is first
// made (it discovers once per process, as USD's does).
void UseShaderNodes() {
    // A function-local static runs its initialiser once, so later calls do nothing. The directory
    // object is never deleted, so its destructor does not run while the registry may still read
    // the files.
    static mavotest::TempDir *dir = [] {
        auto *d = new mavotest::TempDir;
        // The primvars metadata is a list separated by bars. A plain entry such as st names a
        // primvar itself, while an entry with a dollar sign names an input whose string value
        // gives the primvar.
        mavotest::writeFile(d->file("TestPrimvarReader.oslnode"), R"({
            "metadata": {"primvars": "st|$varname|$notString|$missing", "label": "Reader"},
            "properties": [
                {"name": "varname", "type": "string", "default": "uvSet"},
                {"name": "notString", "type": "float", "default": 1.5},
                {"name": "fallback", "type": "color", "default": [0.5, 0.25, 1]},
                {"name": "result", "type": "float", "output": true}]})");
        // Same identifier as the file above but another source type, so lookups by type and by
        // priority have two candidates to choose between.
        mavotest::writeFile(d->file("TestPrimvarReader.glslfxnode"),
                            R"({"metadata": {"primvars": "displayColor"}, "properties": []})");
        // This node exists only for OSL, which lets the tests see a priority list fall through to
        // its next type.
        mavotest::writeFile(d->file("TestSurface.oslnode"), R"({
            "metadata": {"primvars": "normals"},
            "properties": [{"name": "diffuse", "type": "color"}, {"name": "out", "type": "terminal", "output": true}]})");
        // Valid JSON whose float default is a string, so the file is read but the definition is
        // rejected.
        mavotest::writeFile(d->file("TestBroken.oslnode"), R"({"properties": [{"name": "x", "type": "float", "default": "one"}]})");
        mavotest::writeFile(d->file("TestNotJson.oslnode"), "{ not json");
        mavotest::writeFile(d->file("Ignored.txt"), "{}");
        // The directory has to be passed on before the first SdrRegistry::GetInstance, because
        // discovery runs only when the registry is made.
        usdsim::UseTestShaderNodes({d->path()});
        return d;
    }();
    (void)dir;
}

TEST(SdrRegistryTest, NodesComeFromThePlugInfoDeclaredPluginsLoadedOnDemand) {
    UseShaderNodes();
    SdrRegistry &registry = SdrRegistry::GetInstance();
    PlugPluginPtr plugin = PlugRegistry::GetInstance().GetPluginWithName("usdsimShaderNodes");
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(plugin->IsLoaded()) << "making the registry loaded the plug-in's library";
    EXPECT_EQ(registry.GetAllNodeSourceTypes(), Tokens({"OSL", "glslfx"}));
    const NdrIdentifierVec ids = registry.GetNodeIdentifiers();
    // Two files define TestPrimvarReader, one for each source type, yet the identifier is listed a
    // single time.
    EXPECT_EQ(std::count(ids.begin(), ids.end(), TfToken("TestPrimvarReader")), 1) << "each identifier once";
    EXPECT_EQ(std::count(ids.begin(), ids.end(), TfToken("Ignored")), 0) << "files of no known kind are not nodes";

    const SdrShaderNodeConstPtr osl = registry.GetShaderNodeByIdentifierAndType(TfToken("TestPrimvarReader"), TfToken("OSL"));
    const SdrShaderNodeConstPtr glsl =
        registry.GetShaderNodeByIdentifierAndType(TfToken("TestPrimvarReader"), TfToken("glslfx"));
    ASSERT_TRUE(osl && glsl);
    // Nodes are compared by pointer: each pair of identifier and source type has its own node
    // object.
    EXPECT_NE(osl, glsl);
    EXPECT_EQ(osl->GetSourceType(), TfToken("OSL"));
    // The order of the priority list decides; glslfx comes first and exists, so OSL is not
    // reached.
    EXPECT_EQ(registry.GetShaderNodeByIdentifier(TfToken("TestPrimvarReader"), {TfToken("glslfx"), TfToken("OSL")}), glsl);
    EXPECT_EQ(registry.GetShaderNodeByIdentifier(TfToken("TestSurface"), {TfToken("glslfx"), TfToken("OSL")}),
              registry.GetShaderNodeByIdentifierAndType(TfToken("TestSurface"), TfToken("OSL")))
        << "a type missing from the priority list's front falls through to the next";
    EXPECT_FALSE(registry.GetShaderNodeByIdentifier(TfToken("TestSurface"), {TfToken("glslfx")}))
        << "types outside the priority list are not searched";
    // Without a priority the first found: the test plug-in discovers files in name order.
    EXPECT_EQ(registry.GetShaderNodeByIdentifier(TfToken("TestPrimvarReader")), glsl);
    EXPECT_EQ(registry.GetShaderNodeByIdentifier(TfToken("TestPrimvarReader")), glsl) << "parsed once, the same node";
    EXPECT_FALSE(registry.GetShaderNodeByIdentifier(TfToken("NoSuchNode")));

    EXPECT_EQ(osl->GetLabel(), TfToken("Reader"));
    // Of the four entries in the metadata only st is a literal primvar name; the ones with a
    // dollar sign are not listed here.
    EXPECT_EQ(osl->GetPrimvars(), Tokens({"st"}));
    EXPECT_EQ(glsl->GetPrimvars(), Tokens({"displayColor"}));
    // Inputs keep the order of the definition file, and the result property is missing because it
    // is marked as an output.
    EXPECT_EQ(osl->GetInputNames(), Tokens({"varname", "notString", "fallback"}));
    EXPECT_EQ(osl->GetOutputNames(), Tokens({"result"}));
    ASSERT_TRUE(osl->GetShaderInput(TfToken("varname")));
    EXPECT_EQ(osl->GetShaderInput(TfToken("varname"))->GetDefaultValue(), VtValue(std::string("uvSet")));
    // A colour default is written as a JSON array of three numbers and arrives as a GfVec3f.
    EXPECT_EQ(osl->GetShaderInput(TfToken("fallback"))->GetDefaultValue(), VtValue(GfVec3f(0.5f, 0.25f, 1)));
    EXPECT_TRUE(osl->GetShaderInput(TfToken("fallback"))->GetType() == SdrPropertyTypes->Color);
    EXPECT_TRUE(osl->GetShaderOutput(TfToken("result")) && osl->GetShaderOutput(TfToken("result"))->IsOutput());
    EXPECT_FALSE(osl->GetShaderInput(TfToken("result"))) << "an output is no input";
    const SdrShaderNodeConstPtr surface = registry.GetShaderNodeByIdentifier(TfToken("TestSurface"));
    ASSERT_TRUE(surface);
    // Without a default in the definition the value is an empty VtValue, not a zero colour.
    EXPECT_TRUE(surface->GetShaderInput(TfToken("diffuse"))->GetDefaultValue().IsEmpty()) << "no default given";
}

TEST(SdrRegistryTest, OnlyStringInputsNamePrimvarsAndBadDefinitionsGiveNoNode) {
    UseShaderNodes();
    // The capture has to be open before the bad definitions are asked for, since the checks at the
    // end read their warnings from it.
    usdsim::DiagnosticCapture capture;
    SdrRegistry &registry = SdrRegistry::GetInstance();
    // "$notString" names a float input and "$missing" no input: both are reported and left out.
    const SdrShaderNodeConstPtr osl = registry.GetShaderNodeByIdentifierAndType(TfToken("TestPrimvarReader"), TfToken("OSL"));
    ASSERT_TRUE(osl);
    // Only varname is both an existing input and of string type, so it alone survives of the three
    // entries with a dollar sign.
    EXPECT_EQ(osl->GetAdditionalPrimvarProperties(), Tokens({"varname"}));
    EXPECT_FALSE(registry.GetShaderNodeByIdentifier(TfToken("TestBroken")));
    EXPECT_FALSE(registry.GetShaderNodeByIdentifier(TfToken("TestNotJson")));
    // Joins the warnings into one string, so the checks do not depend on their number or order and
    // a failure can print them all.
    const std::string all = [&] {
        std::string s;
        for (const std::string &w : capture.Warnings())
            s += w + "\n";
        return s;
    }();
    // The first fragment is the reason TestBroken was rejected; the second shows that the warning
    // for unparsable text names the file.
    EXPECT_NE(all.find("a float default must be a number"), std::string::npos) << all;
    EXPECT_NE(all.find("TestNotJson.oslnode"), std::string::npos) << all;
}

// The lists of usdShade/schema.usda (21.08), element for element. Shader's info:id and
// info:implementationSource belong to its built-in NodeDefAPI, not to its own list.
TEST(UsdShadeTest, AttributeListsAndTokensEqualUsdsPublishedOnes) {
    EXPECT_EQ(UsdShadeNodeGraph::GetSchemaAttributeNames(), TfTokenVector());
    EXPECT_EQ(UsdShadeMaterial::GetSchemaAttributeNames(false),
              Tokens({"outputs:surface", "outputs:displacement", "outputs:volume"}));
    // Material inherits from NodeGraph, which has no attributes of its own, so the lists with and
    // without inheritance are equal.
    EXPECT_EQ(UsdShadeMaterial::GetSchemaAttributeNames(), UsdShadeMaterial::GetSchemaAttributeNames(false));
    EXPECT_EQ(UsdShadeShader::GetSchemaAttributeNames(), TfTokenVector());
    EXPECT_EQ(UsdShadeConnectableAPI::GetSchemaAttributeNames(), TfTokenVector());
    EXPECT_EQ(UsdShadeMaterialBindingAPI::GetSchemaAttributeNames(), TfTokenVector());

    // The pairs hold references to the static tokens and plain C strings, so a mismatch is found
    // by comparing text, not one token with another.
    const std::pair<const TfToken &, const char *> tokens[] = {
        {UsdShadeTokens->allPurpose, ""},
        {UsdShadeTokens->universalRenderContext, ""},
        {UsdShadeTokens->universalSourceType, ""},
        {UsdShadeTokens->bindMaterialAs, "bindMaterialAs"},
        {UsdShadeTokens->fallbackStrength, "fallbackStrength"},
        {UsdShadeTokens->strongerThanDescendants, "strongerThanDescendants"},
        {UsdShadeTokens->weakerThanDescendants, "weakerThanDescendants"},
        {UsdShadeTokens->materialBinding, "material:binding"},
        {UsdShadeTokens->infoId, "info:id"},
        {UsdShadeTokens->infoImplementationSource, "info:implementationSource"},
        {UsdShadeTokens->inputs, "inputs:"},
        {UsdShadeTokens->outputs, "outputs:"},
        {UsdShadeTokens->outputsSurface, "outputs:surface"},
        {UsdShadeTokens->outputsDisplacement, "outputs:displacement"},
        {UsdShadeTokens->outputsVolume, "outputs:volume"},
        {UsdShadeTokens->full, "full"},
        {UsdShadeTokens->preview, "preview"},
        {UsdShadeTokens->sourceAsset, "sourceAsset"},
        {UsdShadeTokens->sourceCode, "sourceCode"},
        {UsdShadeTokens->id, "id"},
    };
    for (const auto &t : tokens)
        EXPECT_EQ(t.first.GetString(), t.second);
    // The numeric values are pinned as well as the names, so reordering the enumerators fails
    // here.
    EXPECT_EQ(static_cast<int>(UsdShadeAttributeType::Invalid), 0);
    EXPECT_EQ(static_cast<int>(UsdShadeAttributeType::Input), 1);
    EXPECT_EQ(static_cast<int>(UsdShadeAttributeType::Output), 2);
    // The order counts: all-purpose, which is the empty token, then preview, then full.
    EXPECT_EQ(UsdShadeMaterialBindingAPI::GetMaterialPurposes(), Tokens({"", "preview", "full"}));
}

TEST(UsdShadeTest, UnauthoredShaderSourceFallsBackToIdAndTheIdFindsTheSdrNode) {
    UseShaderNodes();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    UsdShadeShader shader = UsdShadeShader::Define(stage, SdfPath("/Mat/Reader"));
    ASSERT_TRUE(shader);
    TfToken source;
    // Nothing is authored on the shader, so the source read here is the schema's fallback, id.
    ASSERT_TRUE(shader.GetImplementationSourceAttr().Get(&source));
    EXPECT_EQ(source, UsdShadeTokens->id);
    EXPECT_EQ(shader.GetImplementationSourceAttr().GetVariability(), SdfVariabilityUniform);
    TfToken id;
    EXPECT_FALSE(shader.GetShaderId(&id)) << "no id authored";
    // The node is looked up by the shader's id, so without an id there is none to find, even for a
    // source type that exists.
    EXPECT_FALSE(shader.GetShaderNodeForSourceType(TfToken("OSL")));
    ASSERT_TRUE(shader.SetShaderId(TfToken("TestPrimvarReader")));
    ASSERT_TRUE(shader.GetShaderId(&id));
    EXPECT_EQ(id, TfToken("TestPrimvarReader"));
    // Both sides must be the same node pointer; the shader passes its id and the source type on to
    // the registry and makes no node of its own.
    EXPECT_EQ(shader.GetShaderNodeForSourceType(TfToken("glslfx")),
              SdrRegistry::GetInstance().GetShaderNodeByIdentifierAndType(id, TfToken("glslfx")));
    // The id is known, but no definition of source type mdl was discovered.
    EXPECT_FALSE(shader.GetShaderNodeForSourceType(TfToken("mdl")));
    ASSERT_TRUE(shader.CreateImplementationSourceAttr().Set(UsdShadeTokens->sourceAsset));
    // The id authored above is still on the prim, but it counts only while the implementation
    // source is id.
    EXPECT_FALSE(shader.GetShaderId(&id)) << "an asset-implemented shader has no id";
    EXPECT_FALSE(shader.GetShaderNodeForSourceType(TfToken("OSL")));
    // The prim was defined without a type, so wrapping it in UsdShadeShader gives an invalid
    // object.
    EXPECT_FALSE(UsdShadeShader(stage->DefinePrim(SdfPath("/NotAShader"))));
}

// A material whose universal surface goes through a node graph to one shader and whose "ri"
// surface goes straight to another; the reader's input takes its value from the material's
// interface input.
struct Network {
    // Holds a strong reference, since prims and the schema objects around them do not keep their
    // stage alive.
    UsdStageRefPtr stage;
    UsdShadeMaterial material;
    UsdShadeNodeGraph graph;
    UsdShadeShader surface, riSurface, reader;

    // Builds the network on the given stage, which may be in memory or backed by a file. An output
    // or input is created before it is fetched by name, so the order of the statements matters.
    explicit Network(UsdStageRefPtr s) : stage(s) {
        material = UsdShadeMaterial::Define(stage, SdfPath("/Looks/Fur"));
        graph = UsdShadeNodeGraph::Define(stage, SdfPath("/Looks/Fur/Graph"));
        surface = UsdShadeShader::Define(stage, SdfPath("/Looks/Fur/Graph/Surface"));
        riSurface = UsdShadeShader::Define(stage, SdfPath("/Looks/Fur/RiSurface"));
        reader = UsdShadeShader::Define(stage, SdfPath("/Looks/Fur/Graph/Reader"));
        surface.SetShaderId(TfToken("TestSurface"));
        reader.SetShaderId(TfToken("TestPrimvarReader"));
        UsdShadeOutput surfaceOut = surface.CreateOutput(TfToken("out"), SdfValueTypeNames->Token);
        // The graph's output passes the shader's output on. Together with the next line it forms
        // the chain from material to graph to shader that terminal lookups have to walk.
        graph.CreateOutput(TfToken("surface"), SdfValueTypeNames->Token).ConnectToSource(surfaceOut);
        material.CreateSurfaceOutput().ConnectToSource(graph.GetOutput(TfToken("surface")));
        // Here the source is given as a prim, a base name and a type, not as an output object; the
        // ri terminal reaches its shader in a single hop.
        material.CreateSurfaceOutput(TfToken("ri"))
            .ConnectToSource(riSurface.ConnectableAPI(), TfToken("out"), UsdShadeAttributeType::Output);
        UsdShadeInput uv = material.CreateInput(TfToken("uvName"), SdfValueTypeNames->String);
        // The only value in the chain that feeds varname: the reader's input is connected to this
        // one and holds no value itself.
        uv.Set(std::string("st1"));
        reader.CreateInput(TfToken("varname"), SdfValueTypeNames->String).ConnectToSource(uv);
        // No source type is passed, and the connection goes to the reader's outputs:result, so the
        // default is an output.
        surface.CreateInput(TfToken("diffuse"), SdfValueTypeNames->Color3f)
            .ConnectToSource(reader.ConnectableAPI(), TfToken("result"));
        surface.CreateInput(TfToken("roughness"), SdfValueTypeNames->Float).Set(0.5f);
        // Declared with neither a value nor a connection, which gives the tests an input that
        // nothing produces a value for.
        surface.CreateInput(TfToken("unset"), SdfValueTypeNames->Float);
    }
};

TEST(UsdShadeTest, MaterialTerminalsResolveByRenderContextThroughNodeGraphs) {
    Network n(UsdStage::CreateInMemory());
    TfToken name;
    UsdShadeAttributeType type = UsdShadeAttributeType::Invalid;
    // The walk goes from /Looks/Fur.outputs:surface to the graph's outputs:surface and ends at
    // outputs:out on the Surface shader, so the graph itself is not reported.
    EXPECT_EQ(n.material.ComputeSurfaceSource(UsdShadeTokens->universalRenderContext, &name, &type).GetPath(),
              n.surface.GetPath());
    // Name and type describe the attribute at the end of the walk, which is why the name is out
    // and not the graph's surface.
    EXPECT_EQ(name, TfToken("out"));
    EXPECT_EQ(type, UsdShadeAttributeType::Output);
    EXPECT_EQ(n.material.ComputeSurfaceSource(TfToken("ri")).GetPath(), n.riSurface.GetPath());
    EXPECT_EQ(n.material.ComputeSurfaceSource(TfToken("dravik")).GetPath(), n.surface.GetPath())
        << "a context without its own terminal takes the universal one";
    EXPECT_FALSE(n.material.ComputeDisplacementSource(TfToken("ri"))) << "no displacement terminal";
    // Starting from the graph instead of the material skips the first hop and ends at the same
    // shader.
    EXPECT_EQ(n.graph.ComputeOutputSource(TfToken("surface")).GetPath(), n.surface.GetPath());
    // The universal output and the ri one; asking for the dravik context above has created no
    // third.
    EXPECT_EQ(n.material.GetSurfaceOutputs().size(), 2u);
    // The render context stands between the outputs prefix and the terminal name, while the
    // universal terminal is plain outputs:surface.
    EXPECT_EQ(n.material.GetSurfaceOutput(TfToken("ri")).GetFullName(), TfToken("outputs:ri:surface"));

    // A context terminal that leads nowhere falls back too (connecting to no prim is refused, so
    // the dangling connection is authored raw).
    ASSERT_TRUE(n.material.CreateSurfaceOutput(TfToken("broken")).GetAttr().SetConnections(
        {SdfPath("/Looks/Nothing.outputs:out")}));
    // The broken context has a terminal, but its connection points at a prim that does not exist,
    // so the universal terminal is used just as for a context with none.
    EXPECT_EQ(n.material.ComputeSurfaceSource(TfToken("broken")).GetPath(), n.surface.GetPath());
    // A material whose terminal is connected to itself finds nothing and ends.
    UsdShadeMaterial loop = UsdShadeMaterial::Define(n.stage, SdfPath("/Looks/Loop"));
    UsdShadeOutput loopOut = loop.CreateSurfaceOutput();
    // Source and target are the same attribute, so a walk that did not notice attributes it had
    // already visited would never end.
    loopOut.ConnectToSource(loopOut);
    EXPECT_FALSE(loop.ComputeSurfaceSource());
}

TEST(UsdShadeTest, ValueProducingAttributesFollowConnectionsAndInterfaceInputs) {
    Network n(UsdStage::CreateInMemory());
    // Each row gives an input, the path of the attribute expected to supply its value, and whether
    // that attribute is an input or an output. An empty path with Invalid stands for no producer.
    struct Case {
        UsdShadeInput input;
        SdfPath producer;
        UsdShadeAttributeType type;
    } cases[] = {
        {n.reader.GetInput(TfToken("varname")), SdfPath("/Looks/Fur.inputs:uvName"), UsdShadeAttributeType::Input},
        {n.surface.GetInput(TfToken("diffuse")), SdfPath("/Looks/Fur/Graph/Reader.outputs:result"),
         UsdShadeAttributeType::Output},
        {n.surface.GetInput(TfToken("roughness")), SdfPath("/Looks/Fur/Graph/Surface.inputs:roughness"),
         UsdShadeAttributeType::Input},
        {n.surface.GetInput(TfToken("unset")), SdfPath(), UsdShadeAttributeType::Invalid},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(c.input) << c.producer;
        // Starts as Output so that the rows expecting Input or Invalid show that the call has
        // written the type.
        UsdShadeAttributeType type = UsdShadeAttributeType::Output;
        // For roughness the result is the input itself, because it holds its own value; varname
        // and diffuse lead to another prim.
        const UsdAttribute attr = c.input.GetValueProducingAttribute(&type);
        // An invalid attribute is turned into the empty path, so the row without a producer can
        // share this comparison.
        EXPECT_EQ(attr ? attr.GetPath() : SdfPath(), c.producer) << c.input.GetFullName();
        EXPECT_EQ(type, c.type) << c.input.GetFullName();
    }
    // The inputs come back in property order with their base names; the connected source too.
    std::vector<TfToken> names;
    for (const UsdShadeInput &in : n.surface.GetInputs())
        names.push_back(in.GetBaseName());
    EXPECT_EQ(names, Tokens({"diffuse", "roughness", "unset"}));
    UsdShadeConnectableAPI source;
    TfToken sourceName;
    UsdShadeAttributeType sourceType;
    // Gives the direct source only, split into prim, base name and type; the name therefore comes
    // back as uvName without its inputs prefix.
    ASSERT_TRUE(n.reader.GetInput(TfToken("varname")).GetConnectedSource(&source, &sourceName, &sourceType));
    EXPECT_EQ(source.GetPath(), n.material.GetPath());
    EXPECT_EQ(sourceName, TfToken("uvName"));
    EXPECT_EQ(sourceType, UsdShadeAttributeType::Input);
    // A material is a container, so its inputs may feed the shaders inside it, while a shader is
    // not one.
    EXPECT_TRUE(source.IsContainer());
    EXPECT_FALSE(n.surface.ConnectableAPI().IsContainer());

    // Disconnecting leaves an unvalued input with no producer; a connection into a prim that is
    // not connectable counts as none.
    UsdShadeInput varname = n.reader.GetInput(TfToken("varname"));
    ASSERT_TRUE(varname.DisconnectSource());
    // The reader's varname never had a value of its own, so without the connection nothing is left
    // to produce one.
    EXPECT_FALSE(varname.HasConnectedSource());
    UsdShadeAttributeType type;
    EXPECT_FALSE(varname.GetValueProducingAttribute(&type));
    EXPECT_EQ(type, UsdShadeAttributeType::Invalid);
    n.stage->DefinePrim(SdfPath("/Plain"));
    // The connection is written on the attribute directly, past ConnectToSource, so that the
    // reading side has to cope with a prim that is not connectable.
    ASSERT_TRUE(varname.GetAttr().SetConnections({SdfPath("/Plain.inputs:x")}));
    EXPECT_FALSE(varname.HasConnectedSource());
    EXPECT_FALSE(UsdShadeConnectableAPI(n.stage->GetPrimAtPath(SdfPath("/Plain"))));
    {
        usdsim::DiagnosticCapture capture;
        // The property name has neither the inputs nor the outputs prefix, so the call cannot tell
        // its type; it returns false and posts an error.
        EXPECT_FALSE(varname.ConnectToSource(SdfPath("/Looks/Fur.notShading")));
        EXPECT_FALSE(capture.Errors().empty());
    }
    // Interface inputs chained through a node graph: the value comes from the outermost.
    UsdShadeInput graphIn = n.graph.CreateInput(TfToken("uv"), SdfValueTypeNames->String);
    graphIn.ConnectToSource(n.material.GetInput(TfToken("uvName")));
    // The chain is now varname to the graph's inputs:uv to the material's inputs:uvName. The
    // graph's input has no value, so the walk goes on to the material, which holds st1.
    varname.ConnectToSource(graphIn);
    EXPECT_EQ(varname.GetValueProducingAttribute(&type).GetPath(), SdfPath("/Looks/Fur.inputs:uvName"));
    EXPECT_EQ(type, UsdShadeAttributeType::Input);
}

// Writes the fixture's network and a binding to a usda file, then opens the file again and asks
// the same questions of the new stage.
TEST(UsdShadeTest, ConnectionsRoundTripThroughUsdaAndGiveTheSameSources) {
    mavotest::TempDir dir;
    const std::string file = dir.file("network.usda");
    {
        // The inner block ends the life of this stage before the file is opened again; FindOrOpen
        // returns a layer that is still open instead of reading the file.
        Network n(UsdStage::CreateNew(file));
        UsdShadeMaterialBindingAPI::Apply(n.stage->DefinePrim(SdfPath("/World/Fur"), TfToken("Xform")))
            .Bind(n.material, UsdShadeTokens->strongerThanDescendants);
        ASSERT_TRUE(n.stage->GetRootLayer()->Save());
    }
    SdfLayerRefPtr layer = SdfLayer::FindOrOpen(file);
    ASSERT_TRUE(layer);
    std::string text;
    ASSERT_TRUE(layer->ExportToString(&text));
    // The text is searched for single statements, so the check does not depend on the rest of the
    // file's layout.
    EXPECT_NE(text.find("outputs:ri:surface.connect = </Looks/Fur/RiSurface.outputs:out>"), std::string::npos) << text;
    EXPECT_NE(text.find("bindMaterialAs = \"strongerThanDescendants\""), std::string::npos) << text;
    UsdStageRefPtr stage = UsdStage::Open(layer);
    ASSERT_TRUE(stage);
    const UsdShadeMaterial material(stage->GetPrimAtPath(SdfPath("/Looks/Fur")));
    ASSERT_TRUE(material);
    // The paths are spelled out, as the fixture and its objects no longer exist at this point.
    EXPECT_EQ(material.ComputeSurfaceSource().GetPath(), SdfPath("/Looks/Fur/Graph/Surface"));
    EXPECT_EQ(material.ComputeSurfaceSource(TfToken("ri")).GetPath(), SdfPath("/Looks/Fur/RiSurface"));
    UsdShadeAttributeType type;
    // Connections to interface inputs survive as well: the reader's input still leads to the
    // material's uvName.
    EXPECT_EQ(UsdShadeShader(stage->GetPrimAtPath(SdfPath("/Looks/Fur/Graph/Reader")))
                  .GetInput(TfToken("varname"))
                  .GetValueProducingAttribute(&type)
                  .GetPath(),
              SdfPath("/Looks/Fur.inputs:uvName"));
    // The binding on /World/Fur was written as a relationship target, and it resolves to the
    // material on the reopened stage.
    EXPECT_EQ(UsdShadeMaterialBindingAPI(stage->GetPrimAtPath(SdfPath("/World/Fur"))).ComputeBoundMaterial().GetPath(),
              material.GetPath());
}

// One three-level hierarchy is used throughout, and each step changes bindings left by the steps
// before it, so the expected results depend on the order of the statements.
TEST(UsdShadeTest, DirectBindingsResolveDownTheHierarchyByStrengthAndPurpose) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdShadeMaterial red = UsdShadeMaterial::Define(stage, SdfPath("/Looks/Red"));
    const UsdShadeMaterial blue = UsdShadeMaterial::Define(stage, SdfPath("/Looks/Blue"));
    const UsdShadeMaterial green = UsdShadeMaterial::Define(stage, SdfPath("/Looks/Green"));
    UsdPrim world = stage->DefinePrim(SdfPath("/World"), TfToken("Xform"));
    UsdPrim group = stage->DefinePrim(SdfPath("/World/Group"), TfToken("Xform"));
    UsdPrim fur = stage->DefinePrim(SdfPath("/World/Group/Fur"), TfToken("Xform"));
    // Returns the path of the material bound to a prim, or the empty path when there is none.
    // Without a second argument the all-purpose bindings are asked for.
    auto bound = [&](const UsdPrim &p, const TfToken &purpose = UsdShadeTokens->allPurpose) {
        return UsdShadeMaterialBindingAPI(p).ComputeBoundMaterial(purpose).GetPath();
    };
    EXPECT_EQ(bound(fur), SdfPath()) << "nothing bound";

    ASSERT_TRUE(UsdShadeMaterialBindingAPI::Apply(world).Bind(red));
    ASSERT_TRUE(UsdShadeMaterialBindingAPI::Apply(fur).Bind(blue));
    EXPECT_TRUE(world.HasAPI<UsdShadeMaterialBindingAPI>());
    EXPECT_EQ(bound(fur), blue.GetPath()) << "the nearest binding, weaker than descendants by default";
    EXPECT_EQ(bound(group), red.GetPath()) << "inherited from the ancestor";
    UsdRelationship rel;
    // The optional second argument receives the relationship that won, which tells a direct
    // binding from an inherited one.
    UsdShadeMaterialBindingAPI(fur).ComputeBoundMaterial(UsdShadeTokens->allPurpose, &rel);
    EXPECT_EQ(rel.GetPath(), SdfPath("/World/Group/Fur.material:binding"));

    ASSERT_TRUE(UsdShadeMaterialBindingAPI::SetMaterialBindingStrength(
        UsdShadeMaterialBindingAPI(world).GetDirectBindingRel(), UsdShadeTokens->strongerThanDescendants));
    EXPECT_EQ(bound(fur), red.GetPath()) << "a stronger ancestor wins";
    ASSERT_TRUE(UsdShadeMaterialBindingAPI::Apply(group).Bind(green, UsdShadeTokens->strongerThanDescendants));
    // World and Group are both stronger than their descendants now, so World's red beats Group's
    // green, and Fur's own blue loses to both.
    EXPECT_EQ(bound(fur), red.GetPath()) << "of several stronger ancestors the highest";

    // A purpose finds its own bindings first and falls back to all-purpose ones.
    ASSERT_TRUE(UsdShadeMaterialBindingAPI(fur).Bind(green, UsdShadeTokens->fallbackStrength, UsdShadeTokens->preview));
    // Only Fur has a preview binding, so it is found before any all-purpose one is considered, and
    // World's stronger red does not override it.
    EXPECT_EQ(bound(fur, UsdShadeTokens->preview), green.GetPath());
    // No prim has a binding for full, so the lookup falls back to the all-purpose bindings, where
    // World still wins with red.
    EXPECT_EQ(bound(fur, UsdShadeTokens->full), red.GetPath());
    EXPECT_EQ(UsdShadeMaterialBindingAPI(fur).GetDirectBinding(UsdShadeTokens->preview).GetMaterialPurpose(),
              UsdShadeTokens->preview);

    // A binding to something that is no material binds nothing; unbinding blocks the binding.
    UsdShadeMaterialBindingAPI::SetMaterialBindingStrength(UsdShadeMaterialBindingAPI(world).GetDirectBindingRel(),
                                                           UsdShadeTokens->weakerThanDescendants);
    // With both ancestors weak again the nearest usable binding decides, which the next two checks
    // rely on.
    UsdShadeMaterialBindingAPI::SetMaterialBindingStrength(UsdShadeMaterialBindingAPI(group).GetDirectBindingRel(),
                                                           UsdShadeTokens->weakerThanDescendants);
    // /World is an Xform, so the relationship has a target but names no material.
    ASSERT_TRUE(UsdShadeMaterialBindingAPI(fur).GetDirectBindingRel().SetTargets({SdfPath("/World")}));
    EXPECT_EQ(bound(fur), green.GetPath()) << "the group's binding, the fur's naming no material";
    ASSERT_TRUE(UsdShadeMaterialBindingAPI(group).UnbindDirectBinding());
    // Fur's binding names no material and Group's is blocked, so the search reaches World's red.
    EXPECT_EQ(bound(fur), red.GetPath());
    {
        usdsim::DiagnosticCapture capture;
        // The strength must be one of the known tokens; any other makes Bind return false and post
        // an error.
        EXPECT_FALSE(UsdShadeMaterialBindingAPI(fur).Bind(red, TfToken("sideways")));
        EXPECT_FALSE(capture.Errors().empty());
    }
}

}  // namespace
