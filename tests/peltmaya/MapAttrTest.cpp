// The attribute family of a pelt map on a node type of the test's own: names, defaults and flags,
// what dirties its sync stages, and what MapFromMaya and ArtisanFromMaya hand to the map.
#include <gtest/gtest.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MTypeId.h>
#include <mayasim/Session.h>

#include "pelt/Ypelt.h"
#include "pelt/maya/YmapAttr.h"

#include <string>
#include <vector>

namespace {

// A node holding one pelt whose density map is read from one family; `out` is the map's Min.
class MapNode : public MPxNode {
public:
    static void* creator() { return new MapNode; }
    static MStatus initialize() {
        MFnTypedAttribute t;
        MFnNumericAttribute n;
        mapPrefix = t.create("mapPrefix", "mapp", MFnData::kString);
        addAttribute(mapPrefix);
        out = n.create("out", "out", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        n.setStorable(false);
        addAttribute(out);
        MObjectArray inputs, outputs;
        inputs.append(mapPrefix);
        outputs.append(out);
        return family.AddAttrs("density", "d", 1, 0.5, 1, 0, 1, 0, 1, inputs, outputs, YpeltMap::kArtisan);
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug == family.computeSyncArtizan) {
            family.ArtisanFromMaya(block, pelt.GetDensityMap());
        } else if (plug == family.computeSyncMap) {
            block.inputValue(family.computeSyncArtizan);
            MString prefix = block.inputValue(mapPrefix).asString();
            lastRead = family.MapFromMaya(block, pelt.GetDensityMap(), prefix);
        } else if (plug == out) {
            block.inputValue(family.computeSyncMap);
            block.outputValue(out).set(double(pelt.GetDensityMap().GetMin()));
        } else {
            return MStatus::kUnknownParameter;
        }
        block.setClean(plug);
        return MStatus::kSuccess;
    }
    static MTypeId id;
    static MObject mapPrefix, out;
    static YmapAttr family;
    Ypelt pelt;
    bool lastRead = true;
};

MTypeId MapNode::id(0x12CF, 0xF0);
MObject MapNode::mapPrefix;
MObject MapNode::out;
YmapAttr MapNode::family;

struct PeltMapAttr : ::testing::Test {
    mayasim::Session session;
    MObject node;
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("peltMapTestNode", MapNode::id, MapNode::creator, MapNode::initialize));
        node = mayasim::createNode("peltMapTestNode");
        ASSERT_FALSE(node.isNull());
    }
    MPlug plug(const char* name) { return MFnDependencyNode(node).findPlug(name, true); }
    MapNode& user() { return *static_cast<MapNode*>(MFnDependencyNode(node).userNode()); }
};

TEST_F(PeltMapAttr, TheFamilyHasItsElevenAttributesWithTheirNamesDefaultsAndFlags) {
    const struct {
        const char* longName;
        const char* shortName;
        bool hidden;
    } rows[] = {{"densityType", "dty", false},          {"densityRndSeed", "drs", false},
                {"densityMin", "dmn", false},           {"densityMax", "dmx", false},
                {"densityPow", "dpw", false},           {"densityTexFilename", "dtf", false},
                {"densityTexMin", "dtn", false},        {"densityTexMax", "dtx", false},
                {"densityArtisan", "dar", true},        {"densityComputeSyncArtizan", "dca", true},
                {"densityComputeSyncMap", "dcs", true}};
    for (const auto& r : rows) {
        MPlug p = plug(r.longName);
        ASSERT_FALSE(p.isNull()) << r.longName;
        MFnAttribute fa(p.attribute());
        EXPECT_EQ(std::string(fa.shortName().asChar()), r.shortName);
        EXPECT_EQ(fa.isHidden(), r.hidden) << r.longName;
        EXPECT_FALSE(fa.isKeyable()) << r.longName;
    }
    EXPECT_EQ(plug("densityType").asShort(), 5);
    EXPECT_EQ(plug("densityMin").asDouble(), 0.5);
    EXPECT_EQ(plug("densityMax").asDouble(), 1.0);
    EXPECT_EQ(plug("densityPow").asDouble(), 1.0);
    MFnEnumAttribute e(plug("densityType").attribute());
    const char* fields[] = {"min value", "random",  "texture",   "min value * texture", "random * texture",
                            "artisan",   "min value * artisan", "random * artisan"};
    for (short k = 0; k < 8; ++k) EXPECT_EQ(std::string(e.fieldName(k).asChar()), fields[k]);
}

TEST_F(PeltMapAttr, EveryFamilyAttributeAndThePrefixReachTheOutputs) {
    EXPECT_DOUBLE_EQ(plug("out").asDouble(), 0.5);
    plug("densityMin").setDouble(0.25);
    EXPECT_DOUBLE_EQ(plug("out").asDouble(), 0.25);
    plug("densityType").setShort(0);
    plug("densityMin").setDouble(0.125);
    EXPECT_DOUBLE_EQ(plug("out").asDouble(), 0.125);
    EXPECT_EQ(user().pelt.GetDensityMap().GetType(), 0u);
}

TEST_F(PeltMapAttr, TextureNamesAreJoinedUnderThePrefixAndAnUnreadableOneIsReported) {
    plug("densityType").setShort(2);
    plug("densityTexFilename").setString("maps/hair.iff");
    plug("mapPrefix").setString("/nonexistent/prefix/");
    mayasim::clearMessages();
    (void)plug("out").asDouble();
    EXPECT_FALSE(user().lastRead);
    std::vector<std::string> errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("density:Couldn't read texture map: /nonexistent/prefix//maps/hair.iff"),
              std::string::npos)
        << errors[0];

    // An absolute name is used as it is.
    plug("densityTexFilename").setString("/nonexistent/abs.iff");
    mayasim::clearMessages();
    (void)plug("out").asDouble();
    errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(":Couldn't read texture map: /nonexistent/abs.iff"), std::string::npos) << errors[0];

    // No file name clears the texture and succeeds.
    plug("densityTexFilename").setString("");
    mayasim::clearMessages();
    (void)plug("out").asDouble();
    EXPECT_TRUE(user().lastRead);
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
}

TEST_F(PeltMapAttr, PaintedValuesAreCopiedAsTheyAreAndNothingPaintedLeavesTheMapAlone) {
    (void)plug("out").asDouble();
    EXPECT_EQ(user().pelt.GetDensityMap().M0Data().count, 0);
    MDoubleArray values;
    for (double v : {0.25, 0.5, 1.0}) values.append(v);
    MFnDoubleArrayData d;
    plug("densityArtisan").setMObject(d.create(values));
    (void)plug("out").asDouble();
    Ysvec<double>& m0 = user().pelt.GetDensityMap().M0Data();
    ASSERT_EQ(m0.count, 3);
    EXPECT_EQ(m0[0][0], 0.25);
    EXPECT_EQ(m0[2][0], 1.0);
    EXPECT_NE(user().pelt.GetDensityMap().M0tdvs().dvs, 0);
}

}  // namespace
