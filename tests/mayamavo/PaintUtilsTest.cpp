// Paintable strand attributes: mesh attributes, connections, maps between strands and vertices, and
// the import of painted values.
#include <gtest/gtest.h>

#include <json/json.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxNode.h>
#include <maya/MVectorArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "YMavoFur.h"
#include "YMavoMsgRouting.h"
#include "YMavoStrand.h"
#include "PlugConnections.h"
#include "YmMavoPaintUtils.h"

#include <Eigen/Dense>

#include <algorithm>

#include <memory>
#include <omp.h>
#include <random>
#include <string>
#include <vector>

namespace {

using V3 = Yvec3<float>;

// The fur node as these functions see it: a node of the fur node's type whose "furPtr" holds a groom.
class StandInFurNode : public MPxNode {
public:
    static void* creator() { return new StandInFurNode; }
    static MStatus initialize() {
        MFnNumericAttribute fn;
        // The groom's address becomes the attribute's default value at registration, so the static
        // has to be set before the node type is registered.
        MObject furPtr = fn.createAddr("furPtr", "furPtr", groom);
        fn.setWritable(false);
        fn.setStorable(false);
        update = fn.create("updateFromPaintMeshes", "ufpm", MFnNumericData::kInt, 0.0);
        imported = fn.create("imported", "imp", MFnNumericData::kInt, 0.0);
        fn.setWritable(false);
        fn.setStorable(false);
        addAttribute(update);
        addAttribute(imported);
        // Writing update makes imported dirty, so the next read of imported goes through compute.
        attributeAffects(update, imported);
        return addAttribute(furPtr);
    }
    // Reads the painted values of one attribute inside a compute, as the fur node does.
    MStatus compute(const MPlug& plug, MDataBlock& data) override {
        // Tells Maya that this plug is not computed here.
        if (plug != imported) return MS::kUnknownParameter;
        // No value is written for the plug; the work of this compute is its effect on the groom.
        data.setClean(plug);
        // Without an attribute to import, the evaluation does nothing. Whoever sets importing must
        // set map as well, since both are dereferenced here.
        if (importing) importStatus = YmMavoPaintUtils::UpdateStrandAttrFromConnection(*importing, *groom, thisMObject(),
                                                                                        data, *map);
        return MS::kSuccess;
    }
    // Evaluates the node once more, as the fur node's evaluation after a paint stroke.
    static void evaluate(const MObject& node) {
        MFnDependencyNode fn(node);
        MPlug update = fn.findPlug("updateFromPaintMeshes", true);
        // Adding one gives a new value on every call, which keeps the change from being a repeat
        // of the old one.
        update.setInt(update.asInt() + 1);
        // Maya evaluates lazily, so it is this read that makes compute run.
        fn.findPlug("imported", true).asInt();
    }
    static MObject update, imported;
    static YMavoFur* groom;
    // Maya creates the node and calls compute itself, so a test passes its arguments through these
    // statics. They are plain pointers, and what they point to must outlive the evaluation.
    static YMavoStrandAttributes::AttributeInterface* importing;
    static std::vector<unsigned>* map;
    // Carries the result of the import out to the test, because compute reports success either
    // way.
    static MStatus importStatus;
};
MObject StandInFurNode::update, StandInFurNode::imported;
YMavoFur* StandInFurNode::groom = nullptr;
YMavoStrandAttributes::AttributeInterface* StandInFurNode::importing = nullptr;
std::vector<unsigned>* StandInFurNode::map = nullptr;
MStatus StandInFurNode::importStatus;

class PaintUtilsTest : public ::testing::Test {
protected:
    // The stand-in's one groom is the only live one.
    static void installStandInGroomCheck() {
        // Captures nothing and looks at the static on every call, so it follows whichever groom
        // the current fixture has installed.
        YmMavoPaintUtils::SetLiveGroomCheck([](const void* address) { return address == StandInFurNode::groom; });
    }
    void SetUp() override {
        // Comes before registerNode, whose initialize takes this pointer as the default of furPtr.
        StandInFurNode::groom = &m_fur;
        installStandInGroomCheck();
        yMavoAttachMessageRouting();
        // The type name matters: the functions under test hand out a groom only for a node of this
        // type.
        ASSERT_TRUE(mayasim::registerNode("ymMavoFurNode", MTypeId(0x7FF51), StandInFurNode::creator,
                                          StandInFurNode::initialize));
        m_furNode = mayasim::createNode("ymMavoFurNode", "fur");
        // The attributes cover the cases that differ: one float, three floats per strand, a
        // vector, and one that may not be painted.
        m_width = m_fur.attributes().createAttribute<float>("Gain", 1, 1.0f);
        m_triple = m_fur.attributes().createAttribute<float>("Triple", 3, 0.0f);
        m_colour = m_fur.attributes().createAttribute<Yvec3<float>>("Tint", 1, Yvec3<float>(0, 0, 0));
        m_hidden = m_fur.attributes().createAttribute<float>("Hidden", 1, 0.0f);
        ASSERT_TRUE(m_width && m_triple && m_colour && m_hidden);
        // The flag is added to those already set, so the other flags of the attribute survive.
        for (auto* a : std::initializer_list<YMavoStrandAttributes::AttributeInterface*>{m_width, m_triple, m_colour})
            a->setFlags(a->flags() | YMavoStrandAttributes::Paintable);
        m_hidden->setFlags(m_hidden->flags() & ~YMavoStrandAttributes::Paintable);
        mayasim::clearMessages();
    }
    void TearDown() override { yMavoDetachMessageRouting(); }

