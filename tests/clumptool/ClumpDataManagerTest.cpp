// The clump data manager over a small groom and clump curves in a batch session: membership from
// curves, the ClumpID attribute, root overlaps, the ellipse brush, making, editing and deleting clumps,
// jitter, colouring, and what a density change does to the records.
#include <gtest/gtest.h>

#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MPxNode.h>
#include <maya/MSelectionList.h>
#include <mayasim/Session.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <memory>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

#include "YMavoClumpApply.h"
#include "YMavoFur.h"
#include "YMavoFurOwner.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoVertex.h"
#include "YmMavoClumpDataManager.h"
#include "YmMavoClumpHelpers.h"
#include "mavotest/MessageCapture.h"

namespace {

// Checks the clump manager by running it on a small groom and NURBS curves and comparing what it
// leaves behind. The fixture registers two node types under the ids the helpers search for; a
// curve linked to the tool node's input array becomes a clump numbered by the logical index of
// that input. Tests of the manager add strands, create it, add curves and build clumps, in that
// order. Membership lives in the strand records, the clumps' member lists and the ClumpID
// attribute, and many tests change it and compare them. Later tests compare vertex positions byte
// for byte across thread counts or call the groom writer directly.
constexpr std::uint64_t kNone = YMavoClumpedStrand::kNone;

// Only the plugs of the clump network that the manager and the scene queries follow: the curve inputs,
// the fur output, the parameters input and the paint maps of the clump tool node; the active set and
// the set ids of the clump curve set node.
class ClumpNetworkToolNode : public MPxNode {
public:
    static void* creator() { return new ClumpNetworkToolNode; }
    // One function set builds both arrays: each create() points it at the new attribute, so
    // setArray() must follow its own create() and come before the next. As arrays, the inputs have
    // logical indices, which serve as clump ids for the curves and as set ids for the paint maps.
    static MStatus initialize() {
        MFnTypedAttribute t;
        MObject curves = t.create("inputClumpCurve", "icc", MFnData::kNurbsCurve);
        t.setArray(true);
        addAttribute(curves);
        MObject maps = t.create("clumpSetMap", "csm", MFnData::kDoubleArray);
        t.setArray(true);
        addAttribute(maps);
        MFnNumericAttribute n;
        addAttribute(n.create("clumpChanged", "cc", MFnNumericData::kBoolean, false));
        addAttribute(n.create("attrChanged", "ac", MFnNumericData::kInt, 0));
        return MS::kSuccess;
    }
};

class ClumpNetworkSetNode : public MPxNode {
public:
    static void* creator() { return new ClumpNetworkSetNode; }
    // The scene test feeds a curve's set id from an element of setIDs and compares it with
    // activeIds. The link from clumpAttributeChanged to the tool node's attrChanged is what lets
    // the active set be found when starting from the tool node.
    static MStatus initialize() {
        MFnNumericAttribute n;
        addAttribute(n.create("activeIds", "ai", MFnNumericData::kInt, 0));
        MObject ids = n.create("setIDs", "sid", MFnNumericData::kInt, 0);
        n.setArray(true);
        addAttribute(ids);
        addAttribute(n.create("clumpAttributeChanged", "cac", MFnNumericData::kInt, 0));
        return MS::kSuccess;
    }
};

// GoogleTest builds a new fixture for each test, so the colour generator, the jitter generator and
// the pending error start afresh every time. The manager works on the groom through a raw pointer,
// which sets the order of creation and release below.
class ClumpDataManagerTest : public ::testing::Test {
protected:
    // The node types must be registered before a node can be created from them. ASSERT is used
    // because nothing after a failed registration would mean anything. The groom gets five
    // vertices per strand and no owner, so throughout the tests vertex 0 is the root, vertex 2 the
    // middle and vertex 4 the tip.
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("clumpNetworkToolNode", YmMavoClumpHelpers::kClumpToolNodeId,
                                          ClumpNetworkToolNode::creator, ClumpNetworkToolNode::initialize));
        ASSERT_TRUE(mayasim::registerNode("clumpNetworkSetNode", YmMavoClumpHelpers::kClumpCurveSetId,
                                          ClumpNetworkSetNode::creator, ClumpNetworkSetNode::initialize));
        toolNode = mayasim::createNode("clumpNetworkToolNode");
        ASSERT_FALSE(toolNode.isNull());
        fur = std::make_unique<YMavoFur>(nullptr, 5);
    }
    // Undoes the setup backwards: the manager goes before the groom it points to, and the node
    // types go last.
    void TearDown() override {
        manager.reset();
        fur.reset();
        mayasim::deregisterNode(YmMavoClumpHelpers::kClumpCurveSetId);
        mayasim::deregisterNode(YmMavoClumpHelpers::kClumpToolNodeId);
    }

    // A straight strand of `length` along +y from each root.
    void addStrands(const std::vector<Yvec3<float>>& roots, float length = 1.0f) {
        // Strands are appended between the start and stop calls, and the stop call announces that
        // both the set and the positions changed. A second call adds to the groom: with two
        // strands present, the next two get indices 2 and 3, which the density rise test relies
        // on.
        fur->startUpdatingStrands();
        for (const Yvec3<float>& root : roots) {
            std::vector<YMavoVertex> vertices(fur->numVerticesPerStrand());
            for (std::size_t j = 0; j < vertices.size(); ++j) {
                // Runs from 0 at the root to 1 at the tip, so a strand needs at least two
                // vertices. With five, t is 0, 0.25, 0.5, 0.75 and 1, and the byte distance, cut
                // to a whole number, is 0, 63, 127, 191 and 255.
                const float t = float(j) / float(vertices.size() - 1);
                vertices[j].position = root + Yvec3<float>(0, length * t, 0);
                vertices[j].distanceFromRoot = static_cast<unsigned char>(255.0f * t);
                vertices[j].packedDirection = YMavoVertex::ZeroDirection;
                // A flat 10 in every channel marks a strand that has not been coloured yet; the
                // highlight test looks for it to show that a clumped strand was left alone.
                vertices[j].r = vertices[j].g = vertices[j].b = 10;
            }
            // All strands share one face index and the same surface coordinates, so they differ by
            // position and index alone.
            fur->addStrand(vertices, YSubdF1Index(0, 0), Yvec2<double>(0.5, 0.5), Yvec2<float>(0, 0), 0x3, 1.0f, 1.0f);
        }
        fur->stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
    }

    // A straight curve of `length` along +y from `start`, feeding inputClumpCurve[index] unless negative.
    MDagPath addCurve(const MPoint& start, double length, int index) {
        MPointArray cvs;
        cvs.append(start);
        cvs.append(start + MVector(0, length / 2, 0));
        cvs.append(start + MVector(0, length, 0));
        // A curve of degree 1 with three CVs needs 3 + 1 - 1 = 3 knots. Being straight between its
        // CVs, it has exactly the requested length; a length of 0 puts all three CVs on one point.
        MDoubleArray knots;
        knots.append(0);
        knots.append(1);
        knots.append(2);
        MFnNurbsCurve fn;
        MStatus s;
        fn.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &s);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and this
        // function has to return a path.
        EXPECT_TRUE(s);
        const MDagPath path = MDagPath::getAPathTo(fn.object());
        // worldSpace is an array with an element per instance, and these curves have a single
        // instance, hence element 0. A negative index leaves the curve without a tool node, which
        // the tests use for curves that must be skipped or refused.
        if (index >= 0) connect(MFnDependencyNode(path.node()).findPlug("worldSpace", true).elementByLogicalIndex(0),
                                toolPlug("inputClumpCurve").elementByLogicalIndex(unsigned(index)));
        curves.append(path);
        return path;
    }

    MPlug toolPlug(const char* name) const { return MFnDependencyNode(toolNode).findPlug(name, true); }
    // The link exists only after doIt(); connect() merely queues it. A fatal failure here leaves
    // this helper and not the test that called it, so the test runs on without the link.
    static void connect(const MPlug& from, const MPlug& to) {
        MDGModifier m;
        ASSERT_TRUE(m.connect(from, to));
        ASSERT_TRUE(m.doIt());
    }

    // Called once the groom is in place. A test that wants a groom with an owner replaces fur
    // before this call, since the manager keeps working on the groom it was given here.
    void makeManager() {
        manager = std::make_unique<YmMavoClumpDataManager>(fur.get());
        manager->colourMode = 0;  // colours only where a test asks for them
    }
    // 40 strands in two clumps of 20 (ids 1 and 2), on straight curves 3 apart.
    void buildTwoClumpsOfTwenty() {
        // Strands stand 0.05 apart in rows of eight, and the second twenty are shifted by 3 along
        // z. Strand 19 has its root at (0.15, 0, 0.1) and strand 20 at (0.2, 0, 3.1), so each lies
        // within 0.3 of its own curve and about 3 from the other. Strands 0 to 19 therefore join
        // clump 1 and 20 to 39 clump 2.
        std::vector<Yvec3<float>> roots;
        for (int i = 0; i < 40; ++i)
            roots.emplace_back(0.05f * float(i % 8), 0, 0.05f * float(i / 8) + (i >= 20 ? 3.0f : 0));
        addStrands(roots);
        makeManager();
        addCurve(MPoint(0.1, 0, 0.1), 1.0, 1);
        addCurve(MPoint(0.1, 0, 3.1), 1.0, 2);
        manager->buildClumpMembership(curves, nullptr);
    }
    // at() throws when the record is missing, so a lost record fails the test and is not mistaken
    // for an unclumped strand.
    std::uint64_t clumpOf(std::size_t strand) const { return manager->strandMap.at(strand)->clumpId; }
    // Keeps the order of the member list, so comparing the result with a vector checks the order
    // of the members as well as which they are.
    std::vector<std::uint64_t> memberIndices(std::uint64_t id) const {
        std::vector<std::uint64_t> out;
        for (auto* m : manager->clumpMap.at(id)->members) out.push_back(m->first);
        return out;
    }
    // Every record names the clump that lists it, and every listed record names its clump.
    void expectConsistentMembership() const {
        for (auto& c : manager->clumpMap)
            for (auto* m : c.second->members) EXPECT_EQ(m->second->clumpId, c.first) << "strand " << m->first;
        for (auto& r : manager->strandMap) {
            // An unclumped strand has no list to be found in. For the others the clump must be
            // shown to exist before its members are read, hence the ASSERT that follows.
            if (r.second->clumpId == kNone) continue;
            auto it = manager->clumpMap.find(r.second->clumpId);
            ASSERT_NE(it, manager->clumpMap.end()) << "strand " << r.first << " names a clump that is gone";
            const auto& members = it->second->members;
            // Members are addresses of entries in strandMap, so the search compares addresses and
            // not indices. An entry that was erased and made again under the same index would
            // count as unlisted until its clump points to the new one.
            EXPECT_NE(std::find(members.begin(), members.end(), &*manager->strandMap.find(r.first)), members.end())
                << "strand " << r.first << " is not listed by its clump";
        }
    }
    static std::array<unsigned char, 3> rgb(const YMavoStrand* s, std::size_t vertex) {
        const auto& c = s->colours()[vertex];
        return {c.r, c.g, c.b};
    }

    // Members are destroyed in reverse order, so the session, declared first, outlives the node
    // handle, the groom, the manager and the curve paths.
    mayasim::Session session;
    MObject toolNode;
    std::unique_ptr<YMavoFur> fur;
    std::unique_ptr<YmMavoClumpDataManager> manager;
    MDagPathArray curves;
};

