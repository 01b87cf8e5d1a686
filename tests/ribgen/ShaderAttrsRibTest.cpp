// Shader attributes gathered from a Maya node, turned into a RenderMan parameter list and written
// as RIB beside a curves primitive; the RIB host's parser reads the values back.
#include <gtest/gtest.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>

#include <string>
#include <vector>

#include "FurNodeTestSupport.h"
#include "FurTestSupport.h"
#include "RibHost.h"
#include "RibParameterList.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "YNameValueMap.h"
#include "mavotest/TempDir.h"
#include "ymsMavoRibGen.h"
#include "ymsRmanTokenStorage.h"
#include "ymsShaderAttrs.h"

namespace {

// Fixture for the way from node to RIB: attributes are gathered with FromMaya, declared by
// ToRenderMan in a token storage, and written by the host as text. It creates no node of its own;
// each test makes what it needs and names it to pathOf().
class ShaderAttrsRib : public furnodetest::FurNodeTest {
protected:
    void mel(const std::string& script) { ASSERT_TRUE(mayasim::executeMel(script)) << script; }
    // Finds a node by name. The lookups use EXPECT because the function returns a value, so a
    // wrong name is recorded as a failure and the test goes on.
    MDagPath pathOf(const char* name) {
        MSelectionList list;
        MDagPath path;
        EXPECT_TRUE(list.add(name));
        EXPECT_TRUE(list.getDagPath(0, path));
        return path;
    }
};

// A parameter as read back: its declaration and its values as text.
std::vector<std::pair<std::string, std::vector<std::string>>> parameters(const ribhost::Request& r,
                                                                         std::size_t from) {
    // Reads the arrays from index `from` in twos: a declaration, then its values. A curves call
    // starts at 3, after the curve type, the vertex counts and the wrap mode.
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    // Testing i + 1 keeps the loop from reading past the end when a declaration has no values
    // after it.
    for (std::size_t i = from; i + 1 < r.arrays.size(); i += 2) {
        EXPECT_EQ(r.arrays[i].size(), 1u);
        // A failed EXPECT does not stop the loop, so an empty declaration array must not be
        // indexed.
        out.emplace_back(r.arrays[i].empty() ? "" : r.arrays[i][0], r.arrays[i + 1]);
    }
    return out;
}

// The number of values decides the class where the name does not: one value becomes constant, two
// match the two curves and become uniform. Six would fit both varying and vertex, and there the
// code in the name rmanXVxFwidth settles on vertex.
TEST_F(ShaderAttrsRib, ANodesAttributesBecomeAParameterListOfACurvesCall) {
    mel("createNode transform -name prim;");
    mel("addAttr -ln rmanF__Kd -at double prim; setAttr prim.rmanF__Kd 0.5;");
    mel("addAttr -ln rmanXVxFwidth -dt doubleArray prim; setAttr prim.rmanXVxFwidth -type doubleArray 6 1 2 "
        "3 4 5 6;");
    mel("addAttr -ln rmanC__tint -at float3 -uac prim; addAttr -ln tR -at float -p rmanC__tint prim;"
        " addAttr -ln tG -at float -p rmanC__tint prim; addAttr -ln tB -at float -p rmanC__tint prim;"
        " setAttr prim.rmanC__tint -type float3 0.25 0.5 0.75;");
    mel("addAttr -ln rmanI__id -at long -m prim; setAttr prim.rmanI__id[0] 11; setAttr prim.rmanI__id[1] "
        "12;");
    mel("addAttr -ln rmanS__label -dt \"string\" prim; setAttr prim.rmanS__label -type \"string\" \"say "
        "\\\"hi\\\"\";");

    ymsShaderAttrs attrs;
    attrs.FromMaya(pathOf("prim"), -1);
    // Two linear curves of three vertices: 2 uniform values, 6 varying and vertex values.
    const std::vector<float> P = {0, 0, 0, 0, 1, 0, 0, 2, 0, 1, 0, 0, 1, 1, 0, 1, 2, 0};
    ymsRmanTokenStorage storage;
    // The count is in floats, not points: six points of three components make 18.
    storage.AddTokenValuePair("vertex point P", P.data(), P.size());
    // The same four counts go to the writer below. It checks the number of values against them, so
    // the two calls have to agree.
    attrs.ToRenderMan(2, 6, 6, 6, storage);
    // The writer appends to this string, so the start of the call must already be in it.
    std::string rib = "Curves \"linear\" [3 3] \"nonperiodic\" ", error;
    ASSERT_TRUE(ribhost::writeParameterList(storage, {2, 6, 6, 6}, rib, error)) << error;

    std::vector<ribhost::Request> requests;
    ASSERT_TRUE(ribhost::parseRib(rib + "\n", requests, error)) << error << "\n" << rib;
    ASSERT_EQ(requests.size(), 1u);
    const ribhost::Request& curves = requests[0];
    EXPECT_EQ(curves.name, "Curves");
    ASSERT_GE(curves.arrays.size(), 3u);
    EXPECT_EQ(curves.arrays[1], (std::vector<std::string>{"3", "3"}));
    const auto params = parameters(curves, 3);
    using P2 = std::pair<std::string, std::vector<std::string>>;
    // The order is compared as well: P as added first, then the floats, ints, colours and strings.
    // The label comes back with its plain quotes, which shows that the writer's escaping and the
    // parser's reading match.
    EXPECT_EQ(
        params,
        (std::vector<P2>{
            P2{"vertex point P",
               {"0", "0", "0", "0", "1", "0", "0", "2", "0", "1", "0", "0", "1", "1", "0", "1", "2", "0"}},
            P2{"constant float __Kd", {"0.5"}},
            P2{"vertex float width", {"1", "2", "3", "4", "5", "6"}},
            P2{"uniform int __id", {"11", "12"}},
            P2{"constant color __tint", {"0.25", "0.5", "0.75"}},
            P2{"constant string __label", {"say \"hi\""}},
        }))
        << rib;
}

// Each declaration is checked against the counts 2, 6, 6, 6. A vertex float needs 6 values and a
// constant float[3] needs 3, so four values fit neither. An unknown count, an unknown class or
// type, a bad array size and a bare name are refused with texts of their own.
TEST_F(ShaderAttrsRib, ParametersWhoseValuesDoNotFitTheirDeclarationAreRefused) {
    const std::vector<float> four = {1, 2, 3, 4};
    const struct {
        const char* declaration;
        std::size_t count;
        const char* error;
    } cases[] = {
        {"vertex float width", 4, "parameter \"vertex float width\" holds 4 values, its declaration needs 6"},
        {"constant float[3] w", 4,
         "parameter \"constant float[3] w\" holds 4 values, its declaration needs 3"},
        {"uniform float w", ymsRmanTokenStorage::kUnknownCount,
         "parameter \"uniform float w\" does not say how many values it holds"},
        {"Kd", 1, "parameter \"Kd\" is not an inline declaration"},
        {"constant float[0] w", 0, "parameter \"constant float[0] w\" is not an inline declaration"},
        {"constant float[2 w", 2, "parameter \"constant float[2 w\" is not an inline declaration"},
        {"sometimes float w", 1, "parameter \"sometimes float w\" is not an inline declaration"},
        {"constant real w", 1, "parameter \"constant real w\" is not an inline declaration"},
    };
    for (const auto& c : cases) {
        ymsRmanTokenStorage storage;
        // A valid parameter goes first, so the unchanged string below proves that even the good
        // part is not written when a later one fails.
        storage.AddTokenValuePair("constant float ok", four.data(), 1);
        storage.AddTokenValuePair(c.declaration, four.data(), c.count);
        std::string rib = "Curves ", error;
        EXPECT_FALSE(ribhost::writeParameterList(storage, {2, 6, 6, 6}, rib, error)) << c.declaration;
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(rib, "Curves ");  // nothing half written
    }
    // Without a class an inline declaration is uniform.
    ymsRmanTokenStorage storage;
    // Two uniform values of two floats each need exactly the four given.
    storage.AddTokenValuePair("float[2] w", four.data(), 4);
    std::string rib, error;
    ASSERT_TRUE(ribhost::writeParameterList(storage, {2, 6, 6, 6}, rib, error)) << error;
    EXPECT_EQ(rib, "\"float[2] w\" [1 2 3 4]");
}

TEST_F(ShaderAttrsRib, ACodedClassWhoseCountDoesNotFitThePrimitiveIsCaughtByTheWriter) {
    // The name code fixes the class whatever the count; the writer sees the shortfall.
    ymsShaderAttrs attrs;
    // The key keeps the coded name, as a gather from a node would store it. Four values match none
    // of the counts, yet the declaration becomes vertex float, which needs 6.
    attrs.floatAttrs["rmanXVxFwidth"] = {1, 2, 3, 4};
    ymsRmanTokenStorage storage;
    attrs.ToRenderMan(2, 6, 6, 6, storage);
    std::string rib, error;
    EXPECT_FALSE(ribhost::writeParameterList(storage, {2, 6, 6, 6}, rib, error));
    EXPECT_EQ(error, "parameter \"vertex float width\" holds 4 values, its declaration needs 6");
}

// Follows attributes from the fur node through the procedural call's data and back into an
// attribute object, then into a curves call. The per-strand values must arrive as uniform and in
// order, the single colour as constant.
TEST_F(ShaderAttrsRib, AFurNodesAttributesTravelInTheProceduralDataAndBecomeCurvesParameters) {
    MObject node = createFurNode("furShape");
    YMavoFur source(nullptr, 12);
    furtest::setGrid(source, 2, 2);
    for (int k = 0; k < 3; ++k) {
        std::vector<YMavoVertex> v =
            furtest::line(12, Yvec3<float>(0.5f * k, 0.0f, 0.5f), Yvec3<float>(0.0f, 0.2f, 0.0f));
        ASSERT_NE(source.addStrand(v, 0x1B, 1.0f, 1.0f), nullptr);
    }
    ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(node, source));
    // Saved, as a render reads the groom from its file.
    mavotest::TempDir dir;
    const std::string groomFile = dir.file("furShape.mv");
    // The groom has to be on disk, and its path set on the node, before the RIB is asked for;
    // write() returns 0 on success.
    ASSERT_EQ(YMavoGroomFileIO::write(*userNode(node)->fur(true), groomFile, 6, 0), 0);
    ASSERT_TRUE(MFnDependencyNode(node).findPlug("groomFilePath", true).setValue(MString(groomFile.c_str())));
    const std::size_t strands = userNode(node)->fur(false)->numStrands();
    // With a single strand, one value per strand could not be told from one constant value.
    ASSERT_GT(strands, 1u);
    // One value per strand, and a colour for the whole node.
    std::string perStrand = "addAttr -ln rmanF__strandId -at double -m furShape;";
    // Element i holds i + 1, so a lost, swapped or zero-filled value shows up in the last
    // comparison.
    for (std::size_t i = 0; i < strands; ++i)
        perStrand +=
            " setAttr furShape.rmanF__strandId[" + std::to_string(i) + "] " + std::to_string(i + 1) + ";";
    mel(perStrand);
    mel("addAttr -ln rmanC__tint -at float3 -uac furShape; addAttr -ln tR -at float -p rmanC__tint furShape;"
        " addAttr -ln tG -at float -p rmanC__tint furShape; addAttr -ln tB -at float -p rmanC__tint furShape;"
        " setAttr furShape.rmanC__tint -type float3 0.1 0.2 0.3;");

