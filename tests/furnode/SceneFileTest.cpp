// Fur nodes in scene files: changed values come back after a save and an open, older files that set the
// attributes kept for them still load, and the attributes that carry addresses never travel in a file.
#include "FurNodeTestSupport.h"

#include <mavotest/TempDir.h>
#include <mayasim/Scripting.h>

#include <maya/MDataHandle.h>
#include <maya/MFileIO.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace furnodetest {
namespace {

void* addressOf(const MPlug& plug) {
    MDataHandle handle = plug.asMDataHandle();
    void* address = handle.asAddr();
    plug.destructHandle(handle);
    return address;
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const kAddressAttributes[] = {"furPtr", "copyFurFnPtr", "ribGenFunc", "ribGenCheck"};

class FurSceneFileTest : public FurNodeTest {
protected:
    void SetUp() override {
        FurNodeTest::SetUp();
        mayasim::clearMessages();
    }
    static MObject node(const char* name = "furShape") { return mayasim::findNode(MString(name)); }
    static MPlug plug(const char* attr, const char* name = "furShape") {
        return MFnDependencyNode(node(name)).findPlug(MString(attr), true);
    }
    static std::string errors() {
        std::string all;
        for (const auto& e : mayasim::messageTexts(mayasim::MessageKind::Error)) all += e + "\n";
        return all;
    }
    // The scene a file of an older session would hold: a fur shape under its transform, then `body`.
    static std::string sceneText(const std::string& body) {
        return "//Maya ASCII 2022 scene\n"
               "requires maya \"2022\";\n"
               "currentUnit -l centimeter -a degree -t film;\n"
               "createNode transform -n \"fur\";\n"
               "createNode " +
               std::string(YmMavoFurNode::typeName.asChar()) + " -n \"furShape\" -p \"fur\";\n" + body;
    }
    mavotest::TempDir dir;
};

// One changed value per line: the attribute and the words setAttr takes for it.
struct ChangedValue {
    const char* attr;
    const char* words;
};

const ChangedValue kChangedValues[] = {
    // enums
    {"phase", "2"},
    {"timeSource", "1"},
    {"shadingMode", "3"},
    {"fragmentOutput", "2"},
    {"writeGroomFileFormatVersion", "17"},
    {"intersectorStrandsWithRerootState", "0"},
    {"colourSource", "1"},
    // numbers of every width
    {"groomFileCompressionLevel", "7"},
    {"transformStrands", "0"},
    {"wrapStrandsToSurface", "1"},
    {"fractionOfStrands", "0.3333333333333333"},
    {"seed", "-123456"},
    {"cvsPerStrand", "17"},
    {"masterDensity", "37.125"},
    {"width", "0.0031415926535897933"},
    {"melaninDensity", "1.25"},
    {"roughness", "42.5"},
    {"alphaR", "-7.75"},
    {"lodThresholdArea", "1e-05"},
    {"intersectorMaxStrandLength", "1e+20"},
    // numeric compounds
    {"absorptionCoefficient", "-type float3 0.25 0.5 0.75"},
    {"displayTipColour", "-type float3 1 0 0.125"},
    {"wireNormal", "-type double3 0.5 -2 3e-09"},
    // strings, one with the characters a file must escape
    {"uvSetName", "-type \"string\" \"map2\""},
    {"ancestorGroomFilePath", "-type \"string\" \"/shots/a b/anc.groom\""},
    {"debug1", "-type \"string\" \"a \\\"quoted\\\" word\\\\ and a tab\\t\""},
    // typed arrays
    {"paintedStrandDensityScales", "-type doubleArray 3 0.25 0.5 1"},
    {"meshStrandWetness", "-type doubleArray 2 -1.5 1e-300"},
    {"zappedStrands", "-type Int32Array 4 3 4 8 15"},
    {"intersectorExcludedStrands", "-type Int32Array 1 2147483647"},
    {"clumpCVs", "-type vectorArray 2 1 2 3 4.5 -5 6"},
    // attributes kept for older scenes that are still stored
    {"bakeFilePath", "-type \"string\" \"/shots/a/bake.abc\""},
    {"useBakePackedCurves", "1"},
};

TEST_F(FurSceneFileTest, ChangedValuesComeBackAfterSaveNewAndOpen) {
    // A node without a mesh grows nothing, so saving the scene cannot write its groom.
    expectError(mavotest::kNoSurfaceToGrowOn);
    expectError(mavotest::kNoSurfaceToWrite);
    expectError(mavotest::kGroomFileNotWritten);
    createFurNode("defaultsShape");
    MObject furShape = createFurNode("furShape");
    ASSERT_FALSE(furShape.isNull());
    std::vector<std::string> written;
    for (const auto& v : kChangedValues) {
        SCOPED_TRACE(v.attr);
        const std::string name = std::string("furShape.") + v.attr;
        ASSERT_TRUE(mayasim::executeMel("setAttr " + name + " " + v.words + ";")) << errors();
        written.push_back(getAttrText(name));
        EXPECT_NE(written.back(), getAttrText(std::string("defaultsShape.") + v.attr))
            << "the case must set something other than the default";
    }
    const std::string path = dir.file("fur.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str()))) << errors();
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(node().isNull()) << "a new scene holds no fur node";
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true)) << errors();
    EXPECT_EQ(errors(), "");
    ASSERT_FALSE(node().isNull());
    EXPECT_EQ(MFnDependencyNode(node()).typeName(), YmMavoFurNode::typeName);
    for (size_t i = 0; i < std::size(kChangedValues); ++i) {
        const std::string name = std::string("furShape.") + kChangedValues[i].attr;
        EXPECT_EQ(getAttrText(name), written[i]) << name;
    }
    // A value left at its default stays at it.
    EXPECT_EQ(getAttrText("furShape.tipScale"), "1");
    EXPECT_EQ(getAttrText("furShape.deviceType"), "2");
}

// Addresses name memory of one session: they are never in a file, whatever state the node is in.
TEST_F(FurSceneFileTest, AddressAttributesAreNotWritten) {
    // A node without a mesh grows nothing, so saving the scene cannot write its groom.
    expectError(mavotest::kNoSurfaceToGrowOn);
    expectError(mavotest::kNoSurfaceToWrite);
    expectError(mavotest::kGroomFileNotWritten);
    const MObject furShape = createFurNode("furShape");
    ASSERT_TRUE(mayasim::executeMel("setAttr furShape.seed 5;"));
    MDataHandle settle = plug("update").asMDataHandle();  // a node that has run its update
    plug("update").destructHandle(settle);
    const std::string path = dir.file("addresses.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    std::set<std::string> names;
    for (const char* attr : kAddressAttributes) {
        const MFnAttribute fn(MFnDependencyNode(furShape).attribute(attr));
        names.insert(std::string(".") + fn.name().asChar());
        names.insert(std::string(".") + fn.shortName().asChar());
    }
    std::istringstream lines(readText(path));
    std::string line;
    bool sawSeed = false;
    while (std::getline(lines, line)) {
        if (line.find("setAttr") == std::string::npos) continue;
        sawSeed = sawSeed || line.find("\".sd\" 5") != std::string::npos;
        const size_t open = line.find('"'), close = line.find('"', open + 1);
        ASSERT_NE(close, std::string::npos) << line;
        EXPECT_EQ(names.count(line.substr(open + 1, close - open - 1)), 0u) << line;
    }
    EXPECT_TRUE(sawSeed) << "the file holds the node's changed values";
}

// A file that tries to give the address attributes values is refused line by line; the rest of the file
// is read and the node keeps the addresses of its own session.
TEST_F(FurSceneFileTest, SceneLinesSettingAddressesAreRefusedAndTheRestLoads) {
    const std::string path = dir.file("forged.ma");
    std::string body;
    for (const char* attr : kAddressAttributes) body += std::string("setAttr \".") + attr + "\" 4096;\n";
    body += "setAttr \".yrgf\" 4096;\nsetAttr -l off \".yrgc\";\nsetAttr \".yrgc\" 4096;\n";
    body += "setAttr \".sd\" 77;\n";
    writeText(path, sceneText(body));
    MFileIO::open(MString(path.c_str()), nullptr, true);
    EXPECT_NE(errors(), "") << "each refused line is reported";
    ASSERT_FALSE(node().isNull());
    EXPECT_EQ(plug("seed").asInt(), 77);
    YmMavoFurNode* fur = userNode(node());
    ASSERT_NE(fur, nullptr);
    EXPECT_EQ(YmMavoFurNode::liveNodeOwningFur(addressOf(plug("furPtr"))), fur);
    EXPECT_EQ(addressOf(plug("copyFurFnPtr")), reinterpret_cast<void*>(&YmMavoFurNode::CopyFurObjectToMayaNode));
    const MObject reference = createFurNode("referenceShape");
    for (const char* attr : {"ribGenFunc", "ribGenCheck"}) {
        EXPECT_EQ(addressOf(plug(attr)), addressOf(plug(attr, "referenceShape"))) << attr;
        EXPECT_NE(reinterpret_cast<std::uintptr_t>(addressOf(plug(attr))), 4096u) << attr;
    }
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(addressOf(plug("ribGenFunc"))) ^ YmMavoFurNode::kRibGenCheckConstant,
              reinterpret_cast<std::uintptr_t>(addressOf(plug("ribGenCheck"))));
}

// A file's value past a hard limit, or for an attribute the node computes, is refused as setAttr refuses
// it; the lines around it still load.
TEST_F(FurSceneFileTest, SceneLinesPastLimitsOrOnReadOnlyAttributesAreRefused) {
    const std::string path = dir.file("edited.ma");
    writeText(path, sceneText("setAttr \".gfc\" 12;\n"
                              "setAttr \".rns\" 0.5;\n"
                              "setAttr \".upd\" yes;\n"
                              "setAttr \".arch_mapUDim\" 3;\n"
                              "setAttr \".arch_furDagPath\" -type \"string\" \"|elsewhere\";\n"
                              "setAttr \".sd\" 5;\n"
                              "setAttr \".fst\" 0.75;\n"));
    EXPECT_FALSE(MFileIO::open(MString(path.c_str()), nullptr, true));
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Error).size(), 5u) << errors();
    ASSERT_FALSE(node().isNull());
    EXPECT_EQ(plug("groomFileCompressionLevel").asShort(), 0);
    EXPECT_FLOAT_EQ(plug("roughness").asFloat(), 10.0f);
    // The output answers what the node computes from its groom, not what the file tried to set.
    EXPECT_EQ(plug("arch_mapUDim").asInt(), YmMavoFurNode::furNode(node())->fur(false)->mapUDim());
    EXPECT_NE(plug("arch_mapUDim").asInt(), 3);
    EXPECT_NE(std::string(plug("arch_furDagPath").asString().asChar()), "|elsewhere");
    EXPECT_EQ(plug("seed").asInt(), 5);
    EXPECT_DOUBLE_EQ(plug("fractionOfStrands").asDouble(), 0.75);
}