    void grow(const std::vector<V3>& roots) {
        for (const V3& root : roots) {
            std::vector<YMavoVertex> v(4);
            for (int i = 0; i < 4; ++i) v[std::size_t(i)].position = root + V3(0, 0.1f * float(i), 0);
            // All strands share face 0 and zero coordinates. No surface is built in this fixture,
            // and the maps go by root positions.
            ASSERT_NE(m_fur.addStrand(v, YSubdF1Index(0, 0), Yvec2<double>(0, 0), Yvec2<float>(0, 0), 0x1B, 1, 1),
                      nullptr);
        }
    }
    // A mesh with the given vertices (one triangle fan, topology is not read) under a new transform.
    static MObject mesh(const std::vector<V3>& points, const char* name) {
        MPointArray p;
        for (const V3& q : points) p.append(MPoint(q.x, q.y, q.z));
        MIntArray counts, connects;
        // Four points give the triangles (0, 1, 2) and (0, 2, 3). Writing the test as i + 1 < size
        // avoids the unsigned wrap that size - 1 would have with no points.
        for (unsigned i = 1; i + 1 < points.size(); ++i) {
            counts.append(3);
            for (int k : {0, int(i), int(i + 1)}) connects.append(k);
        }
        MFnMesh fn;
        MObject transform = fn.create(p.length(), counts.length(), p, counts, connects, MObject::kNullObj);
        MFnDependencyNode(transform).setName(name);
        MDagPath path;
        MDagPath::getAPathTo(transform, path);
        // create returns the transform, but the painted attributes belong on the shape, so the
        // path is extended to it.
        path.extendToShape();
        return path.node();
    }

    mayasim::Session m_session;
    // Declared after the session, so the groom is destroyed first.
    YMavoFur m_fur{nullptr, 4};
    MObject m_furNode;
    YMavoStrandAttributes::Attribute<float>* m_width = nullptr;
    YMavoStrandAttributes::Attribute<float>* m_triple = nullptr;
    YMavoStrandAttributes::Attribute<Yvec3<float>>* m_colour = nullptr;
    YMavoStrandAttributes::Attribute<float>* m_hidden = nullptr;
};

TEST_F(PaintUtilsTest, MapsAgreeWithABruteForceSearchInTheGroomsSpace) {
    // A fixed seed gives the same points on every run, so a failure can be repeated.
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    // The counts differ, so maps returned in the wrong order would fail on their size alone.
    std::vector<V3> roots(700), vertices(900);
    for (V3& r : roots) r = V3(u(rng), u(rng), u(rng));
    grow(roots);
    // The groom's space: rotated about y, scaled 2, moved; the mesh lives in world space.
    Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
    const double c = std::cos(0.7), s = std::sin(0.7);
    // A rotation by 0.7 radians times a scale of 2, written for row vectors with the translation
    // in the last row. The vertices are in world space and the roots in the groom's, so a map that
    // left this matrix out would pick other neighbours.
    m.block<3, 3>(0, 0) << 2 * c, 0, -2 * s, 0, 2, 0, 2 * s, 0, 2 * c;
    m.row(3) << 1.5, -2, 0.25, 1;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k) m_fur.surfaceMatrix()(r, k) = m(r, k);
    // Doubling the range makes up for the scale of 2, so in the groom's space the vertices spread
    // about as widely as the roots.
    for (V3& v : vertices) v = V3(u(rng) * 2, u(rng) * 2, u(rng) * 2);
    const MObject shape = mesh(vertices, "paintMesh");

