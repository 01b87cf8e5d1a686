// The clump tool node in a batch session: its attributes, the weight-profile assignment, evaluation
// outside the groom phase, and the clump data it stores with the scene and checks when it reads them.
#include <gtest/gtest.h>

#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MVectorArray.h>
#include <mayasim/Session.h>

#include <memory>
#include <string>
#include <vector>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoVertex.h"
#include "YmMavoClumpAttribute.h"
#include "YmMavoClumpDataManager.h"
#include "YmMavoClumpToolNode.h"
#include "mavotest/MessageCapture.h"

namespace {

class ClumpToolNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerData(YmMavoClumpAttribute::typeName, YmMavoClumpAttribute::id,
                                          YmMavoClumpAttribute::creator));
        ASSERT_TRUE(mayasim::registerNode(YmMavoClumpToolNode::typeName, YmMavoClumpToolNode::id,
                                          YmMavoClumpToolNode::creator, YmMavoClumpToolNode::initialize,
                                          MPxNode::kLocatorNode));
        nodeObject = mayasim::createNode(YmMavoClumpToolNode::typeName, "clumpToolShape");
        ASSERT_FALSE(nodeObject.isNull());
        node = dynamic_cast<YmMavoClumpToolNode*>(MFnDependencyNode(nodeObject).userNode());
        ASSERT_NE(node, nullptr);
    }
    void TearDown() override {
        node->dataManager.reset();
        node->fur = nullptr;
        fur.reset();
        mayasim::deregisterNode(YmMavoClumpToolNode::id);
        mayasim::deregisterData(YmMavoClumpAttribute::id);
    }
    MPlug plug(const char* name) const { return MFnDependencyNode(nodeObject).findPlug(name, true); }

    // A groom of straight strands of `vertices` vertices, bound to the node as its fur.
    void bindGroom(std::size_t strands, std::size_t vertices) {
        fur = std::make_unique<YMavoFur>(nullptr, vertices);
        fur->startUpdatingStrands();
        for (std::size_t k = 0; k < strands; ++k) {
            std::vector<YMavoVertex> v(vertices);
            for (std::size_t j = 0; j < vertices; ++j) {
                v[j].position = Yvec3<float>(float(k), float(j) * 0.1f, 0);
                v[j].packedDirection = YMavoVertex::ZeroDirection;
            }
            fur->addStrand(v, YSubdF1Index(0, 0), Yvec2<double>(0.5, 0.5), Yvec2<float>(0, 0), 0x3, 1.0f, 1.0f);
        }
        fur->stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
        node->fur = fur.get();
        node->lastVertexCount = vertices;
        node->dataManager = std::make_shared<YmMavoClumpDataManager>(fur.get());
    }
    void setStored(const std::vector<int>& indices, std::size_t vectors, const std::vector<int>& ids) {
        MFnIntArrayData ints;
        MFnVectorArrayData vecs;
        MIntArray a, c;
        for (int i : indices) a.append(i);
        for (int i : ids) c.append(i);
        MVectorArray shapes;
        for (std::size_t i = 0; i < vectors; ++i) shapes.append(MVector(0.5, double(i), 0.25));
        ASSERT_TRUE(plug("originalFurIndex").setMObject(ints.create(a)));
        ASSERT_TRUE(plug("originalFurStrand").setMObject(vecs.create(shapes)));
        ASSERT_TRUE(plug("clumpIds").setMObject(ints.create(c)));
    }

    mayasim::Session session;
    MObject nodeObject;
    YmMavoClumpToolNode* node = nullptr;
    std::unique_ptr<YMavoFur> fur;
};

