// The clump curve set node in a batch session: its attributes as declared, its ramps, the value it
// assembles from them and where it stores that value, and the stored values across a scene save.
#include <gtest/gtest.h>

#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPluginData.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MRampAttribute.h>
#include <mayasim/Session.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "YmMavoClumpAttribute.h"
#include "YmMavoClumpCurveSet.h"
#include "mavotest/TempDir.h"

namespace {

constexpr double kNo = std::numeric_limits<double>::quiet_NaN();

class ClumpCurveSetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerData(YmMavoClumpAttribute::typeName, YmMavoClumpAttribute::id,
                                          YmMavoClumpAttribute::creator));
        ASSERT_TRUE(mayasim::registerNode(YmMavoClumpCurveSet::typeName, YmMavoClumpCurveSet::id,
                                          YmMavoClumpCurveSet::creator, YmMavoClumpCurveSet::initialize,
                                          MPxNode::kLocatorNode));
        node = mayasim::createNode(YmMavoClumpCurveSet::typeName, "clumpSetShape");
        ASSERT_FALSE(node.isNull());
    }
    void TearDown() override {
        MFileIO::newFile(true);
        mayasim::deregisterNode(YmMavoClumpCurveSet::id);
        mayasim::deregisterData(YmMavoClumpAttribute::id);
    }
    MPlug plug(const char* name) const { return MFnDependencyNode(node).findPlug(name, true); }
    std::shared_ptr<YMavoClumpAttrData> assembled() const {
        MObject value = plug("clumpAttributeChanged").asMObject();
        MFnPluginData fn(value);
        auto* data = dynamic_cast<YmMavoClumpAttribute*>(fn.data());
        return data ? data->data() : nullptr;
    }
    std::shared_ptr<YMavoClumpAttrData> stored(unsigned index) const {
        MObject value = plug("clumpAttributes").elementByLogicalIndex(index).asMObject();
        if (value.isNull()) return nullptr;
        MFnPluginData fn(value);
        auto* data = dynamic_cast<YmMavoClumpAttribute*>(fn.data());
        return data ? data->data() : nullptr;
    }
    YMavoClumpAttrData::Ramp rampKeys(const MObject& attr) {
        auto* set = dynamic_cast<YmMavoClumpCurveSet*>(MFnDependencyNode(node).userNode());
        YMavoClumpAttrData::Ramp keys;
        EXPECT_TRUE(set->updateSplineCVsByRampAttr(attr, keys));
        return keys;
    }

    mayasim::Session session;
    MObject node;
};