    std::vector<unsigned> strandToVertex, vertexToStrand;
    ASSERT_TRUE(YmMavoPaintUtils::ComputeMeshVertexToStrandArrays(m_fur, shape, &strandToVertex, &vertexToStrand));
    ASSERT_EQ(strandToVertex.size(), roots.size());
    ASSERT_EQ(vertexToStrand.size(), vertices.size());

    const Eigen::Matrix3d inverse = m.block<3, 3>(0, 0).inverse();
    std::vector<Eigen::Vector3d> local;
    // Undoes the matrix by hand: first the translation row is taken off, then the inverse is
    // applied from the right, as fits row vectors.
    for (const V3& v : vertices)
        local.push_back((Eigen::RowVector3d(v.x, v.y, v.z) - m.block<1, 3>(3, 0)) * inverse);
    auto d2 = [](const Eigen::Vector3d& a, const V3& b) { return (a - Eigen::Vector3d(b.x, b.y, b.z)).squaredNorm(); };
    for (std::size_t sIdx = 0; sIdx < roots.size(); ++sIdx) {
        double best = 1e300;
        for (const auto& p : local) best = std::min(best, d2(p, roots[sIdx]));
        // Compares distances, not indices, so either of two equally near vertices is accepted. The
        // margin grows with the distance to allow for float arithmetic.
        EXPECT_NEAR(d2(local[strandToVertex[sIdx]], roots[sIdx]), best, 1e-4 * (1 + best)) << sIdx;
    }
    for (std::size_t v = 0; v < vertices.size(); ++v) {
        double best = 1e300;
        for (const V3& r : roots) best = std::min(best, d2(local[v], r));
        EXPECT_NEAR(d2(local[v], roots[vertexToStrand[v]]), best, 1e-4 * (1 + best)) << v;
    }
}