// An older scene sets attributes the node keeps only so that such files load: every line is taken, with
// short names as files write them.
TEST_F(FurSceneFileTest, OlderSceneSettingDeprecatedAttributesLoads) {
    const std::string path = dir.file("older.ma");
    writeText(path, sceneText("setAttr \".bfp\" -type \"string\" \"/shots/a/bake.abc\";\n"
                              "setAttr \".bop\" -type \"string\" \"/root/fur\";\n"
                              "setAttr \".useBakePackedCurves\" yes;\n"
                              "setAttr \".pmx\" 7000;\n"
                              "setAttr \".rmm\" 1;\n"
                              "setAttr \".sfw\" 0.5;\n"
                              "setAttr \".trsm\" 0;\n"
                              "setAttr \".lsfv\" -type \"string\" \"3.2\";\n"
                              "setAttr \".abc\" -type \"float3\" 0.1 0.2 0.3;\n"
                              "setAttr \".enf\" -type \"Int32Array\" 3 0 1 2;\n"
                              "setAttr \".csn\" -type \"stringArray\" 2 \"left\" \"right\";\n"
                              "setAttr \".fst\" 0.5;\n"));
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true)) << errors();
    EXPECT_EQ(errors(), "");
    ASSERT_FALSE(node().isNull());
    EXPECT_EQ(std::string(plug("bakeFilePath").asString().asChar()), "/shots/a/bake.abc");
    EXPECT_EQ(std::string(plug("bakeObjectPath").asString().asChar()), "/root/fur");
    EXPECT_TRUE(plug("useBakePackedCurves").asBool());
    EXPECT_EQ(plug("patchEdgeCountMax").asInt(), 7000);
    EXPECT_EQ(plug("memoryMode").asShort(), 1);
    EXPECT_DOUBLE_EQ(plug("superFibreWidth").asDouble(), 0.5);
    EXPECT_EQ(getAttrText("furShape.absorption"), number(0.1f) + " " + number(0.2f) + " " + number(0.3f) + " ");
    EXPECT_EQ(getAttrText("furShape.enabledFaces"), "0 1 2 ");
    EXPECT_EQ(getAttrText("furShape.clumpSetNames"), "\"left\" \"right\" ");
    EXPECT_DOUBLE_EQ(plug("fractionOfStrands").asDouble(), 0.5);
}