TEST_F(ClumpCurveSetTest, DeclaresItsFiftyFourAttributesInOrderWithNamesDefaultsAndRanges) {
    // Long name, short name ("" where none is given: the long name serves), kind (r ramp, d double,
    // i int, b bool, a int array, c clump data, C clump data array), default, minimum, maximum.
    struct Row {
        const char* name;
        const char* shortName;
        char kind;
        double value, min, max;
    } table[] = {
        {"clumpWeights1", "cws", 'r', kNo, kNo, kNo},
        {"clumpWeights2", "cw2", 'r', kNo, kNo, kNo},
        {"clumpWeightSeed", "cbs", 'i', 0, kNo, kNo},
        {"clumpWeightScaler", "cwl", 'd', 1, 0, 10},
        {"twistWeights", "tsw", 'r', kNo, kNo, kNo},
        {"clumpRandomThreshold", "cwb", 'd', 0, 0, 1},
        {"splineWeights", "sws", 'r', kNo, kNo, kNo},
        {"setIDs", "sid", 'a', 0, kNo, kNo},
        {"activeIds", "aid", 'i', 0, kNo, kNo},
        {"trim", "trm", 'b', 0, kNo, kNo},
        {"trimPercentage", "trp", 'd', 0, 0, 1},
        {"twist", "twt", 'd', 0, -720, 720},
        {"mirrorTwist", "mts", 'b', 0, kNo, kNo},
        {"mirrorPerStrand", "mps", 'b', 0, kNo, kNo},
        {"randomizeTwist", "rts", 'b', 0, kNo, kNo},
        {"randomTwistSeed", "rtd", 'i', 0, kNo, kNo},
        {"twistScaleMin", "tsi", 'd', 0, 0, 1},
        {"twistScaleMax", "tsa", 'd', 1, 1, 10},
        {"overShootThreshold", "ost", 'd', 0.3, 0, 1},
        {"useEccentricity", "uec", 'b', 0, kNo, kNo},
        {"randomSeed", "rds", 'i', 0, kNo, kNo},
        {"mirror", "mir", 'b', 0, kNo, kNo},
        {"randomizeWaveLength", "rwl", 'b', 0, kNo, kNo},
        {"randomizeAmplitude", "rap", 'b', 0, kNo, kNo},
        {"waveLengthMin", "wli", 'd', 0, 0, 100},
        {"waveLengthMax", "wla", 'd', 0, 0, 100},
        {"amplitudeMin", "api", 'd', 0, 0, 100},
        {"amplitudeMax", "apa", 'd', 0, 0, 100},
        {"EccentricityOpacity", "eop", 'r', kNo, kNo, kNo},
        {"effect", "efc", 'd', 100, 0, 100},
        {"clumpAttributes", "ctt", 'C', kNo, kNo, kNo},
        {"clumpAttributeChanged", "ctc", 'c', kNo, kNo, kNo},
        {"compensateVolume", "csv", 'b', 1, kNo, kNo},
        {"compensationMagnitude", "", 'd', 1, 0, 1},
        {"compensationLength", "", 'd', 1, 0, 1},
        {"packingMagnitude", "", 'd', 1, 0, 1},
        {"packingLength", "", 'd', 1, 0, 1},
        {"numOctaves", "", 'i', 8, 0, 10},
        {"octaveRatio", "", 'd', 0.25, 0, 1},
        {"rootPeriod", "", 'd', 10, 0, kNo},
        {"angularMagnitude", "", 'd', 0, 0, kNo},
        {"radialMagnitude", "", 'd', 0, 0, kNo},
        {"tangentialMagnitude", "", 'd', 0, 0, kNo},
        {"maxRadialOvershoot", "", 'd', 0, 0, kNo},
        {"deformedStrandsRatio", "", 'd', 0, 0, 1},
        {"StochasticDeformOpacity", "sdo", 'r', kNo, kNo, kNo},
        {"volNumOctaves", "", 'i', 8, 0, 10},
        {"volOctaveRatio", "", 'd', 0.25, 0, 1},
        {"volRootPeriod", "", 'd', 10, 0, kNo},
        {"volStretchMagnitude", "", 'd', 0, 0, kNo},
        {"volTwistMagnitude", "", 'd', 0, 0, kNo},
        {"VolumeDeformOpacity", "vdo", 'r', kNo, kNo, kNo},
        {"useMap", "usm", 'b', 0, kNo, kNo},
        {"adjustStrandLength", "asl", 'b', 1, kNo, kNo},
    };
    ASSERT_EQ(std::size(table), 54u);
    MFnDependencyNode fn(node);
    // Their order among the node's attributes.
    std::vector<std::string> order;
    for (unsigned i = 0; i < fn.attributeCount(); ++i) {
        const std::string name = MFnAttribute(fn.attribute(i)).name().asChar();
        for (const Row& r : table)
            if (name == r.name) order.push_back(name);
    }
    ASSERT_EQ(order.size(), 54u);
    for (std::size_t i = 0; i < 54; ++i) EXPECT_EQ(order[i], table[i].name);

    for (const Row& r : table) {
        SCOPED_TRACE(r.name);
        const MObject attr = fn.attribute(r.name);
        ASSERT_FALSE(attr.isNull());
        MFnAttribute a(attr);
        EXPECT_EQ(std::string(a.shortName().asChar()), *r.shortName ? r.shortName : r.name);
        EXPECT_EQ(a.isArray(), r.kind == 'a' || r.kind == 'C' || r.kind == 'r');  // a ramp is an array of entries
        EXPECT_EQ(a.isChannelBoxFlagSet(), std::string(r.name) == "activeIds");
        if (r.kind == 'r' || r.kind == 'c' || r.kind == 'C') continue;
        MFnNumericAttribute n(attr);
        double value = -1;
        ASSERT_TRUE(n.getDefault(value));
        EXPECT_DOUBLE_EQ(value, r.value);
        EXPECT_EQ(n.hasMin(), !std::isnan(r.min));
        EXPECT_EQ(n.hasMax(), !std::isnan(r.max));
        double limit = 0;
        if (n.hasMin()) {
            EXPECT_TRUE(n.getMin(limit));
            EXPECT_EQ(limit, r.min);
        }
        if (n.hasMax()) {
            EXPECT_TRUE(n.getMax(limit));
            EXPECT_EQ(limit, r.max);
        }
        const MFnNumericData::Type want = r.kind == 'd'   ? MFnNumericData::kDouble
                                          : r.kind == 'b' ? MFnNumericData::kBoolean
                                                          : MFnNumericData::kInt;
        EXPECT_EQ(n.unitType(), want);
    }
    auto* set = dynamic_cast<YmMavoClumpCurveSet*>(fn.userNode());
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(set->isBounded());
}

TEST_F(ClumpCurveSetTest, ThreeRampsStartWithTwoSplineEntriesAndTheOthersWithNone) {
    const YMavoClumpAttrData::Ramp two = {{0.0f, {1.0f, YsplineAttr::interpType(2)}},
                                          {1.0f, {1.0f, YsplineAttr::interpType(2)}}};
    EXPECT_EQ(rampKeys(YmMavoClumpCurveSet::ia_twistWeight), two);
    EXPECT_EQ(rampKeys(YmMavoClumpCurveSet::ia_stochDefOpacity), two);
    EXPECT_EQ(rampKeys(YmMavoClumpCurveSet::ia_volDefOpacity), two);
    EXPECT_EQ(MRampAttribute(node, YmMavoClumpCurveSet::ia_twistWeight).getNumEntries(), 2u);
    for (const MObject* empty : {&YmMavoClumpCurveSet::ia_clumpWeight, &YmMavoClumpCurveSet::ia_clumpWeight2,
                                 &YmMavoClumpCurveSet::ia_splineWeight, &YmMavoClumpCurveSet::ia_opacity})
        EXPECT_TRUE(rampKeys(*empty).empty());
}