TEST_F(PaintUtilsTest, SetupPaintsConnectsOnceAndImportsBack) {
    grow({V3(0, 0, 0), V3(1, 0, 0), V3(2, 0, 0)});
    for (unsigned s = 0; s < 3; ++s) {
        m_width->value(s) = 0.5f + float(s);
        // Each component gets its own value, with 20, 21 and 22 for strand 2, so it is visible
        // which one ends up on the mesh.
        for (unsigned k = 0; k < 3; ++k) m_triple->value(s, k) = 10.0f * float(s) + float(k);
        m_colour->value(s) = Yvec3<float>(float(s), 2.0f * float(s), 3.0f);
    }
    // The fourth vertex has no strand of its own. At x = 2.1 it is nearest to strand 2, which
    // therefore serves two vertices, while strand 2 itself maps back to vertex 2, at distance
    // zero.
    const MObject shape = mesh({V3(0, 0, 0), V3(1, 0, 0), V3(2, 0, 0), V3(2.1f, 0, 0)}, "paintMesh");
    std::vector<unsigned> strandToVertex, vertexToStrand;
    ASSERT_TRUE(YmMavoPaintUtils::ComputeMeshVertexToStrandArrays(m_fur, shape, &strandToVertex, &vertexToStrand));
    EXPECT_EQ(vertexToStrand, (std::vector<unsigned>{0, 1, 2, 2}));
    EXPECT_EQ(strandToVertex, (std::vector<unsigned>{0, 1, 2}));

    std::set<std::string> names;
    // A null list of wanted names means that every paintable attribute is returned.
    ASSERT_TRUE(YmMavoPaintUtils::GetPaintableAttributeNames(m_furNode, shape, nullptr, names));
    // The groom's built-in paintable attributes come too.
    for (const char* name : {"DensityScale", "WidthScale", "Gain", "Tint", "Triple"}) EXPECT_EQ(names.count(name), 1u) << name;
    EXPECT_EQ(names.count("Hidden"), 0u);
    // The vector is a temporary, which is fine because the array copies the strings before the
    // statement ends.
    const MStringArray asked(std::vector<MString>{"Tint", "Gain", "Hidden"}.data(), 3);
    std::set<std::string> listed;
    ASSERT_TRUE(YmMavoPaintUtils::GetPaintableAttributeNames(m_furNode, shape, &asked, listed));
    EXPECT_EQ(listed, (std::set<std::string>{"Tint", "Gain"})) << "the paintable ones of those asked for";
    names = {"Tint", "Triple", "Gain"};
    MDGModifier modifier;
    // The second pass finds the attributes and connections already there and has to reuse them.
    for (int twice = 0; twice < 2; ++twice)
        ASSERT_TRUE(YmMavoPaintUtils::SetupPaintableAttrConnections(m_furNode, shape, vertexToStrand, &modifier, names));

    MFnDependencyNode meshFn(shape), furFn(m_furNode);
    const MPlug furWidth = furFn.findPlug("Gain", true);
    EXPECT_EQ(mavotest::sourcesOf(furWidth).size(), 1u) << "one connection after two set-ups";
    MDoubleArray width = MFnDoubleArrayData(meshFn.findPlug("Gain", true).asMObject()).array();
    // Values go out per vertex through the map {0, 1, 2, 2}, so the last two vertices both show
    // strand 2's 2.5.
    EXPECT_EQ(std::vector<double>(width.begin(), width.end()), (std::vector<double>{0.5, 1.5, 2.5, 2.5}));
    MDoubleArray triple = MFnDoubleArrayData(meshFn.findPlug("Triple", true).asMObject()).array();
    EXPECT_EQ(std::vector<double>(triple.begin(), triple.end()), (std::vector<double>{0, 10, 20, 20}))
        << "only the first of three values is painted";
    // A vector attribute travels as a vector array, not as a double array.
    MVectorArray tint = MFnVectorArrayData(meshFn.findPlug("Tint", true).asMObject()).array();
    ASSERT_EQ(tint.length(), 4u);
    EXPECT_TRUE(tint[1] == MVector(1, 2, 3));
    EXPECT_FALSE(meshFn.hasAttribute("Hidden"));
    // The mesh's copy is saved with the scene and so keeps the painted values; the fur node's is
    // not.
    EXPECT_TRUE(MFnAttribute(meshFn.attribute("Gain")).isStorable());
    EXPECT_FALSE(MFnAttribute(furFn.attribute("Gain")).isStorable());

    // Paint new values and take them in: every component of the triple takes the painted value.
    MDoubleArray painted;
    // The value 9.5 sits on vertex 3, to which no strand maps, so it must not show up in the
    // groom. Strand 2 reads vertex 2 and gets 9.
    for (double v : {7.0, 8.0, 9.0, 9.5}) painted.append(v);
    meshFn.findPlug("Triple", true).setValue(MFnDoubleArrayData().create(painted));
    std::vector<unsigned> map = strandToVertex;
    StandInFurNode::map = &map;
    StandInFurNode::importing = m_triple;
    StandInFurNode::evaluate(m_furNode);
    // Cleared before the assertion, which may leave the test early, so that no later evaluation
    // imports again.
    StandInFurNode::importing = nullptr;
    ASSERT_TRUE(StandInFurNode::importStatus);
    for (unsigned s = 0; s < 3; ++s)
        for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(m_triple->value(s, k), 7.0f + float(s)) << s << " " << k;
}

TEST_F(PaintUtilsTest, AShortPaintedArrayLeavesTheStrandsBeyondIt) {
    grow({V3(0, 0, 0), V3(1, 0, 0), V3(2, 0, 0)});
    for (unsigned s = 0; s < 3; ++s) m_width->value(s) = 1.0f;
    const MObject shape = mesh({V3(0, 0, 0), V3(1, 0, 0), V3(2, 0, 0)}, "paintMesh");
    std::vector<unsigned> vertexToStrand = {0, 1, 2};
    MDGModifier modifier;
    ASSERT_TRUE(YmMavoPaintUtils::SetupPaintableAttrConnections(m_furNode, shape, vertexToStrand, &modifier,
                                                                {"Gain"}));
    MDoubleArray painted;
    // One value for three vertices: strand 0 has something to read, while strands 1 and 2 map past
    // the end of the array.
    painted.append(4.0);
    MFnDependencyNode(shape).findPlug("Gain", true).setValue(MFnDoubleArrayData().create(painted));
    std::vector<unsigned> map = {0, 1, 2};
    StandInFurNode::map = &map;
    StandInFurNode::importing = m_width;
    StandInFurNode::evaluate(m_furNode);
    StandInFurNode::importing = nullptr;
    ASSERT_TRUE(StandInFurNode::importStatus);
    // Strand 0 takes the painted 4, and the other two keep the 1 they had instead of falling to
    // zero.
    EXPECT_EQ(m_width->values(), (std::vector<float>{4.0f, 1.0f, 1.0f}));
}