// The words an older file's setAttr line gives for a deprecated attribute: a value of its kind, inside its
// range, other than its default where the attribute allows one. Empty for kinds no such file sets.
std::string olderFileWords(const AttributeLine& a) {
    const std::string& t = a.type;
    if (t == "bool") return a.defaultValue == "true" ? "no" : "yes";
    if (t == "string") return "-type \"string\" \"older value\"";
    if (t == "int array") return "-type \"Int32Array\" 2 4 5";
    if (t == "double array") return "-type \"doubleArray\" 2 0.5 1.5";
    if (t == "vector array") return "-type \"vectorArray\" 1 1 2 3";
    if (t == "string array") return "-type \"stringArray\" 2 \"a\" \"b\"";
    if (t == "colour (3 floats)") return "-type \"float3\" 0.125 0.25 0.5";
    if (t == "enum") {
        // The largest field value.
        long best = 0;
        for (size_t q = a.fields.find("\" "); q != std::string::npos; q = a.fields.find("\" ", q + 2))
            best = std::max(best, std::strtol(a.fields.c_str() + q + 2, nullptr, 10));
        return std::to_string(best);
    }
    if (t == "int" || t == "double" || t == "float") {
        double lo = 0, hi = 0;
        const size_t min = a.range.find("min "), max = a.range.find("max ");
        const bool hasMin = min != std::string::npos && (min < 5 || a.range.compare(min - 5, 5, "soft ") != 0);
        const bool hasMax = max != std::string::npos && (max < 5 || a.range.compare(max - 5, 5, "soft ") != 0);
        if (hasMin) lo = std::strtod(a.range.c_str() + min + 4, nullptr);
        if (hasMax) hi = std::strtod(a.range.c_str() + max + 4, nullptr);
        const double v = hasMin && hasMax ? (lo + hi) / 2 : hasMax ? hi - 1 : hasMin ? lo + 7 : 7;
        return t == "int" ? std::to_string(static_cast<long>(v)) : number(v);
    }
    return "";
}