// Pins down the order of the random draws. Each curve that is not skipped for its length takes
// three, and they fill the colour from blue to red: the first draw, 0.5488135, lands in colour[2]
// and the third, 0.71518934, in colour[0]. Changing the order or number of draws would change the
// colours of existing scenes' clumps when they are built again.
TEST_F(ClumpDataManagerTest, FirstClumpColourComesFromTheMersenneTwisterSeededWithZero) {
    addStrands({{0, 0, 0}});
    makeManager();
    mavotest::MessageCapture capture;
    addCurve(MPoint(5, 0, 0), 0.0, 4);  // zero length: skipped with a warning, no draws
    addCurve(MPoint(0, 0, 0), 1.0, 3);
    manager->buildClumpsForInputCurves(curves, nullptr);
    EXPECT_NE(capture.warnings().find(" has length: 0 and will be skipped "), std::string::npos);
    ASSERT_EQ(manager->clumpMap.size(), 1u);
    const float* c = manager->clumpMap.at(3)->colour;
    EXPECT_FLOAT_EQ(c[0], 0.71518934f);
    EXPECT_FLOAT_EQ(c[1], 0.5928446f);
    EXPECT_FLOAT_EQ(c[2], 0.5488135f);
    // Exact equality holds because the stored length was measured with the same tolerance on the
    // same curve.
    EXPECT_EQ(manager->clumpMap.at(3)->originalCurveLength, MFnNurbsCurve(curves[1]).length(0.001));

    // A curve that feeds nothing makes no clump but uses its three draws.
    std::mt19937 reference(0);
    // The generator runs on from build to build. Draws 1 to 3 went to clump 3 and draws 4 to 6 go
    // to the curve that feeds nothing, so the seventh is the blue of clump 5. The factor is 2 to
    // the power of -32, which brings a 32-bit draw into the range from 0 to 1.
    for (int i = 0; i < 6; ++i) reference();
    const float blue = float(reference()) * 2.3283064e-10f;
    curves.clear();
    addCurve(MPoint(2, 0, 0), 1.0, -1);
    addCurve(MPoint(0, 0, 0), 1.0, 5);
    manager->buildClumpsForInputCurves(curves, nullptr);
    // Clump 3 is gone: a build starts from an empty set of clumps and does not add to the earlier
    // ones.
    ASSERT_EQ(manager->clumpMap.size(), 1u);
    EXPECT_FLOAT_EQ(manager->clumpMap.at(5)->colour[2], blue);
}