TEST_F(PaintUtilsTest, TearDownCollectsTheMeshesAndRemovesTheAttributes) {
    grow({V3(0, 0, 0), V3(1, 0, 0)});
    const MObject shape = mesh({V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0)}, "paintMesh");
    MDGModifier modifier;
    // Three vertices share two strands, so vertices 1 and 2 both map to strand 1.
    ASSERT_TRUE(YmMavoPaintUtils::SetupPaintableAttrConnections(m_furNode, shape, {0, 1, 1}, &modifier,
                                                                {"Gain", "Tint"}));
    MSelectionList meshes;
    ASSERT_TRUE(YmMavoPaintUtils::DeletePaintableAttrConnections(m_furNode, modifier, &meshes));
    // Two attributes connect to the same mesh, which must still be listed once.
    EXPECT_EQ(meshes.length(), 1u);
    EXPECT_TRUE(meshes.hasItem(shape));
    // The attributes are gone from both nodes as soon as the call returns; the test never runs the
    // modifier itself.
    for (const char* name : {"Gain", "Tint"}) {
        EXPECT_FALSE(MFnDependencyNode(shape).hasAttribute(name)) << name;
        EXPECT_FALSE(MFnDependencyNode(m_furNode).hasAttribute(name)) << name;
    }
    // The attribute was removed above, so this checks that deleting a missing one counts as
    // success.
    EXPECT_TRUE(YmMavoPaintUtils::DeleteMayaAttribute(shape, *m_width, nullptr)) << "nothing to delete";
    MPlug plug;
    EXPECT_FALSE(YmMavoPaintUtils::GetOrCreateMayaAttribute(plug, shape, *m_hidden, true, nullptr)) << "not paintable";

    // Only the fur node's own type hands out a groom address.
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n impostor; addAttr -ln furPtr -at long impostor;", false));
    std::set<std::string> names;
    MStatus status;
    EXPECT_EQ(YmMavoPaintUtils::FurOfNode(mayasim::findNode("impostor"), &status), nullptr);
    EXPECT_FALSE(status);
    EXPECT_FALSE(YmMavoPaintUtils::GetPaintableAttributeNames(mayasim::findNode("impostor"), shape, nullptr, names));
    // The address of the node's own plug is followed only while it is known as a live groom.
    YmMavoPaintUtils::SetLiveGroomCheck(nullptr);
    EXPECT_EQ(YmMavoPaintUtils::FurOfNode(m_furNode, &status), nullptr);
    EXPECT_FALSE(status);
    // The same must hold when a check is installed and rejects the address.
    YmMavoPaintUtils::SetLiveGroomCheck([](const void*) { return false; });
    EXPECT_EQ(YmMavoPaintUtils::FurOfNode(m_furNode, &status), nullptr);
    EXPECT_FALSE(status);
    installStandInGroomCheck();
    // The node has not changed since the refusals above. Only the check has, so the decision must
    // be made anew on each call.
    EXPECT_EQ(YmMavoPaintUtils::FurOfNode(m_furNode, &status), &m_fur);
    EXPECT_TRUE(status);
}

TEST_F(PaintUtilsTest, DirtyPlugsMarkTheirAttributeOnly) {
    const MObject shape = mesh({V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0)}, "paintMesh");
    MPlug plug;
    ASSERT_TRUE(YmMavoPaintUtils::GetOrCreateMayaAttribute(plug, m_furNode, *m_width, false, nullptr));
    EXPECT_TRUE(YmMavoPaintUtils::SetDirtyStrandAttrFromPlug(plug, m_fur));
    EXPECT_TRUE(m_width->flags() & YMavoStrandAttributes::PaintDirty);
    // Saves the flags as they are, so that the next call is measured by what it changes and not by
    // a fixed value.
    const unsigned before = m_triple->flags();
    // The visibility plug belongs to no strand attribute, so the call returns false.
    EXPECT_FALSE(YmMavoPaintUtils::SetDirtyStrandAttrFromPlug(MFnDependencyNode(shape).findPlug("visibility", true), m_fur));
    EXPECT_EQ(m_triple->flags(), before);
}