// Every deprecated attribute a file could set (writable, one value) is set by an older scene's line; the
// file loads without an error and each value is taken.
TEST_F(FurSceneFileTest, OlderSceneSettingEveryDeprecatedAttributeLoads) {
    std::string body;
    std::vector<std::pair<std::string, bool>> set;  // long name, whether the value differs from the default
    for (const auto& a : readAttributeTable()) {
        if (a.group != "deprecated" || a.flags.find("not writable") != std::string::npos) continue;
        if (a.flags.find("array") == 0 || a.flags.find(", array") != std::string::npos) continue;
        const std::string words = olderFileWords(a);
        if (words.empty()) continue;
        body += "setAttr \"." + (a.shortName.empty() ? a.longName : a.shortName) + "\" " + words + ";\n";
        const bool onlyTheDefault = a.type == "enum" && words == "0";
        set.emplace_back(a.longName, !onlyTheDefault);
    }
    ASSERT_GT(set.size(), 30u);
    const std::string path = dir.file("everyDeprecated.ma");
    writeText(path, sceneText(body));
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true)) << errors();
    EXPECT_EQ(errors(), "");
    createFurNode("freshShape");
    for (const auto& [name, differs] : set) {
        if (!differs) continue;
        EXPECT_NE(getAttrText("furShape." + name), getAttrText("freshShape." + name)) << name;
    }
}

}  // namespace
}  // namespace furnodetest