TEST_F(ClumpToolNodeTest, DeclaresItsAttributesInOrderWithTheirFlags) {
    struct Row {
        const char* name;
        const char* shortName;
        bool array, hidden, storable;
    } table[] = {
        {"clumpChanged", "ccd", false, false, true},     {"clumpConsistent", "cct", false, false, true},
        {"inputClumpCurve", "icc", true, true, true},    {"freezeAllSets", "fcp", false, false, true},
        {"freezeActiveSet", "fas", false, false, true},  {"fixIngrown", "fin", false, false, true},
        {"preserveLength", "prl", false, false, true},   {"trim", "tr", false, false, true},
        {"originalFurIndex", "ofi", false, true, true},  {"originalFurStrand", "ofs", false, true, true},
        {"clumpIds", "cid", false, true, true},          {"originalFur", "ofr", false, true, true},
        {"originalCurveLengths", "ocl", false, true, true}, {"clumpEdited", "cle", false, true, true},
        {"attrChanged", "acd", false, false, true},      {"color", "co", false, false, true},
        {"rootColour", "rco", false, false, true},       {"tipColour", "tco", false, false, true},
        {"fixLength", "fxl", false, true, true},         {"unboundStrands", "ubs", false, false, true},
        {"clumpSetMap", "csm", true, false, true},       {"stackOrder", "sko", false, true, true},
    };
    MFnDependencyNode fn(nodeObject);
    std::vector<std::string> order;
    for (unsigned i = 0; i < fn.attributeCount(); ++i) {
        const std::string name = MFnAttribute(fn.attribute(i)).name().asChar();
        for (const Row& r : table)
            if (name == r.name) order.push_back(name);
    }
    ASSERT_EQ(order.size(), std::size(table));
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], table[i].name);
    for (const Row& r : table) {
        SCOPED_TRACE(r.name);
        MFnAttribute a(fn.attribute(r.name));
        EXPECT_EQ(std::string(a.shortName().asChar()), r.shortName);
        EXPECT_EQ(a.isArray(), r.array);
        EXPECT_EQ(a.isHidden(), r.hidden);
    }
    EXPECT_FALSE(MFnAttribute(fn.attribute("rootColour")).isReadable());
    EXPECT_TRUE(MFnAttribute(fn.attribute("rootColour")).isKeyable());
    EXPECT_TRUE(MFnAttribute(fn.attribute("clumpConsistent")).isChannelBoxFlagSet());
    EXPECT_EQ(plug("color").asShort(), 1);
    EXPECT_FLOAT_EQ(plug("rootColour").child(0).asFloat(), 0.8f);
    EXPECT_FLOAT_EQ(plug("rootColour").child(2).asFloat(), 0.2f);
    EXPECT_TRUE(plug("freezeActiveSet").asBool());
    EXPECT_FALSE(node->isBounded());
    // The first evaluation must see a colour change.
    EXPECT_EQ(node->colourModeValue, 2);
    EXPECT_EQ(node->lastVertexCount, 12u);
    EXPECT_EQ(node->lastDensity, 10.0);
    EXPECT_EQ(node->membershipRadius, -1.0f);
}

TEST_F(ClumpToolNodeTest, WithoutAFurNodeDownstreamItCountsAsOutsideTheGroomPhase) {
    const std::vector<std::string> before = mayasim::messageTexts(mayasim::MessageKind::Warning);
    plug("clumpChanged").asBool();
    const std::vector<std::string> after = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_NE(after.back().find("ymMavoFurNode is NOT in Groom mode and clump editing is stopped. "), std::string::npos);
    EXPECT_EQ(node->fur, nullptr);
    EXPECT_EQ(node->dataManager, nullptr);
}

TEST_F(ClumpToolNodeTest, WeightProfilesFollowTheThresholdAndEachClumpsOwnDraw) {
    bindGroom(1, 3);
    for (std::uint64_t id : {0, 2, 5, 9}) {
        auto clump = std::make_shared<YMavoSingleClump>(fur.get());
        clump->clumpId = id;
        node->dataManager->clumpMap.emplace(id, clump);
    }
    auto data = std::make_shared<YMavoClumpAttrData>();
    data->clumpWeightSeed = 11;
    auto first = [&](std::uint64_t id) { return node->dataManager->clumpMap.at(id)->useFirstWeights; };
    data->clumpRandomThreshold = 0;
    node->updateClumpWeightAssignment({0, 2, 5, 9}, data);
    for (std::uint64_t id : {0, 2, 5, 9}) EXPECT_TRUE(first(id)) << id;
    data->clumpRandomThreshold = 1;
    node->updateClumpWeightAssignment({0, 2, 5, 9, 77}, data);
    for (std::uint64_t id : {0, 2, 5, 9}) EXPECT_FALSE(first(id)) << id;

    // Independent of the other listed clumps: draw i of the seed's sequence decides clump i.
    data->clumpRandomThreshold = 0.5;
    YRandomizer reference(11);
    std::vector<float> draws;
    for (int i = 0; i <= 9; ++i) draws.push_back(reference.value(YRandomizer::Uniform));
    node->updateClumpWeightAssignment({5}, data);
    EXPECT_EQ(first(5), draws[5] >= 0.5f);
    node->updateClumpWeightAssignment({9, 0, 2, 5}, data);
    for (std::uint64_t id : {0, 2, 5, 9}) EXPECT_EQ(first(id), draws[id] >= 0.5f) << id;
}