TEST_F(PaintUtilsTest, TheUsdEntryAndThePaintCommandQuoteTheirNames) {
    EXPECT_EQ(YmMavoPaintUtils::USDExportJson({}), "{}");
    // Names come out in sorted order, so DensityScale is first although it was given second.
    EXPECT_EQ(YmMavoPaintUtils::USDExportJson({"WidthScale", "DensityScale"}),
              "{\"DensityScale\": { \"usdAttrType\": \"primvar\", \"interpolation\": \"vertex\", \"usdAttrName\": "
              "\"mavo:DensityScale\"},\"WidthScale\": { \"usdAttrType\": \"primvar\", \"interpolation\": \"vertex\", "
              "\"usdAttrName\": \"mavo:WidthScale\"}}");
    // Without escaping, the quote would end the string, the brace would close the entry, and a key
    // x would follow. The backslash at the end would swallow the closing quote.
    const std::string odd = "Odd\"}, \"x\": {\\";
    const std::string json = YmMavoPaintUtils::USDExportJson({odd, "A"});
    Json::Value root;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    ASSERT_TRUE(reader->parse(json.data(), json.data() + json.size(), &root, &errors)) << errors;
    // Exactly two entries show that the odd name stayed a single key and added none of its own.
    EXPECT_EQ(root.size(), 2u);
    EXPECT_EQ(root[odd]["usdAttrName"].asString(), "mavo:" + odd);

    const MObject shape = mesh({V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0)}, "paintMesh");
    ASSERT_TRUE(YmMavoPaintUtils::EnsurePaintableMeshAttributesAreUSDExportable(m_furNode, shape, {"WidthScale"}));
    // The attribute on the mesh shape must hold the same text that the function returns for these
    // names.
    EXPECT_EQ(std::string(MFnDependencyNode(shape).findPlug("USD_UserExportedAttributesJson", true).asString().asChar()),
              YmMavoPaintUtils::USDExportJson({"WidthScale"}));

    // A float attribute is painted as an array of doubles.
    EXPECT_EQ(YmMavoPaintUtils::MakePaintableCommand(*m_width),
              "makePaintable -attrType \"doubleArray\" -ui \"Gain\" \"mesh\" \"Gain\";");
    // Run unescaped, this name would close the quoted argument and start a MEL command of its own.
    // Its int type also covers the intArray case.
    auto* sneaky = m_fur.attributes().createAttribute<int>("a\"; createNode transform -n injected; \"", 1, 0);
    const std::string command = YmMavoPaintUtils::MakePaintableCommand(*sneaky);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the command.
    EXPECT_EQ(command.rfind("makePaintable -attrType \"intArray\" -ui \"a\\\"; createNode", 0), 0u);
    // Whether the command succeeds is not checked; what matters is that no node was created by the
    // text inside the name.
    mayasim::executeMel(command, false);
    EXPECT_TRUE(mayasim::findNode("injected").isNull());
}

}  // namespace

namespace {

TEST(PaintMapSearchTest, NearestIndicesDoNotDependOnTheThreadCount) {
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<Yvec3<float>> points(3000), queries(20000);
    for (auto& p : points) p = Yvec3<float>(u(rng), u(rng), 0.1f * u(rng));
    for (auto& q : queries) q = Yvec3<float>(u(rng), u(rng), u(rng));
    // The thread count is global to the process, so it is remembered here and put back before the
    // first assertion, which could leave the test early.
    const int threads = omp_get_max_threads();
    std::vector<unsigned> one, many;
    omp_set_num_threads(1);
    YmMavoPaintUtils::NearestIndices(points, queries, one);
    // Asks for at least two threads, so that the comparison still means something where the
    // default is one.
    omp_set_num_threads(std::max(2, threads));
    YmMavoPaintUtils::NearestIndices(points, queries, many);
    omp_set_num_threads(threads);
    ASSERT_EQ(one.size(), queries.size());
    // Compares the indices themselves, so even a tie between two points must be settled the same
    // way in both runs.
    EXPECT_EQ(one, many);
    // Filled beforehand so that a cleared or resized output would be noticed.
    std::vector<unsigned> none = {5};
    YmMavoPaintUtils::NearestIndices({}, queries, none);
    EXPECT_EQ(none, std::vector<unsigned>{5}) << "no points: the output is left alone";
}

}  // namespace