TEST_F(ClumpDataManagerTest, MembershipGoesToTheNearestRootWithinTheRadiusAndFillsClumpID) {
    addStrands({{0, 0, 0}, {0.4f, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    makeManager();
    addCurve(MPoint(0, 0, 0), 1.0, 7);
    addCurve(MPoint(3, 0, 0), 1.0, 2);
    // A radius of zero still accepts a strand standing exactly on a root, so strands 0 and 3 are
    // taken while strand 1, 0.4 away, is not. This differs from a null radius, which sets no
    // limit.
    const float zero = 0;
    manager->buildClumpMembership(curves, &zero);
    EXPECT_EQ(memberIndices(7), (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(memberIndices(2), (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(clumpOf(1), kNone);

    manager->clumpMap.clear();
    // Without a limit every strand finds a clump: strand 1 is 0.4 from clump 7, and strand 2 is 1
    // from clump 2 against 2 from clump 7. The ids are input indices, so the curve made first is 7
    // and not 0.
    manager->buildClumpMembership(curves, nullptr);
    EXPECT_EQ(memberIndices(7), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(memberIndices(2), (std::vector<std::uint64_t>{2, 3}));
    const int* ids = manager->getClumpIdAttrValues();
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(std::vector<int>(ids, ids + 4), (std::vector<int>{7, 7, 2, 2}));
    const auto* attr = fur->attributes().findAttributeAs<int>("ClumpID");
    ASSERT_NE(attr, nullptr);
    EXPECT_EQ(attr->flags(), 0x21u);
    expectConsistentMembership();
}

TEST_F(ClumpDataManagerTest, AFloatClumpIDIsReplacedByIntegersFromTheMembership) {
    addStrands({{0, 0, 0}, {3, 0, 0}});
    makeManager();
    addCurve(MPoint(3, 0, 0), 1.0, 5);
    manager->buildClumpMembership(curves, nullptr);
    // Puts a float attribute under the name that should hold integers, sized for both strands.
    // Asking for the ids has to drop it and fill an integer one from the records. Both read 5
    // because membership was built without a radius, so the strand 3 units away belongs to the
    // clump too.
    fur->attributes().deleteAttribute("ClumpID");
    auto* stale = fur->attributes().createAttribute<float>("ClumpID", 1, 0.5f);
    ASSERT_NE(stale, nullptr);
    stale->updateNumStrands(2);
    const int* ids = manager->getClumpIdAttrValues();
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(std::vector<int>(ids, ids + 2), (std::vector<int>{5, 5}));
    EXPECT_EQ(fur->attributes().findAttributeAs<float>("ClumpID"), nullptr);
}

// Two roots 0.0005 apart count as overlapping and two 0.002 apart do not. Only the roots matter,
// since the curves here differ in length. The error names the second curve of the pair and stays
// pending until a rebuild succeeds.
TEST_F(ClumpDataManagerTest, OverlappingRootsFailTheRebuildAndKeepTheirPlacesOccupied) {
    addStrands({{0, 0, 0}});
    makeManager();
    mavotest::MessageCapture capture;
    addCurve(MPoint(1, 0, 0), 1.0, 1);
    addCurve(MPoint(1.0005, 0, 0), 2.0, 4);
    manager->buildClumpsForInputCurves(curves, nullptr);
    EXPECT_FALSE(manager->rebuildClumpKdTree());
    const std::string name = curves[1].partialPathName().asChar();
    EXPECT_NE(capture.errors().find("ymMavo clump exception -> curve:  " + name + "  overlapped with other clump curves! "),
              std::string::npos)
        << capture.errors();
    EXPECT_TRUE(yClumpErrorPending(*manager->currentError));
    // A failed rebuild still leaves the roots in place for this query. It is far stricter about
    // distance than the overlap test: (1, 0, 0) is taken, yet a point only 0.0002 further along x
    // is free.
    EXPECT_FALSE(manager->isPositionValidForClumping({1, 0, 0}));
    EXPECT_TRUE(manager->isPositionValidForClumping({1.0002f, 0, 0}));
    EXPECT_TRUE(manager->isPositionValidForClumping({5, 0, 0}));

    // Moved 0.002 apart the roots pass, and the error is cleared.
    MFnNurbsCurve second(curves[1]);
    MPointArray cvs;
    second.getCVs(cvs);
    for (unsigned i = 0; i < cvs.length(); ++i) cvs[i].x = 1.002;
    second.setCVs(cvs);
    second.updateCurve();
    EXPECT_TRUE(manager->rebuildClumpKdTree());
    EXPECT_FALSE(yClumpErrorPending(*manager->currentError));
    EXPECT_FALSE(manager->isPositionValidForClumping({1, 0, 0}));
    EXPECT_TRUE(manager->isPositionValidForClumping({1.0002f, 0, 0}));
}

// The radii are 2 along x and 1 along z about a +y normal. Strand 1 at x = 1.9 is inside and
// strand 4 at 2.1 outside; strand 5 at z = 0.9 is inside and strand 2 at 1.1 outside. Strand 3
// sits 1.5 above the centre and still counts, because height along the normal is left out. A
// quarter turn swaps the two limits, so strand 2 comes in and strand 1 drops out.
TEST_F(ClumpDataManagerTest, EllipseSelectsAroundTheNearestEnabledRootIgnoringHeight) {
    addStrands({{0, 0, 0}, {1.9f, 0, 0}, {0, 0, 1.1f}, {0, 1.5f, 0}, {2.1f, 0, 0}, {0, 0, 0.9f}});
    makeManager();
    struct Case {
        const char* what;
        MPoint centre;
        double angle;
        std::vector<std::size_t> want;
    } cases[] = {
        {"on the root at the origin", MPoint(0, 0, 0), 0, {0, 5, 3, 1}},
        {"0.3 away snaps to that root", MPoint(0.3, 0, 0.1), 0, {0, 5, 3, 1}},
        {"turned a quarter: the major axis along z", MPoint(0, 0, 0), M_PI / 2, {0, 5, 2, 3}},
        {"no root within the larger radius", MPoint(10, 0, 0), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<YMavoStrand*> found;
        manager->findStrandsInEllipse(c.centre, MVector(0, 1, 0), 2.0, 1.0, c.angle, found);
        std::vector<std::size_t> got;
        for (auto* s : found) got.push_back(s->index());
        std::vector<std::size_t> want = c.want;
        // Both lists are sorted because this test is about which strands are found, not in what
        // order.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    std::vector<YMavoStrand*> none;
    // An ellipse with a zero radius has no area and selects nothing, not even the strand at its
    // centre.
    manager->findStrandsInEllipse(MPoint(0, 0, 0), MVector(0, 1, 0), 2.0, 0.0, 0, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(ClumpDataManagerTest, AddBrushFillsTheNearestClumpOrOnlyTheSelectedOne) {
    addStrands({{0, 0, 0}, {0.2f, 0, 0}, {5, 0, 0}, {0.1f, 0, 0.1f}});
    makeManager();
    const MDagPath near = addCurve(MPoint(0.5, 0, 0), 1.0, 1);
    const MDagPath far = addCurve(MPoint(5, 0, 0), 1.0, 2);
    // This call makes the clumps but gives them no members, so all four strands are free for the
    // brush.
    manager->buildClumpsForInputCurves(curves, nullptr);
    MDagPathArray edited;
    // The ellipse holds strands 0, 1 and 3, at distances 0, 0.2 and about 0.14. By distance the
    // order would be 0, 3, 1, but the members are expected as 0, 1, 3. The edited list receives
    // the curve of the clump that gained strands and not the one left alone.
    manager->addStrands(MPoint(0, 0, 0), MVector(0, 1, 0), 0.5, 0.5, 0.0, edited, YmMavoClumpGlobals::AddToAll);
    // Gathered nearest first, held in the order of the strands, as a clump read from a scene holds them.
    EXPECT_EQ(memberIndices(1), (std::vector<std::uint64_t>{0, 1, 3}));
    ASSERT_EQ(edited.length(), 1u);
    EXPECT_TRUE(edited[0] == near);

    // All clumped already: nothing changes.
    manager->addStrands(MPoint(0, 0, 0), MVector(0, 1, 0), 0.5, 0.5, 0.0, edited, YmMavoClumpGlobals::AddToSelected);
    EXPECT_EQ(memberIndices(1).size(), 3u);

    // With the far curve selected, unclumped strands join it however far it lies.
    for (std::size_t s : {0, 1, 3}) manager->moveStrandToUnClumpedSet(&*manager->strandMap.find(s), false);
    MSelectionList selection;
    selection.add(far);
    // The brush reads the active selection of the session in this mode, so the curve must be
    // selected before the call. The far root is 5 away, ten times the brush radius.
    MGlobal::setActiveSelectionList(selection);
    edited.clear();
    manager->addStrands(MPoint(0, 0, 0), MVector(0, 1, 0), 0.5, 0.5, 0.0, edited, YmMavoClumpGlobals::AddToSelected);
    EXPECT_EQ(memberIndices(2), (std::vector<std::uint64_t>{0, 1, 3}));
    EXPECT_TRUE(memberIndices(1).empty());
    expectConsistentMembership();
}

TEST_F(ClumpDataManagerTest, RemoveBrushKeepsShapesAndClumpIDButTakesTheDisplayGradient) {
    addStrands({{0, 0, 0}, {3, 0, 0}});
    makeManager();
    addCurve(MPoint(0, 0, 0), 1.0, 1);
    manager->buildClumpMembership(curves, nullptr);
    YMavoStrand* s = fur->strand(0);
    s->vertices()[4] = Yvec3<float>(0.5f, 0.8f, 0);  // as if clumping had moved it
    // Removal changes the record and the colours but neither the vertices nor the attribute, so
    // ClumpID still reads 1 for a strand that no longer has a clump. Deleting a clump behaves
    // differently and writes -1.
    manager->removeStrands(MPoint(0, 0, 0), MVector(0, 1, 0), 0.5, 0.5, 0.0, false);
    EXPECT_EQ(clumpOf(0), kNone);
    EXPECT_EQ(s->vertices()[4], Yvec3<float>(0.5f, 0.8f, 0));
    EXPECT_EQ(manager->getClumpIdAttrValues()[0], 1);
    // Display root (0.8, 0.5, 0.2) to black.
    EXPECT_EQ(rgb(s, 0), (std::array<unsigned char, 3>{204, 128, 51}));
    EXPECT_EQ(rgb(s, 4), (std::array<unsigned char, 3>{0, 0, 0}));
    EXPECT_EQ(rgb(s, 2), (std::array<unsigned char, 3>{102, 64, 26}));
}

TEST_F(ClumpDataManagerTest, AddClumpScalesItsCurveToTheLongestMember) {
    addStrands({{0, 0, 0}, {3, 0, 0}}, 1.5f);
    makeManager();
    manager->colourMode = 1;
    const MDagPath curve = addCurve(MPoint(0, 0, 0), 1.0, 6);
    MDagPathArray edited;
    // No build is needed beforehand, because addClump() makes the clump itself from the input the
    // curve feeds. Only strand 0 is inside the ellipse of radius 0.5; it is 1.5 long, so the curve
    // grows from 1 to 1.5.
    ASSERT_TRUE(manager->addClump(curve, MVector(0, 1, 0), 0.5, 0.5, 0.0, edited));
    EXPECT_NEAR(MFnNurbsCurve(curve).length(0.001), 1.5, 1e-4);
    EXPECT_EQ(memberIndices(6), (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(manager->getClumpIdAttrValues()[0], 6);
    // Clump colour fading to black (the curve has no set, so joining did not colour it; colorStrands did).
    const float* c = manager->clumpMap.at(6)->colour;
    EXPECT_EQ(rgb(fur->strand(0), 0)[0], yClumpColourByte(c[0]));
    EXPECT_EQ(rgb(fur->strand(0), 4)[0], 0);

    // Without a strand in the ellipse the curve keeps its length and the clump has no members.
    const MDagPath lone = addCurve(MPoint(10, 0, 0), 1.0, 8);
    // An empty clump is still a success, so the return value says whether the clump was made and
    // not whether it has members.
    ASSERT_TRUE(manager->addClump(lone, MVector(0, 1, 0), 0.5, 0.5, 0.0, edited));
    EXPECT_NEAR(MFnNurbsCurve(lone).length(0.001), 1.0, 1e-9);
    EXPECT_TRUE(memberIndices(8).empty());

    // A curve that feeds nothing is refused.
    const MDagPath loose = addCurve(MPoint(20, 0, 0), 1.0, -1);
    EXPECT_FALSE(manager->addClump(loose, MVector(0, 1, 0), 0.5, 0.5, 0.0, edited));
    // The refused curve leaves no entry behind; the two clumps are 6 and 8.
    EXPECT_EQ(manager->clumpMap.size(), 2u);
}

TEST_F(ClumpDataManagerTest, DeletedClumpsHandTheirStrandsOnOrReleaseThemToTheirOriginalShapes) {
    addStrands({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}});
    makeManager();
    addCurve(MPoint(0, 0, 0), 1.0, 1);
    addCurve(MPoint(1, 0, 0), 1.0, 2);
    const MDagPath other = addCurve(MPoint(3, 0, 0), 1.0, 3);
    manager->buildClumpMembership(curves, nullptr);
    fur->strand(0)->vertices()[4] = Yvec3<float>(0.3f, 0.9f, 0);
    MDagPathArray gone, edited;
    gone.append(curves[0]);
    gone.append(curves[1]);
    // With an effect radius of 0 the remaining root at x = 3, which is 3 and 2 away, is out of
    // reach, so both strands are released. Release puts back the shape stored in the record, which
    // undoes the vertex moved above, and sets ClumpID to -1. Strand 2 keeps clump 3.
    ASSERT_TRUE(manager->deleteClump(gone, edited, 0.0, true));
    EXPECT_EQ(manager->clumpMap.size(), 1u);
    EXPECT_EQ(clumpOf(0), kNone);
    EXPECT_EQ(clumpOf(1), kNone);
    EXPECT_EQ(fur->strand(0)->vertices()[4], Yvec3<float>(0, 1, 0));
    const int* ids = manager->getClumpIdAttrValues();
    EXPECT_EQ(std::vector<int>(ids, ids + 3), (std::vector<int>{-1, -1, 3}));
    expectConsistentMembership();

    // A coinciding root takes a released strand at effect radius 0.
    const MDagPath atZero = addCurve(MPoint(0, 0, 0), 1.0, 9);
    MDagPathArray one;
    one.append(atZero);
    // The new curve needs a clump before the brush can put a strand into it, and updating the set
    // is what creates clump 9.
    manager->updateClumpSet(one);
    manager->addStrands(MPoint(0, 0, 0), MVector(0, 1, 0), 0.1, 0.1, 0.0, edited, 0);
    EXPECT_EQ(clumpOf(0), 9u);
    MDagPathArray target;
    target.append(other);
    ASSERT_TRUE(manager->deleteClump(target, edited, 0.0, false));
    EXPECT_EQ(clumpOf(2), kNone);

    // Nothing to delete is a failure.
    EXPECT_FALSE(manager->deleteClump(target, edited, 0.0, false));
}

TEST_F(ClumpDataManagerTest, DeletingWhileTheGroomAndRecordsDisagreeLeavesNoRecordNamingAGoneClump) {
    addStrands({{0, 0, 0}, {0.1f, 0, 0}, {3, 0, 0}});
    makeManager();
    addCurve(MPoint(0, 0, 0), 1.0, 1);
    manager->buildClumpMembership(curves, nullptr);
    // The records lag behind the groom: strand 2's record is gone (taken out of its clump first).
    auto& members = manager->clumpMap.at(1)->members;
    // The order matters: the member list holds the address of the record, so erasing the record
    // first would leave the list pointing at freed memory. Afterwards the groom has three strands
    // and the map two records.
    members.erase(std::remove(members.begin(), members.end(), &*manager->strandMap.find(2)), members.end());
    manager->strandMap.erase(2);
    MDagPathArray edited;
    // The result is not checked here. What counts is that the last clump is gone and that strands
    // 0 and 1, with no other clump to go to, no longer name it.
    manager->deleteClump(curves, edited, 1.0, false);
    EXPECT_TRUE(manager->clumpMap.empty());
    expectConsistentMembership();
    EXPECT_EQ(clumpOf(0), kNone);
    EXPECT_EQ(manager->getClumpIdAttrValues()[0], -1);
}

TEST_F(ClumpDataManagerTest, EditedClumpReleasesItsStrandsToTheNearestClumpWithinTheEffectRadius) {
    addStrands({{0, 0, 0}, {0.3f, 0, 0}, {0.9f, 0, 0}, {3, 0, 0}});
    makeManager();
    const MDagPath edited0 = addCurve(MPoint(0, 0, 0), 1.0, 1);
    addCurve(MPoint(1, 0, 0), 1.0, 2);
    manager->buildClumpMembership(curves, nullptr);
    // Strand 1 is 0.3 from clump 1 and 0.7 from clump 2, so it starts in the first.
    EXPECT_EQ(memberIndices(1), (std::vector<std::uint64_t>{0, 1}));
    MDagPathArray edited;
    // An ellipse that holds only strand 0: strand 1 leaves; clump 2's root lies 0.7 away.
    ASSERT_TRUE(manager->editClump(edited0, MVector(0, 1, 0), 0.1, 0.1, 0.0, edited, 0.75, false));
    EXPECT_EQ(memberIndices(1), (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(clumpOf(1), 2u);
    ASSERT_TRUE(manager->editClump(edited0, MVector(0, 1, 0), 0.1, 0.1, 0.0, edited, 0.01, false));
    // The root of clump 2 is at x = 1 and its closest strand at 0.9, outside an ellipse of radius
    // 0.01, so all members leave. No other root lies within 0.01 of strand 1, so this time it ends
    // up in no clump and its ClumpID becomes -1.
    ASSERT_TRUE(manager->editClump(curves[1], MVector(0, 1, 0), 0.01, 0.01, 0.0, edited, 0.01, true));
    EXPECT_EQ(clumpOf(1), kNone);
    EXPECT_EQ(manager->getClumpIdAttrValues()[1], -1);
    expectConsistentMembership();
    // A curve that names no clump: failure.
    const MDagPath loose = addCurve(MPoint(20, 0, 0), 1.0, -1);
    EXPECT_FALSE(manager->editClump(loose, MVector(0, 1, 0), 1, 1, 0, edited, 1, false));
}

TEST_F(ClumpDataManagerTest, StrandsLeavingAnEditedClumpOverOverlappingRootsAreMarkedUnclumped) {
    addStrands({{0, 0, 0}, {0.3f, 0, 0}, {5, 0, 0}});
    makeManager();
    const MDagPath first = addCurve(MPoint(0, 0, 0), 1.0, 1);
    const MDagPath second = addCurve(MPoint(5, 0, 0), 1.0, 2);
    manager->buildClumpMembership(curves, nullptr);
    // The second curve is moved onto the first's root: the next rebuild finds the overlap.
    MFnNurbsCurve fn(second);
    MPointArray cvs;
    fn.getCVs(cvs);
    for (unsigned i = 0; i < cvs.length(); ++i) cvs[i].x = 0;
    fn.setCVs(cvs);
    fn.updateCurve();
    mavotest::MessageCapture capture;
    MDagPathArray edited;
    // Strand 1 leaves the ellipse and the effect radius of 10 would reach a root easily, but the
    // root tree cannot be built over the overlap. The call reports failure, yet the strand must
    // not stay half released: record, member list and attribute all have to say that it has no
    // clump.
    EXPECT_FALSE(manager->editClump(first, MVector(0, 1, 0), 0.1, 0.1, 0.0, edited, 10.0, false));
    EXPECT_NE(capture.errors().find("overlapped with other clump curves!"), std::string::npos);
    EXPECT_EQ(clumpOf(1), kNone);
    EXPECT_EQ(manager->getClumpIdAttrValues()[1], -1);
    expectConsistentMembership();
}

TEST_F(ClumpDataManagerTest, JitterScalesOriginalShapesInItsWindowAndDrawsNothingForNoClump) {
    addStrands({{0, 0, 0}, {0.1f, 0, 0}, {0.2f, 0, 0}});
    makeManager();
    addCurve(MPoint(0, 0, 0), 1.0, 1);
    manager->buildClumpMembership(curves, nullptr);
    // A copy of the generator saves its state. If later the next draw of the copy equals the next
    // draw of the manager's generator, the calls between consumed nothing. An empty list and the
    // unknown id 42 must both pass without a draw, otherwise they would shift the results of later
    // jitters.
    const YRandomizer before = manager->jitterRandomizer;
    manager->jitterClumpStrands({}, 0.5, 0.5, 1);
    manager->jitterClumpStrands({42}, 0.5, 0.5, 1);
    // Drawing advances a generator, so the comparison uses further copies and leaves the saved and
    // the manager's state as they were.
    YRandomizer copy = before;
    YRandomizer after = manager->jitterRandomizer;
    EXPECT_EQ(copy.value(YRandomizer::Uniform), after.value(YRandomizer::Uniform));

    // Both scale limits are 0.5 and the window covers the whole clump, so each record is halved
    // exactly: length 1 becomes 0.5 and the tip drops to y = 0.5. Scaling is about the root, which
    // stays put.
    manager->jitterClumpStrands({1}, 0.5, 0.5, 1);
    for (std::size_t s = 0; s < 3; ++s) {
        const auto& r = *manager->strandMap.at(s);
        EXPECT_NEAR(r.originalLength, 0.5f, 1e-6f);
        EXPECT_NEAR(r.originalShape[4].y, 0.5f, 1e-6f);
        EXPECT_EQ(r.originalShape[0], fur->strand(s)->vertices()[0]);
        EXPECT_EQ(fur->strand(s)->vertices()[4].y, 1.0f);  // the strand itself waits for clumping
    }
}

TEST_F(ClumpDataManagerTest, JitterWindowStartsAtOneMinusTheFirstDrawWhenItWouldPassTheEnd) {
    std::vector<Yvec3<float>> roots;
    for (int i = 0; i < 10; ++i) roots.emplace_back(0.01f * float(i), 0, 0);
    addStrands(roots);
    makeManager();
    addCurve(MPoint(0, 0, 0), 1.0, 1);
    manager->buildClumpMembership(curves, nullptr);
    // Find the draws the jitter will make, to know the window.
    YRandomizer draws = manager->jitterRandomizer;
    const float r0 = draws.value(YRandomizer::Uniform);
    // The window is half the clump and must fit between 0 and 1. A first draw of 0.125 fits, so
    // the window runs from 1.25 to 6.25 and holds members 2 to 6. A draw of 0.75 would end at
    // 1.25, so the start becomes 0.25 and members 3 to 7 are taken.
    float start = double(r0) + 0.5 > 1 ? 1.0f - r0 : r0;
    manager->jitterClumpStrands({1}, 0.5, 0.5, 0.5);
    for (std::size_t s = 0; s < 10; ++s) {
        // The mix of float and double decides the rounding at the window's edges, so rewriting it
        // in one type could move a border strand in or out.
        const bool inWindow = 10.0f * start <= float(s) && float(s) < float(double(start) + 0.5) * 10.0f;
        // A scaled strand has length 0.5 and an untouched one 1, so 0.75 separates them without
        // depending on rounding.
        EXPECT_EQ(manager->strandMap.at(s)->originalLength < 0.75f, inWindow) << s << " start " << start;
    }
}

TEST_F(ClumpDataManagerTest, HighlightAndMaskConcernUnclumpedStrands) {
    addStrands({{0, 0, 0}, {3, 0, 0}});
    makeManager();
    addCurve(MPoint(0, 0, 0), 1.0, 1);
    const float r = 0.5f;
    manager->buildClumpMembership(curves, &r);
    // The radius of 0.5 left strand 1, at x = 3, unclumped. Switching the highlight on paints all
    // of its vertices one flat colour; switching it off gives back the gradient of unclumped
    // strands, not the colour the strand had before.
    manager->highLightUnBoundStrands(true);
    for (std::size_t v = 0; v < 5; ++v) EXPECT_EQ(rgb(fur->strand(1), v), (std::array<unsigned char, 3>{230, 230, 0}));
    EXPECT_EQ(rgb(fur->strand(0), 0), (std::array<unsigned char, 3>{10, 10, 10}));
    manager->highLightUnBoundStrands(false);
    EXPECT_EQ(rgb(fur->strand(1), 0), (std::array<unsigned char, 3>{204, 128, 51}));
    // Unclumped strands are in the result even for an empty list; naming a clump adds its members
    // to them.
    EXPECT_EQ(manager->getMaskStrands({}), (std::set<std::uint64_t>{1}));
    EXPECT_EQ(manager->getMaskStrands({1}), (std::set<std::uint64_t>{0, 1}));
    // With the colour mode at 0 even a clumped strand gets the display gradient, so strand 0 now
    // looks like an unclumped one.
    manager->coloringClumps({});
    EXPECT_EQ(rgb(fur->strand(0), 0), (std::array<unsigned char, 3>{204, 128, 51}));
}

TEST_F(ClumpDataManagerTest, DensityDropErasesRecordsPastTheCountAndRebuildsThoseWhoseStrandChanged) {
    std::vector<Yvec3<float>> roots;
    for (int i = 0; i < 100; ++i) roots.emplace_back(float(i % 10), 0, float(i / 10));
    addStrands(roots);
    makeManager();
    addCurve(MPoint(0, 0, 0), 1.0, 1);
    addCurve(MPoint(9, 0, 9), 1.0, 2);
    manager->buildClumpMembership(curves, nullptr);
    // Leaves strands 0 to 59 of the ten by ten grid. Strand 59 stands at (9, 0, 5), 4 from the
    // root of clump 2 and about 10.3 from that of clump 1, so it belongs to clump 2. Strand 5
    // stood at (5, 0, 0) and belonged to clump 1.
    fur->deleteStrands(60, false);
    // Strand 5 now stands elsewhere (another strand took its index), next to strand 59's place.
    for (std::size_t v = 0; v < 5; ++v) fur->strand(5)->vertices()[v] = Yvec3<float>(9, 0.25f * float(v), 5.1f);
    // An index alone does not identify a strand after a density change, so records are compared
    // with the shapes in the groom. Strand 5 no longer matches its record; it gets a new one and
    // the clump of its nearest neighbour, strand 59, only 0.1 away. Its clump therefore changes
    // from 1 to 2, in the attribute as well.
    manager->updateStrandsMap(true);
    EXPECT_EQ(manager->strandMap.size(), 60u);
    EXPECT_EQ(manager->strandMap.rbegin()->first, 59u);
    expectConsistentMembership();
    EXPECT_EQ(manager->strandMap.at(5)->originalShape[0], Yvec3<float>(9, 0, 5.1f));
    EXPECT_EQ(clumpOf(5), clumpOf(59));
    EXPECT_EQ(manager->getClumpIdAttrValues()[5], int(clumpOf(59)));
    // Counting the lists catches members left over from erased records and strands listed twice,
    // which the consistency check alone could let through.
    std::size_t listed = 0;
    for (auto& c : manager->clumpMap) listed += c.second->members.size();
    EXPECT_EQ(listed, 60u);
}

TEST_F(ClumpDataManagerTest, DensityRiseGivesNewStrandsTheClumpOfTheNearestOldStrand) {
    addStrands({{0, 0, 0}, {3, 0, 0}});
    makeManager();
    addCurve(MPoint(0, 0, 0), 1.0, 1);
    const float r = 0.5f;
    manager->buildClumpMembership(curves, &r);
    addStrands({{0.2f, 0, 0}, {2.9f, 0, 0}});
    // New strands look to the nearest old strand and not to the nearest root. Strand 2 is 0.2 from
    // strand 0 and joins clump 1; strand 3 is 0.1 from strand 1, which has no clump, so it has
    // none either.
    manager->updateStrandsMap(false);
    EXPECT_EQ(clumpOf(2), 1u);
    EXPECT_EQ(clumpOf(3), kNone);
    expectConsistentMembership();
}

TEST_F(ClumpDataManagerTest, StoredListsSetMembershipAndLeftoversTakeTheirOriginalShapes) {
    addStrands({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    makeManager();
    addCurve(MPoint(0, 0, 0), 1.0, 1);
    manager->buildClumpMembership(curves, nullptr);
    fur->strand(2)->vertices()[4] = Yvec3<float>(1, 1, 1);
    MIntArray first, extra;
    first.append(0);
    first.append(1);
    first.append(99);
    extra.append(2);
    // There is one clump but two lists. The first list belongs to clump 1, and its index 99 is
    // past the groom and is skipped. The second has no clump to go with, so strand 2, a member
    // until now, is released: it gets its stored shape and the gradient of unclumped strands.
    manager->setClumpMemberShip({first, extra});
    EXPECT_EQ(memberIndices(1), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(clumpOf(2), kNone);
    EXPECT_EQ(fur->strand(2)->vertices()[4], Yvec3<float>(2, 1, 0));
    EXPECT_EQ(rgb(fur->strand(2), 0), (std::array<unsigned char, 3>{204, 128, 51}));
}

TEST_F(ClumpDataManagerTest, NewCurvesOfASetTakeMembersOnlyWhenNearerAndOverlapsAreRaised) {
    addStrands({{0, 0, 0}, {0.9f, 0, 0}, {2, 0, 0}});
    makeManager();
    addCurve(MPoint(0, 0, 0), 1.0, 1);
    manager->buildClumpMembership(curves, nullptr);
    MDagPathArray set;
    set.append(curves[0]);
    set.append(addCurve(MPoint(1, 0, 0), 1.0, 2));
    // Clump 2's root at x = 1 is 0.1 from strand 1 and 1 from strand 2, against 0.9 and 2 for the
    // root at the origin, so both change clump. Strand 0 lies on its own root and stays.
    ASSERT_TRUE(manager->updateClumpSet(set));
    EXPECT_EQ(memberIndices(1), (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(memberIndices(2), (std::vector<std::uint64_t>{1, 2}));

    set.append(addCurve(MPoint(3, 0, 0), 1.0, 3));
    set.append(addCurve(MPoint(3.0005, 0, 0), 1.0, 4));
    // The new clumps are entered before the overlap is found, so after the exception both 3 and 4
    // are in the map. A caller that catches it has to expect them there.
    EXPECT_THROW(manager->updateClumpSet(set), YMavoClumpHasOverlaping);
    EXPECT_EQ(manager->clumpMap.count(3), 1u);
    EXPECT_EQ(manager->clumpMap.count(4), 1u);
}

TEST_F(ClumpDataManagerTest, PaintedMapValuesReachTheMembersOfListedClumps) {
    addStrands({{0, 0, 0}, {1, 0, 0}});
    makeManager();
    addCurve(MPoint(0, 0, 0), 1.0, 1);
    addCurve(MPoint(1, 0, 0), 1.0, 2);
    manager->buildClumpMembership(curves, nullptr);
    MPointArray vertices;
    vertices.append(MPoint(0, 0, 0));
    vertices.append(MPoint(1.1, 0, 0));
    // The vertex tree must exist before values are handed out, because each strand takes the value
    // of the mesh vertex nearest its root. Strand 1 at x = 1 is nearest the vertex at 1.1 and gets
    // 0.75.
    manager->setUpMeshVertexKdtree(vertices);
    MDoubleArray values;
    values.append(0.25);
    values.append(0.75);
    MDagPathArray listed;
    listed.append(curves[1]);
    manager->updateClumpMapValue(listed, values);
    // Clump 1 is not in the list, so its member keeps the value of 1 it started with, although the
    // map has 0.25 at its root.
    EXPECT_EQ(manager->strandMap.at(0)->mapValue, 1.0f);
    EXPECT_EQ(manager->strandMap.at(1)->mapValue, 0.75f);
}

TEST_F(ClumpDataManagerTest, CurvesAreScaledAboutTheirFirstVertexAndAZeroLengthCurveIsRefused) {
    const MDagPath curve = addCurve(MPoint(1, 0, 0), 2.0, -1);
    // The target is a length, not a factor: from 2 to 1 the factor is 0.5, so the CVs at y = 1 and
    // 2 move to 0.5 and 1. A curve of length 0 has no factor that could reach the target, hence
    // the failure below.
    ASSERT_TRUE(YmMavoClumpHelpers::scaleNurbsCurve(curve, 1.0));
    MPointArray cvs;
    MFnNurbsCurve(curve).getCVs(cvs);
    EXPECT_TRUE(cvs[0].isEquivalent(MPoint(1, 0, 0)));
    EXPECT_TRUE(cvs[1].isEquivalent(MPoint(1, 0.5, 0)));
    EXPECT_TRUE(cvs[2].isEquivalent(MPoint(1, 1, 0)));
    const MDagPath flat = addCurve(MPoint(0, 0, 0), 0.0, -1);
    EXPECT_FALSE(YmMavoClumpHelpers::scaleNurbsCurve(flat, 1.0));
}

TEST_F(ClumpDataManagerTest, SceneQueriesFindTheNetworkByConnectionsWhateverTheNames) {
    const MDagPath fed = addCurve(MPoint(0, 0, 0), 1.0, 4);
    const MDagPath loose = addCurve(MPoint(2, 0, 0), 1.0, -1);
    MObject found;
    // A curve without a clump node is a valid answer and not an error: the call succeeds and the
    // object stays null. Callers have to test the object, not only the result.
    EXPECT_TRUE(YmMavoClumpHelpers::findClumpNodeByCenralClumpCurve(loose.node(), found));
    EXPECT_TRUE(found.isNull());
    EXPECT_TRUE(YmMavoClumpHelpers::findClumpNodeByCenralClumpCurve(fed.node(), found));
    EXPECT_TRUE(found == toolNode);
    std::vector<unsigned long> indices;
    YmMavoClumpHelpers::getLogicIndicesForClumpCurves(curves, indices);
    // The result keeps one entry per curve in the order given, so an unconnected curve shows up as
    // the largest unsigned long and is not left out.
    EXPECT_EQ(indices, (std::vector<unsigned long>{4, ~0ul}));

    // The set's curves know the active set through their set-id attribute.
    const MObject setNode = mayasim::createNode("clumpNetworkSetNode", "clump_set_Shape");
    MFnNumericAttribute n;
    MObject setId = n.create(YmMavoClumpHelpers::YMavoClumpCurveSetAttribute,
                             YmMavoClumpHelpers::YMavoClumpCurveSetAttribute, MFnNumericData::kInt, 0);
    ASSERT_TRUE(MFnDependencyNode(fed.node()).addAttribute(setId));
    MFnDependencyNode set(setNode);
    set.findPlug("setIDs", true).elementByLogicalIndex(1).setInt(1);
    connect(set.findPlug("setIDs", true).elementByLogicalIndex(1),
            MFnDependencyNode(fed.node()).findPlug(YmMavoClumpHelpers::YMavoClumpCurveSetAttribute, true));
    // The curve's set id is 1 and the active id is still its default of 0, so the two differ until
    // the next line sets it. The loose curve has no set-id attribute at all and counts as outside
    // the active set.
    EXPECT_FALSE(YmMavoClumpHelpers::clumpCurveBelongsToActiveSet(fed.node()));
    set.findPlug("activeIds", true).setInt(1);
    EXPECT_TRUE(YmMavoClumpHelpers::clumpCurveBelongsToActiveSet(fed.node()));
    EXPECT_FALSE(YmMavoClumpHelpers::clumpCurveBelongsToActiveSet(loose.node()));
    std::map<int, std::vector<unsigned long>> bySet;
    YmMavoClumpHelpers::getLogicalIndicesAndSetIdMapsForClumpCurves(curves, bySet);
    // The second call shows that indices are added to what the map already holds. A caller that
    // wants fresh lists must clear the map first.
    YmMavoClumpHelpers::getLogicalIndicesAndSetIdMapsForClumpCurves(curves, bySet);
    EXPECT_EQ(bySet[1], (std::vector<unsigned long>{4, 4}));

    connect(set.findPlug("clumpAttributeChanged", true), toolPlug("attrChanged"));
    EXPECT_EQ(YmMavoClumpHelpers::getActiveSetIdFromClumpNode(toolNode), 1);

    // A paint map on a mesh whose name has underscores, fed into element 3 of the map array.
    const MObject holder = mayasim::createNode("clumpNetworkSetNode", "body_mesh_Shape");
    MFnTypedAttribute t;
    MObject mapAttr = t.create("clump_set_Shape_map3", "clump_set_Shape_map3", MFnData::kDoubleArray);
    ASSERT_TRUE(MFnDependencyNode(holder).addAttribute(mapAttr));
    MDoubleArray painted;
    painted.append(0.5);
    painted.append(0.25);
    MFnDoubleArrayData data;
    MObject value = data.create(painted);
    MFnDependencyNode(holder).findPlug("clump_set_Shape_map3", true).setMObject(value);
    connect(MFnDependencyNode(holder).findPlug("clump_set_Shape_map3", true),
            toolPlug("clumpSetMap").elementByLogicalIndex(3));
    MDoubleArray got;
    ASSERT_TRUE(YmMavoClumpHelpers::getClumpMapFromSetId(toolNode, 3, got));
    ASSERT_EQ(got.length(), 2u);
    EXPECT_EQ(got[1], 0.25);
    MDoubleArray untouched;
    // Element 2 of the map array has no source, so the call fails and leaves the output array as
    // it was.
    EXPECT_FALSE(YmMavoClumpHelpers::getClumpMapFromSetId(toolNode, 2, untouched));
    EXPECT_EQ(untouched.length(), 0u);
}

TEST_F(ClumpDataManagerTest, SelectedCurvesOfTwoClumpNodesGiveTwoGroupsAndAWarning) {
    const MDagPath a = addCurve(MPoint(0, 0, 0), 1.0, 0);
    const MDagPath b = addCurve(MPoint(1, 0, 0), 1.0, -1);
    const MObject otherTool = mayasim::createNode("clumpNetworkToolNode");
    // Both curves use input 0 of their own tool node, so the two groups must come from the node
    // and not from the index.
    connect(MFnDependencyNode(b.node()).findPlug("worldSpace", true).elementByLogicalIndex(0),
            MFnDependencyNode(otherTool).findPlug("inputClumpCurve", true).elementByLogicalIndex(0));
    const MDagPath loose = addCurve(MPoint(2, 0, 0), 1.0, -1);
    MSelectionList list;
    list.add(loose);
    std::vector<std::pair<MObject, MDagPathArray>> groups;
    mavotest::MessageCapture capture;
    YmMavoClumpHelpers::getSelectedClumpCurvesAndNodes(list, groups);
    // Curves that feed no clump node make no group and raise no warning, so the loose curve, still
    // in the list for the second call, adds nothing to the two groups there.
    EXPECT_TRUE(groups.empty());
    EXPECT_EQ(capture.warnings(), "");
    list.add(a);
    list.add(b);
    YmMavoClumpHelpers::getSelectedClumpCurvesAndNodes(list, groups);
    EXPECT_EQ(groups.size(), 2u);
    EXPECT_NE(capture.warnings().find("selected curves are coming from different clump nodes! "), std::string::npos);
}

TEST_F(ClumpDataManagerTest, ApplicationPullsEnabledMembersTheSameOnOneAndManyThreads) {
    buildTwoClumpsOfTwenty();
    auto attr = std::make_shared<YMavoClumpAttrData>();
    // These settings bring random draws into the result. Equal bytes on 1 and 16 threads then mean
    // that the draws do not depend on which thread handles a clump or in what order.
    attr->randomSeed = 7;
    attr->deformedStrandsRatio = 1;
    attr->angularMagnitude = 0.2f;
    const std::vector<Yvec3<float>> before(fur->vertexBuffer().positions.begin(), fur->vertexBuffer().positions.end());
    // Clump 99 does not exist and must be passed over; the second run leaves it out and still has
    // to give the same bytes.
    manager->applyClumping({1, 2, 99}, attr, 1);
    const std::vector<Yvec3<float>> one(fur->vertexBuffer().positions.begin(), fur->vertexBuffer().positions.end());
    // Clumping writes into the groom, so the original positions are put back to give both runs the
    // same start.
    std::copy(before.begin(), before.end(), fur->vertexBuffer().positions.begin());
    manager->applyClumping({1, 2}, attr, 16);
    const std::vector<Yvec3<float>> many(fur->vertexBuffer().positions.begin(), fur->vertexBuffer().positions.end());
    ASSERT_EQ(one.size(), many.size());
    EXPECT_EQ(std::memcmp(one.data(), many.data(), one.size() * sizeof(Yvec3<float>)), 0);
    std::size_t moved = 0;
    for (std::size_t s = 0; s < 40; ++s) {
        // Positions of all strands lie in one array, five to a strand, so strand s has its root at
        // s * 5 and its tip at s * 5 + 4.
        EXPECT_EQ(one[s * 5], before[s * 5]) << "root of strand " << s;
        if (!(one[s * 5 + 4] == before[s * 5 + 4])) ++moved;
    }
    EXPECT_EQ(moved, 40u);

    // With a clump error pending only the root tree is rebuilt: nothing moves.
    manager->currentError = std::make_shared<YMavoClumpHasOverlaping>();
    std::copy(before.begin(), before.end(), fur->vertexBuffer().positions.begin());
    manager->applyClumping({1, 2}, attr, 4);
    EXPECT_EQ(std::memcmp(fur->vertexBuffer().positions.data(), before.data(), before.size() * sizeof(Yvec3<float>)), 0);
    EXPECT_FALSE(yClumpErrorPending(*manager->currentError));
}

// Strands switched off at the root or by the mask stay where they are; the rest are clumped, and the
// groom's owner is told of exactly the enabled members, clump by clump in member order, on any number of
// threads.
// A groom owner that keeps the strands of every update it is told of.
struct UpdateRecordingOwner : YMavoFurOwner {
    std::vector<std::vector<const YMavoStrand*>> updates;
    void ownerActivateUpdate(const YMavoStrand* const* strands, std::size_t count, unsigned int) override {
        // Copies the pointers, so a recorded update stays readable after the call that delivered
        // it has returned.
        updates.emplace_back(strands, strands + count);
    }
    void ownerUpdate() override {}
    const Yhmat3<float>* projectionMatrix() const override { return nullptr; }
    const Yhmat3<float>* modelViewMatrix() const override { return nullptr; }
    const std::uint32_t* viewport() const override { return nullptr; }
};

TEST_F(ClumpDataManagerTest, ApplicationLeavesDisabledStrandsAndReportsTheEnabledOnesInClumpOrder) {
    UpdateRecordingOwner owner;
    // The groom is replaced before the manager is made, because the manager is bound to the groom
    // that exists at that moment.
    fur = std::make_unique<YMavoFur>(&owner, 5);
    buildTwoClumpsOfTwenty();
    // The root switch turns off strands 3, 10, 17, 24, 31 and 38, the mask 1, 6, 11, 16, 21, 26,
    // 31 and 36. Strand 31 is in both, so 13 are disabled and 27 remain: 13 in clump 1 and 14 in
    // clump 2.
    for (std::size_t s = 0; s < 40; ++s) {
        if (s % 7 == 3) fur->strand(s)->isRootEnabled(false);
        if (s % 5 == 1) fur->strand(s)->isMaskEnabled(false);
    }
    auto attr = std::make_shared<YMavoClumpAttrData>();
    attr->clumpWeights1 = {{0.0f, {1.0f, YsplineAttr::Linear}}, {1.0f, {0.3f, YsplineAttr::Linear}}};
    const std::size_t n = fur->numVerticesPerStrand();
    const std::vector<Yvec3<float>> before(fur->vertexBuffer().positions.begin(), fur->vertexBuffer().positions.end());
    std::vector<const YMavoStrand*> enabledInClumpOrder;
    // The clumps are requested as 2, 1, against their numeric order, so the check shows that the
    // report follows the request and not the order of the map.
    for (std::uint64_t id : {2u, 1u})
        for (std::uint64_t index : memberIndices(id))
            if (fur->strand(index)->isEnabled()) enabledInClumpOrder.push_back(fur->strand(index));
    ASSERT_GT(enabledInClumpOrder.size(), 10u);
    ASSERT_LT(enabledInClumpOrder.size(), 40u);
    std::vector<Yvec3<float>> first;
    // One thread gives the reference, two match the number of clumps and sixteen exceed it. In
    // each case the owner must be told once, with the whole list.
    for (unsigned threads : {1u, 2u, 16u}) {
        SCOPED_TRACE(threads);
        std::copy(before.begin(), before.end(), fur->vertexBuffer().positions.begin());
        owner.updates.clear();
        manager->applyClumping({2, 1}, attr, threads);
        ASSERT_EQ(owner.updates.size(), 1u);
        EXPECT_EQ(owner.updates[0], enabledInClumpOrder);
        const std::vector<Yvec3<float>> after(fur->vertexBuffer().positions.begin(), fur->vertexBuffer().positions.end());
        for (std::size_t s = 0; s < 40; ++s) {
            const bool same = std::memcmp(&after[s * n], &before[s * n], n * sizeof(Yvec3<float>)) == 0;
            // The comparison works both ways: a disabled strand must be unchanged to the last bit
            // and an enabled one must differ somewhere.
            EXPECT_EQ(same, !fur->strand(s)->isEnabled()) << "strand " << s;
        }
        if (first.empty()) first = after;
        EXPECT_EQ(std::memcmp(first.data(), after.data(), after.size() * sizeof(Yvec3<float>)), 0);
    }
}

// With no room for another thread stack (the address space limited in a child process), the worker
// threads cannot be started: every clump is applied on the calling thread all the same, bit for bit as
// on one thread, the owner is told once, and nothing is thrown to the caller.
TEST_F(ClumpDataManagerTest, WorkersThatCannotBeStartedLeaveTheirClumpsToTheCallingThread) {
    UpdateRecordingOwner owner;
    fur = std::make_unique<YMavoFur>(&owner, 5);
    buildTwoClumpsOfTwenty();
    auto attr = std::make_shared<YMavoClumpAttrData>();
    attr->clumpWeights1 = {{0.0f, {1.0f, YsplineAttr::Linear}}, {1.0f, {0.3f, YsplineAttr::Linear}}};
    const std::vector<Yvec3<float>> before(fur->vertexBuffer().positions.begin(), fur->vertexBuffer().positions.end());
    // The reference on one thread, which starts no thread (so no freed stack is kept for the child).
    manager->applyClumping({2, 1}, attr, 1);
    const std::vector<Yvec3<float>> reference(fur->vertexBuffer().positions.begin(), fur->vertexBuffer().positions.end());
    // If clumping changed nothing, the comparison in the child would pass without proving
    // anything.
    ASSERT_NE(std::memcmp(reference.data(), before.data(), before.size() * sizeof(Yvec3<float>)), 0);
    std::copy(before.begin(), before.end(), fur->vertexBuffer().positions.begin());
    // Runs in a child process, so the limit cannot affect other tests. Each way out has its own
    // exit code from 3 to 8, which tells the failures apart, and _Exit leaves at once without
    // running destructors under the tight limit.
    const auto child = [&] {
        // The address space in use plus 1 MiB: a thread's 8 MiB stack cannot be mapped.
        std::FILE* status = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        if (!status || std::fscanf(status, "%lu", &pages) != 1) std::_Exit(3);
        std::fclose(status);
        // The first number in statm is the mapped size in pages. With 50,000 pages of 4096 bytes
        // the limit would be 204,800,000 + 1,048,576 bytes, which leaves room for small
        // allocations but not for a stack.
        const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 20);
        const rlimit r{limit, limit};
        if (setrlimit(RLIMIT_AS, &r) != 0) std::_Exit(4);
        try {
            std::thread([] {}).join();
            std::_Exit(5);  // the limit did not stop a thread: the test proves nothing
        } catch (const std::system_error&) {
        }
        // The reference run has already reported once, so the list is emptied to count only the
        // update of the limited run.
        owner.updates.clear();
        try {
            manager->applyClumping({2, 1}, attr, 16);
        } catch (...) {
            std::_Exit(6);
        }
        if (owner.updates.size() != 1) std::_Exit(7);
        const bool same = std::memcmp(reference.data(), fur->vertexBuffer().positions.data(),
                                      reference.size() * sizeof(Yvec3<float>)) == 0;
        std::_Exit(same ? 0 : 8);
    };
    // In this style the child starts the test program anew and runs this test from the top, so the
    // groom and the reference positions are built again inside the child before the limit is set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

// The eccentric wave of a set that uses it reaches the strands below the share its effect allows (50 % of
// 40 strands at full density: strands 0 to 19), on any number of threads, and the clumped records keep the
// waved shapes; without it, or beyond the share, the strands are clumped as before.
TEST_F(ClumpDataManagerTest, TheEccentricWaveReachesTheShareOfStrandsTheEffectAllows) {
    buildTwoClumpsOfTwenty();
    auto attr = std::make_shared<YMavoClumpAttrData>();
    attr->randomSeed = 7;
    attr->waveLengthMin = 0.25;
    attr->amplitudeMin = 0.05;
    // The share is counted over the index in the groom and not within a clump: 50 % of 40 is 20,
    // so all of clump 1 is waved and none of clump 2. Counted per clump, strands 0 to 9 and 20 to
    // 29 would be waved instead.
    attr->effect = 50;
    const std::vector<Yvec3<float>> before(fur->vertexBuffer().positions.begin(), fur->vertexBuffer().positions.end());
    // Changes only the eccentricity switch and starts from the original positions each time, so
    // any difference between two results comes from the wave or the thread count.
    auto run = [&](bool eccentric, unsigned threads) {
        attr->useEccentricity = eccentric;
        std::copy(before.begin(), before.end(), fur->vertexBuffer().positions.begin());
        manager->applyClumping({1, 2}, attr, threads);
        return std::vector<Yvec3<float>>(fur->vertexBuffer().positions.begin(), fur->vertexBuffer().positions.end());
    };
    const std::vector<Yvec3<float>> plain = run(false, 1);
    const std::vector<Yvec3<float>> waved = run(true, 1);
    const std::size_t n = fur->numVerticesPerStrand();
    for (std::size_t s = 0; s < 40; ++s) {
        SCOPED_TRACE(s);
        const bool same = std::memcmp(&plain[s * n], &waved[s * n], n * sizeof(Yvec3<float>)) == 0;
        EXPECT_EQ(same, s >= 20);
        EXPECT_EQ(waved[s * n], before[s * n]) << "the root stays";
        // The record keeps the shape the strand was given.
        const auto record = manager->strandMap.find(s);
        ASSERT_NE(record, manager->strandMap.end());
        ASSERT_EQ(record->second->currentShape.size(), n);
        // Starts at vertex 1, so the root is left out of the comparison between the record and the
        // groom.
        for (std::size_t i = 1; i < n; ++i) EXPECT_EQ(record->second->currentShape[i], waved[s * n + i]);
    }
    const std::vector<Yvec3<float>> many = run(true, 16);
    EXPECT_EQ(std::memcmp(waved.data(), many.data(), waved.size() * sizeof(Yvec3<float>)), 0);
    // A wave shorter than a thousandth, or without amplitude, is not applied.
    attr->waveLengthMin = 0.0005;
    EXPECT_EQ(std::memcmp(run(true, 4).data(), plain.data(), plain.size() * sizeof(Yvec3<float>)), 0);
    attr->waveLengthMin = 0.25;
    attr->amplitudeMin = 0;
    EXPECT_EQ(std::memcmp(run(true, 4).data(), plain.data(), plain.size() * sizeof(Yvec3<float>)), 0);
}

// A vertex is written whole or not at all: one bad coordinate keeps all three old ones, while its
// neighbours are still written. This stops a single bad value from spreading into the groom.
TEST_F(ClumpDataManagerTest, TheGroomWriterKeepsTheRootAndEveryVertexThatIsNotFinite) {
    addStrands({{0, 0, 0}, {3, 0, 0}});
    const YMavoClumpApply::StrandWriter write = yClumpGroomWriter(fur.get());
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    auto shape = [](float x) {
        std::vector<Yvec3<float>> p;
        for (int i = 0; i < 5; ++i) p.emplace_back(x, float(i), 7.0f);
        return p;
    };
    struct Case {
        std::vector<Yvec3<float>> shape;
        std::vector<bool> written;  // per vertex: written (else kept)
    };
    std::vector<Case> cases;
    cases.push_back({shape(9), {false, true, true, true, true}});
    cases.push_back({shape(9), {false, true, false, true, false}});
    cases.back().shape[2].y = nan;
    cases.back().shape[4].z = -inf;
    cases.push_back({shape(9), {false, true, true, false, true}});
    cases.back().shape[3].x = inf;
    cases.back().shape[0].x = nan;  // the root is never written, finite or not
    // A shorter shape writes its own vertices only.
    cases.push_back({shape(9), {false, true, true, false, false}});
    cases.back().shape.resize(3);
    for (std::size_t c = 0; c < cases.size(); ++c) {
        YMavoStrand* s = fur->strand(1);
        std::vector<Yvec3<float>> before(s->vertices(), s->vertices() + s->numVertices());
        write(1, cases[c].shape);
        for (std::size_t i = 0; i < before.size(); ++i) {
            // The shape is read only where a write is expected, which matters for the last case:
            // it has three vertices, and reading vertex 3 or 4 would run past its end.
            const Yvec3<float> want = cases[c].written[i] ? cases[c].shape[i] : before[i];
            EXPECT_EQ(std::memcmp(&s->vertices()[i], &want, sizeof want), 0) << "case " << c << " vertex " << i;
        }
        // Puts the strand back so the next case starts from the same vertices and cannot pass on
        // values left by this one.
        std::copy(before.begin(), before.end(), s->vertices());
        // The other strand is untouched.
        EXPECT_EQ(fur->strand(0)->vertices()[2].y, 0.5f);
    }
    // An index past the groom writes nothing and does not fail.
    write(2, shape(1));
    EXPECT_EQ(fur->numStrands(), 2u);
}

// The groom writer looks ahead; being told of strands, in the groom or past it, at any distance, changes
// no vertex of the groom.
TEST_F(ClumpDataManagerTest, TheGroomWritersLookAheadChangesNothing) {
    addStrands({{0, 0, 0}, {3, 0, 0}, {6, 0, 0}});
    const YMavoClumpApply::StrandWriter write = yClumpGroomWriter(fur.get());
    // If the writer did not look ahead, the calls below would do nothing and the test would pass
    // for the wrong reason.
    ASSERT_TRUE(write.looksAhead());
    std::vector<std::vector<Yvec3<float>>> before;
    for (std::size_t k = 0; k < fur->numStrands(); ++k)
        before.emplace_back(fur->strand(k)->vertices(), fur->strand(k)->vertices() + fur->strand(k)->numVertices());
    // The groom has strands 0 to 2, so index 3 is the first past the end and 1000 is well past it.
    // The largest 64-bit index follows, the extreme case for arithmetic done on an index.
    for (std::uint64_t index : {0u, 1u, 2u, 3u, 1000u})
        for (unsigned distance : {0u, 1u, 2u, 3u, 4u}) write.ahead(index, distance);
    write.ahead(~std::uint64_t(0), 1);
    ASSERT_EQ(fur->numStrands(), before.size());
    for (std::size_t k = 0; k < before.size(); ++k) {
        ASSERT_EQ(fur->strand(k)->numVertices(), before[k].size());
        EXPECT_EQ(std::memcmp(fur->strand(k)->vertices(), before[k].data(), before[k].size() * sizeof(Yvec3<float>)), 0)
            << k;
    }
}

// Every float of a strand, one at a time, made an infinity or NaN or left at an extreme finite value,
// on strands whose floats fill whole groups of four and leave one, two or three over: exactly the
// vertices that are finite throughout are written, bit for bit, and never the root.
TEST(ClumpGroomWriter, WritesExactlyTheFiniteVerticesWhereverTheOddValueFalls) {
    const float inf = std::numeric_limits<float>::infinity();
    const std::uint32_t signallingNan = 0x7f800001u, negativeNan = 0xffc00000u;
    // Copying the bits gives exactly the wanted NaN, including its sign and signalling form, which
    // a numeric conversion would not produce.
    auto fromBits = [](std::uint32_t b) {
        float f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    };
    const std::vector<std::pair<float, bool>> values = {
        {inf, false},
        {-inf, false},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {fromBits(signallingNan), false},
        {fromBits(negativeNan), false},
        {std::numeric_limits<float>::max(), true},
        {-std::numeric_limits<float>::max(), true},
        {std::numeric_limits<float>::denorm_min(), true},
        {-0.0f, true},
    };
    // A strand has 3 * n floats: 6, 9, 12, 15, 36 and 42. Divided by four these leave 2, 1, 0, 3,
    // 0 and 2, so every possible remainder occurs, with both short and longer strands.
    for (std::size_t n : {2u, 3u, 4u, 5u, 12u, 14u}) {
        SCOPED_TRACE(n);
        YMavoFur groom(nullptr, n);
        groom.startUpdatingStrands();
        std::vector<YMavoVertex> vertices(n);
        for (std::size_t j = 0; j < n; ++j) {
            vertices[j].position = Yvec3<float>(0.5f, float(j), -1.0f);
            vertices[j].packedDirection = YMavoVertex::ZeroDirection;
        }
        groom.addStrand(vertices, YSubdF1Index(0, 0), Yvec2<double>(0.5, 0.5), Yvec2<float>(0, 0), 0x3, 1.0f, 1.0f);
        groom.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
        const YMavoClumpApply::StrandWriter write = yClumpGroomWriter(&groom);
        YMavoStrand* s = groom.strand(0);
        const std::vector<Yvec3<float>> before(s->vertices(), s->vertices() + n);
        // Float f belongs to vertex f / 3 and is its component f % 3, so f = 7 is the y of vertex
        // 2. With an infinity there and five vertices, 1, 3 and 4 are written while 0 and 2 keep
        // their old values. This addressing relies on the three coordinates lying next to each
        // other.
        for (std::size_t f = 0; f < 3 * n; ++f)
            for (const auto& [value, finite] : values) {
                std::vector<Yvec3<float>> shape;
                // The new x values end in .25 and the old x is 0.5, so a written vertex can always
                // be told from a kept one.
                for (std::size_t j = 0; j < n; ++j) shape.emplace_back(float(j) + 0.25f, 2.0f, float(3 * j));
                (&shape[f / 3].x)[f % 3] = value;
                write(0, shape);
                for (std::size_t j = 0; j < n; ++j) {
                    const bool written = j > 0 && (j != f / 3 || finite);
                    const Yvec3<float>& want = written ? shape[j] : before[j];
                    // Compares bytes because == would treat -0.0 as equal to 0.0 and miss a lost
                    // sign.
                    EXPECT_EQ(std::memcmp(&s->vertices()[j], &want, sizeof want), 0)
                        << "float " << f << " value " << value << " vertex " << j;
                }
                // Restores the strand after each value, so a vertex written in one round cannot
                // hide a missing write in the next.
                std::copy(before.begin(), before.end(), s->vertices());
            }
    }
}

}  // namespace