TEST_F(ClumpCurveSetTest, HostInterpolationsTranslateToRampCodes) {
    MRampAttribute ramp(node, YmMavoClumpCurveSet::ia_clumpWeight);
    MFloatArray positions, values;
    MIntArray interps;
    const int host[] = {MRampAttribute::kNone, MRampAttribute::kLinear, MRampAttribute::kSmooth,
                        MRampAttribute::kSpline};
    for (int k = 0; k < 4; ++k) positions.append(0.2f * float(k + 1)), values.append(0.1f * float(k)),
                                interps.append(host[k]);
    ramp.addEntries(positions, values, interps);
    const YMavoClumpAttrData::Ramp keys = rampKeys(YmMavoClumpCurveSet::ia_clumpWeight);
    ASSERT_EQ(keys.size(), 5u);  // the host's default entry at 0 is one of them now
    EXPECT_EQ(int(keys.at(0.2f).second), 1);
    EXPECT_EQ(int(keys.at(0.4f).second), 0);
    EXPECT_EQ(int(keys.at(0.6f).second), 3);
    EXPECT_EQ(int(keys.at(0.8f).second), 2);
    EXPECT_EQ(keys.at(0.8f).first, 0.3f);
}

TEST_F(ClumpCurveSetTest, FirstValueHasTheDataDefaultsAndLaterOnesTheAttributesStoredAtTheActiveSet) {
    const auto first = assembled();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->twistScaleMin, 1);
    EXPECT_EQ(first->trimPercentage, 1);
    EXPECT_EQ(plug("clumpAttributes").numElements(), 0u);

    ASSERT_TRUE(plug("activeIds").setInt(3));
    ASSERT_TRUE(plug("twist").setDouble(45));
    ASSERT_TRUE(plug("numOctaves").setInt(3));
    ASSERT_TRUE(plug("packingLength").setDouble(0.3));
    const auto second = assembled();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->twist, 45);
    EXPECT_EQ(second->twistScaleMin, 0);
    EXPECT_EQ(second->trimPercentage, 0);
    EXPECT_EQ(second->numOctaves, 3u);
    EXPECT_EQ(second->packingLength, 0.3f);
    EXPECT_TRUE(second->clumpWeights1.empty());
    // With no stored value yet, element 0 takes it, whatever the active id.
    const auto zero = stored(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(*zero, *second);
    EXPECT_NE(zero.get(), second.get());
}

TEST_F(ClumpCurveSetTest, OnlyTheActiveSetsOwnElementIsWritten) {
    MFnPluginData fn;
    for (unsigned k = 0; k < 3; ++k) {
        MObject value = fn.create(YmMavoClumpAttribute::id);
        ASSERT_TRUE(plug("clumpAttributes").elementByLogicalIndex(k).setMObject(value));
    }
    assembled();
    struct Case {
        int active;
        bool written;
    } cases[] = {{5, false}, {3, false}, {-1, false}, {1, true}};
    double twist = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        ASSERT_TRUE(plug("activeIds").setInt(c.active));
        ASSERT_TRUE(plug("twist").setDouble(twist));
        ASSERT_EQ(assembled()->twist, twist);
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_EQ(stored(k)->twist == twist, c.written && int(k) == c.active) << "element " << k;
        EXPECT_EQ(plug("clumpAttributes").numElements(), 3u);
        twist += 10;
    }
}

TEST_F(ClumpCurveSetTest, StoredParametersSurviveASceneSaveAndOpen) {
    ASSERT_TRUE(plug("twist").setDouble(30));
    MRampAttribute ramp(node, YmMavoClumpCurveSet::ia_splineWeight);
    MFloatArray positions, values;
    MIntArray interps;
    positions.append(0.5f), values.append(0.75f), interps.append(MRampAttribute::kSmooth);
    ramp.addEntries(positions, values, interps);
    assembled();
    ASSERT_TRUE(plug("overShootThreshold").setDouble(0.7));
    const YMavoClumpAttrData before = *assembled();
    ASSERT_NE(stored(0), nullptr);
    ASSERT_EQ(*stored(0), before);
    mavotest::TempDir dir;
    const std::string path = dir.file("clumpset.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true));
    node = mayasim::findNode("clumpSetShape");
    ASSERT_FALSE(node.isNull());
    const auto reread = stored(0);
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(*reread, before);
    EXPECT_EQ(reread->splineWeights.size(), 2u);
    EXPECT_EQ(reread->overShootThreshold, 0.7);
}

}  // namespace