    // The host writes the node's procedural call; its data is the archive string.
    ymsRibGen* g = ymsMavoRibGenCreate(pathOf("furShape"));
    ASSERT_NE(g, nullptr);
    const std::string rib = ribhost::writeRib(*g, "furShape", {{1.0}, 0.0, 0.5, {}});
    delete g;
    std::vector<ribhost::Request> requests;
    std::string error;
    ASSERT_TRUE(ribhost::parseRib(rib, requests, error)) << error << "\n" << rib;
    ASSERT_EQ(requests.size(), 4u) << rib;
    ASSERT_EQ(requests[2].name, "Procedural");
    ASSERT_EQ(requests[2].arrays.size(), 3u);
    ASSERT_EQ(requests[2].arrays[1].size(), 2u);
    // The second string of the middle array is the data, read here as a map of names and values.
    YNameValueMap archive(requests[2].arrays[1][1]);
    const std::string text = archive.getString("furTarvoShaderParameter", YNameValueMap::Mandatory, "");
    ASSERT_EQ(text.rfind(":rman", 0), 0u) << text;

    // A render-side reader turns the text into parameters of a curves call of the node's strands.
    ymsShaderAttrs attrs;
    // Skips the leading colon, which the check above has made sure of.
    const char* cursor = text.c_str() + 1;
    const char* next = cursor;
    attrs.FromASCII(cursor, next);
    // A null `next` means that the text was read to its end, with nothing left over.
    EXPECT_EQ(next, nullptr);
    // Each strand was built with 12 vertices, so three strands would give 36.
    const unsigned n = static_cast<unsigned>(strands), vertices = 12 * n;
    ymsRmanTokenStorage storage;
    attrs.ToRenderMan(n, vertices, vertices, vertices, storage);
    std::string curves = "Curves \"linear\" [";
    for (std::size_t i = 0; i < strands; ++i) curves += (i ? " 12" : "12");
    curves += "] \"nonperiodic\" ";
    ASSERT_TRUE(ribhost::writeParameterList(storage, {n, vertices, vertices, vertices}, curves, error))
        << error;
    // The vector still holds the four requests of the first parse; the size of 1 below shows that
    // parseRib replaces them.
    ASSERT_TRUE(ribhost::parseRib(curves, requests, error)) << error << "\n" << curves;
    ASSERT_EQ(requests.size(), 1u);
    // Three arrays of the call itself plus two for each of the two parameters; no P is written
    // here.
    ASSERT_EQ(requests[0].arrays.size(), 7u) << curves;
    EXPECT_EQ(requests[0].arrays[3], std::vector<std::string>{"uniform float __strandId"});
    ASSERT_EQ(requests[0].arrays[4].size(), strands);
    for (std::size_t i = 0; i < strands; ++i) EXPECT_EQ(requests[0].arrays[4][i], std::to_string(i + 1));
    EXPECT_EQ(requests[0].arrays[5], std::vector<std::string>{"constant color __tint"});
    // The nearest floats to 0.1, 0.2 and 0.3, written with nine digits. Shorter output in the
    // archive string or in the RIB would change these texts.
    EXPECT_EQ(requests[0].arrays[6], (std::vector<std::string>{"0.100000001", "0.200000003", "0.300000012"}));
}

}  // namespace