TEST_F(ClumpToolNodeTest, StoredDataAreCheckedAgainstTheGroomBeforeAnythingIsBound) {
    struct Case {
        const char* what;
        std::size_t vertices;
        std::vector<int> indices;
        std::size_t vectors;
        std::vector<int> ids;
        bool accepted;
        const char* error;    // when refused
        const char* warning;  // when accepted with records left out
    } cases[] = {
        {"4 strands of 12 for a groom of 12", 12, {0, 1, 2, 3}, 48, {-1, -1, -1, -1}, true, "", ""},
        {"4 strands of 12 for a groom of 10",
         10,
         {0, 1, 2, 3},
         48,
         {-1, -1, -1, -1},
         false,
         " YmMavoClumpToolNode: original data have 12 number of CVs per strand while fur object has 10",
         ""},
        {"an index past the groom",
         12,
         {0, 1, 2, 9},
         48,
         {-1, -1, -1, -1},
         true,
         "",
         "YmMavoClumpToolNode clumpToolShape: 1 of 4 stored strand records name no strand of the fur "
         "object's 4 and were left out"},
        {"two negative indices",
         12,
         {-1, 1, 2, -7},
         48,
         {-1, -1, -1, -1},
         true,
         "",
         "YmMavoClumpToolNode clumpToolShape: 2 of 4 stored strand records name no strand of the fur "
         "object's 4 and were left out"},
        {"a clump id short",
         12,
         {0, 1, 2, 3},
         48,
         {-1, -1, -1},
         false,
         " YmMavoClumpToolNode: original data have 4 strand indices, 3 clump ids and 48 shape points, which "
         "do not agree",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bindGroom(4, c.vertices);
        setStored(c.indices, c.vectors, c.ids);
        const auto errorsBefore = mayasim::messageTexts(mayasim::MessageKind::Error).size();
        const auto warningsBefore = mayasim::messageTexts(mayasim::MessageKind::Warning).size();
        const MStatus status = node->readOriginalFurStrands();
        EXPECT_EQ(bool(status), c.accepted);
        const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
        const auto warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
        if (c.accepted) {
            EXPECT_EQ(errors.size(), errorsBefore);
            EXPECT_TRUE(node->originalDataLoaded);
            // Each stored record that names a strand is read, whatever the others name.
            for (std::size_t k = 0; k < c.indices.size(); ++k) {
                if (c.indices[k] < 0 || c.indices[k] >= 4) continue;
                const auto& r = *node->dataManager->strandMap.at(std::uint64_t(c.indices[k]));
                ASSERT_EQ(r.originalShape.size(), 12u);
                EXPECT_EQ(r.originalShape[3], Yvec3<float>(0.5f, float(k * 12 + 3), 0.25f));
                EXPECT_EQ(r.currentShape[3], fur->strand(std::size_t(c.indices[k]))->vertices()[3]);
            }
            if (std::string(c.warning).empty()) {
                EXPECT_EQ(warnings.size(), warningsBefore);
            } else {
                ASSERT_EQ(warnings.size(), warningsBefore + 1);
                EXPECT_EQ(warnings.back(), c.warning);
                // The strands no record names keep the records the groom gave them.
                EXPECT_EQ(node->dataManager->strandMap.at(3)->originalShape[1],
                          fur->strand(3)->vertices()[1]);
            }
        } else {
            ASSERT_EQ(errors.size(), errorsBefore + 1);
            EXPECT_EQ(errors.back(), c.error);
            // Nothing was bound from them.
            for (auto& r : node->dataManager->strandMap) EXPECT_NE(r.second->originalShape[1].x, 0.5f);
        }
    }
    // A node without stored data binds normally.
    bindGroom(4, 12);
    MFnIntArrayData ints;
    ASSERT_TRUE(plug("originalFurIndex").setMObject(ints.create(MIntArray())));
    EXPECT_EQ(node->readOriginalFurStrands().statusCode(), MStatus::kNotFound);
}

TEST_F(ClumpToolNodeTest, WrittenDataReadBackGiveTheSameRecordsAndClumps) {
    bindGroom(3, 4);
    MPointArray cvs;
    cvs.append(MPoint(0, 0, 0));
    cvs.append(MPoint(0, 1, 0));
    MDoubleArray knots;
    knots.append(0);
    knots.append(1);
    MFnNurbsCurve fn;
    fn.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj);
    MDagPath curve = MDagPath::getAPathTo(fn.object());
    MDGModifier m;
    ASSERT_TRUE(m.connect(MFnDependencyNode(curve.node()).findPlug("worldSpace", true).elementByLogicalIndex(0),
                          plug("inputClumpCurve").elementByLogicalIndex(6)));
    ASSERT_TRUE(m.doIt());
    MDagPathArray curves;
    curves.append(curve);
    const float radius = 0.5f;
    node->dataManager->buildClumpMembership(curves, &radius);
    node->dataManager->clumpMap.at(6)->originalCurveLength = 2.5;
    node->dataManager->strandMap.at(2)->originalShape[3] = Yvec3<float>(9, 9, 9);
    bool save = false;
    EXPECT_EQ(node->shouldSave(plug("originalFur"), save).statusCode(), MStatus::kUnknownParameter);
    MFnIntArrayData ids(plug("clumpIds").asMObject());
    EXPECT_EQ(ids.array()[0], 6);
    EXPECT_EQ(ids.array()[1], -1);

    // A fresh manager on the same groom reads them back.
    node->dataManager = std::make_shared<YmMavoClumpDataManager>(fur.get());
    ASSERT_TRUE(node->readOriginalFurStrands());
    EXPECT_EQ(node->dataManager->strandMap.at(0)->clumpId, 6u);
    EXPECT_EQ(node->dataManager->strandMap.at(1)->clumpId, YMavoClumpedStrand::kNone);
    EXPECT_EQ(node->dataManager->strandMap.at(2)->originalShape[3], Yvec3<float>(9, 9, 9));
    ASSERT_EQ(node->dataManager->clumpMap.size(), 1u);
    EXPECT_EQ(node->dataManager->clumpMap.at(6)->originalCurveLength, 2.5);
    EXPECT_EQ(node->dataManager->clumpMap.at(6)->members.size(), 1u);
}

}  // namespace
