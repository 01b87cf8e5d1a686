// ymMavoDetectClumps from MEL on a grown groom: help and parse errors, the clump region it writes
// (members, world-space curves, counts, names) in the default and a named region, the clear, the
// refusal of damaged clump records and of density arrays that do not fit their mesh, and the density
// lookup's nearest mesh vertices against nanoflann with the groom's space moved off world space; the
// clumps of a glove of radius 0 or less, and of a glove wider than the groom in a limited address space.
#include <gtest/gtest.h>
#include <mavotest/AddressSpaceLimit.h>
#include <mavotest/TempDir.h>
#include <orvo/YMemoryHeadroom.h>

#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MItDag.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>
#include <maya/MVectorArray.h>
#include <mayasim/Interface.h>
#include <nanoflann.hpp>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

#include "CommandTestSupport.h"
#include "YMavoBVH.h"
#include "YMavoClump.h"
#include "YMavoFurGrowth.h"
#include "YmMavoDetectClumpsCmd.h"
#include "YmMavoDetectClumpsCmd_kMeans.h"
#include "YmMavoFurNode.h"

namespace {

class DetectClumpsCommandTest : public commandtest::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        ASSERT_TRUE(mayasim::registerCommand(YmMavoDetectClumpsCmd::cmdString, YmMavoDetectClumpsCmd::creator,
                                             YmMavoDetectClumpsCmd::syntaxCreator));
    }
    MStatus detect(const std::string& flags, MStringArray* names = nullptr) {
        MCommandResult r;
        testing::internal::CaptureStderr();
        const MStatus s = mel("select -r " + shapeName() + "; ymMavoDetectClumps " + flags, r);
        m_stderr = testing::internal::GetCapturedStderr();
        if (names && s) r.getResult(*names);
        return s;
    }
    std::vector<int> intArray(const char* attribute) {
        MObject data;
        EXPECT_TRUE(plug(attribute).getValue(data));
        return data.isNull() ? std::vector<int>() : ints(MFnIntArrayData(data).array());
    }
    MObject vectorData(const char* attribute) {
        MObject data;
        EXPECT_TRUE(plug(attribute).getValue(data));
        return data;
    }
    void setClumpIndex(const std::vector<int>& values) {
        MIntArray a;
        for (int v : values) a.append(v);
        MFnIntArrayData fn;
        ASSERT_TRUE(plug("clumpIndex").setValue(fn.create(a)));
    }
    // Adds "clumpDensityScales" to the mesh with the given values.
    void setDensities(const MDoubleArray& values) {
        MFnDependencyNode mesh(m_meshShape.node());
        if (!mesh.hasAttribute("clumpDensityScales")) {
            MFnTypedAttribute typed;
            const MObject a = typed.create("clumpDensityScales", "cds", MFnData::kDoubleArray);
            ASSERT_TRUE(mesh.addAttribute(a));
        }
        MFnDoubleArrayData fn;
        ASSERT_TRUE(mesh.findPlug("clumpDensityScales", true).setValue(fn.create(values)));
    }
    std::string m_stderr;
};

TEST_F(DetectClumpsCommandTest, HelpAndParseErrors) {
    mayasim::clearMessages();
    EXPECT_TRUE(detect(""));
    ASSERT_FALSE(hostInfos().empty());
    EXPECT_EQ(hostInfos().back().substr(0, 20), "ymMavoDetectClumps\n\n");
    EXPECT_TRUE(intArray("clumpIndex").empty());
    mayasim::clearMessages();
    EXPECT_TRUE(detect("-help -dc1 4"));
    EXPECT_TRUE(intArray("clumpIndex").empty()) << "help runs nothing else";
    EXPECT_FALSE(detect("-dc1 4 -cm sideways"));
    EXPECT_NE(errors().find("ymMavoDetectClumps -- Detect clumps comparison method 'sideways' unknown"),
              std::string::npos);
    EXPECT_TRUE(intArray("clumpIndex").empty());
    // No fur node: the error, and the command fails so that scripts see it.
    MCommandResult r;
    EXPECT_FALSE(mel("select -cl; ymMavoDetectClumps -dc1 4", r));
    EXPECT_NE(errors().find("ymMavoDetectClumps -- No Fur node selected."), std::string::npos);
    // Every strand filtered out.
    EXPECT_FALSE(detect("-dc1 4 -mlf 1000"));
    EXPECT_NE(errors().find("There are not enough suitable strands"), std::string::npos);
    // Subdividing without existing clumps.
    EXPECT_FALSE(detect("-dc1 4 -sec"));
    EXPECT_NE(errors().find("YmMavoCmd::detectClumpsOld() - Cannot subdivide since there are no existing clumps yet."),
              std::string::npos);
    EXPECT_TRUE(intArray("clumpIndex").empty());
}

TEST_F(DetectClumpsCommandTest, SelectionAndOperationChoices) {
    // A fur node's transform and shape together count as two: the warning, and the first is used.
    MCommandResult r;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(mel("select -r " + transformName() + " " + shapeName() + "; ymMavoDetectClumps -dc1 3", r));
    testing::internal::GetCapturedStderr();
    EXPECT_NE(warnings().find("ymMavoDetectClumps -- More than one Fur node selected. Choosing first one only."),
              std::string::npos);
    EXPECT_FALSE(intArray("clumpIndex").empty());
    // The later operation of the order wins: the fraction run, whose count of a tenth of the strands
    // is capped by the strands, not by the count flag's 1.
    MStringArray names;
    ASSERT_TRUE(detect("-dc1 1 -dc2 0.1", &names));
    EXPECT_GT(names.length(), 1u);
    // "none" compares nothing: no candidate is valid, and the region ends empty.
    ASSERT_TRUE(detect("-dc1 4 -cm none", &names));
    EXPECT_NE(errors().find("ymMavoDetectClumps -- No valid clumps detected."), std::string::npos);
    EXPECT_EQ(names.length(), 0u);
    EXPECT_TRUE(intArray("clumpIndex").empty());
    EXPECT_TRUE(intArray("clumpNumCVs").empty());
}

// A fraction whose count of the strands lies beyond every 64-bit count (an infinite one among
// them) asks for more clumps than there are strands, as a huge finite one does.
TEST_F(DetectClumpsCommandTest, AFractionBeyondEveryCountAsksForAsManyAsAHugeOne) {
    MStringArray huge, beyond;
    ASSERT_TRUE(detect("-dc2 1e9 -sd 3", &huge)) << errors();
    const std::vector<int> hugeIndex = intArray("clumpIndex");
    ASSERT_FALSE(hugeIndex.empty());
    for (const char* fraction : {"1e30", "1e309"}) {
        SCOPED_TRACE(fraction);
        ASSERT_TRUE(detect(std::string("-dc0")));
        ASSERT_TRUE(detect(std::string("-dc2 ") + fraction + " -sd 3", &beyond)) << errors();
        EXPECT_EQ(intArray("clumpIndex"), hugeIndex);
        EXPECT_EQ(beyond.length(), huge.length());
    }
}

TEST_F(DetectClumpsCommandTest, CountRunWritesTheRegionInWorldSpace) {
    playMoved();
    const YMavoFur& fur = groom();
    MStringArray names;
    ASSERT_TRUE(detect("-dc1 6 -sd 3 -mnc", &names)) << errors();
    EXPECT_NE(m_stderr.find("ymMavoDetectClumps -- Done.\n"), std::string::npos);
    EXPECT_NE(infos().find("ymMavoDetectClumps -- report - \n    " + std::to_string(fur.numStrands()) + " good strands"),
              std::string::npos);
    const std::vector<int> members = intArray("clumpIndex");
    const std::vector<int> counts = intArray("clumpNumCVs");
    ASSERT_EQ(counts.size(), names.length());
    ASSERT_GE(names.length(), 2u);
    ASSERT_LE(names.length(), 6u);
    // Every enabled strand is in exactly one clump; counts are strand copies (no resampling).
    std::set<int> seen;
    std::vector<std::vector<int>> clumps;
    for (std::size_t i = 0; i < members.size();) {
        const int c = members[i++];
        clumps.emplace_back(members.begin() + long(i), members.begin() + long(i) + c);
        for (int k = 0; k < c; ++k) EXPECT_TRUE(seen.insert(members[i++]).second);
    }
    EXPECT_EQ(seen.size(), fur.numStrands());
    MFnVectorArrayData points(vectorData("clumpCVs"));
    const MVectorArray cvs = points.array();
    ASSERT_EQ(cvs.length(), clumps.size() * fur.numVerticesPerStrand());
    std::size_t q = 0;
    for (std::size_t k = 0; k < clumps.size(); ++k) {
        EXPECT_EQ(counts[k], int(fur.numVerticesPerStrand()));
        // The guide is the longest member, carried to world space.
        const YMavoStrand* longest = nullptr;
        for (int m : clumps[k])
            if (!longest || fur.strands()[std::size_t(m)]->length() > longest->length()) longest = fur.strands()[std::size_t(m)];
        for (std::size_t v = 0; v < fur.numVerticesPerStrand(); ++v, ++q) {
            const Yvec3<float> w = longest->getVertexWorld(v).position;
            EXPECT_NEAR(cvs[unsigned(q)].x, w.x, 1e-4);
            EXPECT_NEAR(cvs[unsigned(q)].y, w.y, 1e-4);
            EXPECT_NEAR(cvs[unsigned(q)].z, w.z, 1e-4);
        }
        // One curve per clump under the group, named after the clump.
        EXPECT_EQ(std::string(names[unsigned(k)].asChar()), "clump_" + std::to_string(k));
    }
    MSelectionList group;
    ASSERT_TRUE(group.add("strandControlCurves"));
    MObject groupNode;
    ASSERT_TRUE(group.getDependNode(0, groupNode));
    MFnDagNode groupFn(groupNode);
    ASSERT_EQ(groupFn.childCount(), names.length());
    for (unsigned k = 0; k < names.length(); ++k)
        EXPECT_EQ(MFnDependencyNode(groupFn.child(k)).name(), names[k]);
    EXPECT_FALSE(groupFn.findPlug("inheritsTransform", true).asBool());
    EXPECT_TRUE(groupFn.findPlug("translate", true).isLocked());
    // The same seed gives the same clumps.
    ASSERT_TRUE(detect("-dc1 6 -sd 3"));
    EXPECT_EQ(intArray("clumpIndex"), members);
}

// An iteration count past the bound of 1000 runs 1000, with a warning that names the count typed: the
// clumps are those of -numIterations 1000, and a count at the bound says nothing. The strands stand
// evenly on a line and one clump record lists them from one end, so the subdivision's seeds, its
// first members, all start at that end and spread out a few strands an iteration: k-means still
// moves strands after 1000 iterations.
TEST_F(DetectClumpsCommandTest, IterationCountsPastTheBoundRunTheBound) {
    ASSERT_TRUE(plug("masterDensity").setValue(2500.0));
    pull();
    YMavoFur& fur = groom();
    const std::size_t count = fur.numStrands(), n = fur.numVerticesPerStrand();
    ASSERT_EQ(count, 2500u);
    std::vector<const YMavoStrand*> line;
    std::vector<int> record{int(count)};
    for (std::size_t s = 0; s < count; ++s) {
        Yvec3<float>* v = fur.strand(s)->vertices();
        for (std::size_t k = 0; k < n; ++k)
            v[k] = Yvec3<float>(float(s) / float(count), 0.5f, 0.1f * float(k));
        line.push_back(fur.strands()[s]);
        record.push_back(int(s));
    }
    const auto core = [&](std::size_t iterations) {
        std::vector<unsigned int> ids(count);
        YMavoClump::ComputeClumpsKMeans(ids.data(), line.data(), count, line.data(), 80, iterations, 7u,
                                        nullptr, false);
        return ids;
    };
    ASSERT_NE(core(1000), core(2000)) << "the line settles within the bound";
    setClumpIndex(record);
    ASSERT_TRUE(detect("-sec -dc1 80 -ni 1000")) << errors();
    EXPECT_EQ(warnings().find("-numIterations"), std::string::npos) << warnings();
    const std::vector<int> bounded = intArray("clumpIndex");
    ASSERT_FALSE(bounded.empty());
    for (const char* typed : {"1001", "2147483647"}) {
        SCOPED_TRACE(typed);
        setClumpIndex(record);
        ASSERT_TRUE(detect(std::string("-sec -dc1 80 -ni ") + typed)) << errors();
        EXPECT_NE(warnings().find(std::string("ymMavoDetectClumps -- -numIterations ") + typed +
                                  " is more than the 1000 k-means iterations run; 1000 are run"),
                  std::string::npos)
            << warnings();
        EXPECT_EQ(intArray("clumpIndex"), bounded);
    }
}

TEST_F(DetectClumpsCommandTest, NamedRegionsAreAddedOnceAndClearedAlone) {
    ASSERT_TRUE(detect("-dc1 3"));
    const std::vector<int> defaultRegion = intArray("clumpIndex");
    ASSERT_FALSE(defaultRegion.empty());
    MStringArray names;
    ASSERT_TRUE(detect("-dc3 0.2 -rn left -dc", &names)) << errors();
    MFnDependencyNode fn(m_node);
    for (const char* a : {"clumpIndex_left", "clumpCVs_left", "clumpNumCVs_left"}) EXPECT_TRUE(fn.hasAttribute(a)) << a;
    ASSERT_GT(names.length(), 0u);
    EXPECT_EQ(std::string(names[0].asChar()).substr(0, 11), "gloveClump_");
    EXPECT_FALSE(intArray("clumpIndex_left").empty());
    // A second run reuses the attributes.
    ASSERT_TRUE(detect("-dc1 2 -rn left"));
    EXPECT_EQ(intArray("clumpNumCVs_left").size(), 2u);
    // Clearing the region leaves the default one; clearing a region never written changes nothing.
    ASSERT_TRUE(detect("-dc0 -rn left"));
    EXPECT_TRUE(intArray("clumpIndex_left").empty());
    EXPECT_EQ(intArray("clumpIndex"), defaultRegion);
    ASSERT_TRUE(detect("-dc0 -rn never"));
    EXPECT_FALSE(fn.hasAttribute("clumpIndex_never"));
    ASSERT_TRUE(detect("-dc0"));
    EXPECT_TRUE(intArray("clumpIndex").empty());
    EXPECT_TRUE(intArray("clumpNumCVs").empty());
}

TEST_F(DetectClumpsCommandTest, DamagedRecordsAndShortDensitiesAreRefusedWithNothingWritten) {
    // A count that runs past the array.
    setClumpIndex({2, 0, 1, 9, 4});
    const std::vector<int> before = intArray("clumpIndex");
    EXPECT_FALSE(detect("-dc1 2 -sec -dc"));
    EXPECT_NE(errors().find("attribute 'clumpIndex' are damaged at position 3"), std::string::npos) << errors();
    EXPECT_EQ(intArray("clumpIndex"), before);
    EXPECT_TRUE(intArray("clumpNumCVs").empty());
    // Whole records subdivide.
    setClumpIndex({3, 0, 1, 2});
    ASSERT_TRUE(detect("-dc1 2 -sec"));
    EXPECT_NE(intArray("clumpIndex"), before);
    // Densities one value short of the mesh's vertices.
    const std::vector<int> written = intArray("clumpIndex");
    MFnMesh mesh(m_meshShape);
    MDoubleArray values(unsigned(mesh.numVertices() - 1), 0.5);
    setDensities(values);
    EXPECT_FALSE(detect("-dc1 4"));
    EXPECT_NE(errors().find("The attribute 'clumpDensityScales'"), std::string::npos) << errors();
    EXPECT_EQ(intArray("clumpIndex"), written);
    values.append(0.5);
    setDensities(values);
    EXPECT_TRUE(detect("-dc1 4"));
}

TEST_F(DetectClumpsCommandTest, ACancelAtEachStageLeavesTheClumpDataAsItWas) {
    m_session->setMayaState(MGlobal::kInteractive);
    ASSERT_TRUE(detect("-dc1 3 -sd 1"));
    const std::vector<int> members = intArray("clumpIndex");
    const std::vector<int> counts = intArray("clumpNumCVs");
    ASSERT_FALSE(members.empty());
    struct Case {
        const char* status;
        bool coloured;
    };
    for (const Case& c : {Case{"Starting..", false}, Case{"Build clumps..", false},
                          Case{"Identifying clumps..", true}, Case{"Making clump curves..", true}}) {
        // Grey strands show whether the colours of this run were applied.
        for (std::size_t s = 0; s < groom().numStrands(); ++s)
            for (std::size_t v = 0; v < groom().numVerticesPerStrand(); ++v) groom().strand(s)->colours()[v].g = 7;
        mayasim::cancelProgressAtStatus(c.status);
        EXPECT_FALSE(detect("-dc1 5 -sd 9 -dc")) << c.status;
        mayasim::cancelProgressAtStatus("");
        EXPECT_FALSE(mayasim::progressWindow().reserved) << "the window is given back";
        EXPECT_EQ(intArray("clumpIndex"), members) << c.status;
        EXPECT_EQ(intArray("clumpNumCVs"), counts) << c.status;
        // The colours stage runs after the cancel at "Identifying clumps..": its check follows the colours.
        EXPECT_EQ(groom().strand(0)->colours()[0].g != 7, c.coloured) << c.status;
    }
    // Without a cancel the run writes and gives the window back.
    ASSERT_TRUE(detect("-dc1 5 -sd 9"));
    EXPECT_NE(intArray("clumpIndex"), members);
    EXPECT_FALSE(mayasim::progressWindow().reserved);
}

struct Cloud {
    std::vector<Yvec3<double>> pts;
    double kdtree_get_pt(size_t i, size_t d) const { return pts[i][int(d)]; }
    size_t kdtree_get_point_count() const { return pts.size(); }
    template <class B>
    bool kdtree_get_bbox(B&) const { return false; }
};
using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, Cloud>, Cloud, 3>;

TEST_F(DetectClumpsCommandTest, DensitiesComeFromTheNearestMeshVertexInWorldSpace) {
    playMoved();
    MFnMesh mesh(m_meshShape);
    MPointArray points;
    ASSERT_TRUE(mesh.getPoints(points, MSpace::kWorld));
    // Each vertex's value is its own index, so a density names the vertex found.
    MDoubleArray values;
    Cloud cloud;
    for (unsigned i = 0; i < points.length(); ++i) {
        values.append(double(i));
        cloud.pts.emplace_back(points[i].x, points[i].y, points[i].z);
    }
    setDensities(values);
    std::vector<float> densities;
    MObject node = m_node;
    ASSERT_TRUE(YmMavoDetectClumps::getConnectedSkinMeshNodeAttributes(node, densities));
    ASSERT_EQ(densities.size(), groom().numStrands());
    Tree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    std::size_t moved = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        // The root in world space, by the groom's root vertex.
        const Yvec3<float> root = groom().strands()[s]->getVertexWorld(0).position;
        const double q[3] = {root.x, root.y, root.z};
        unsigned int index = 0;
        double d2 = 0;
        tree.knnSearch(q, 1, &index, &d2);
        EXPECT_EQ(densities[s], float(index)) << "strand " << s;
        // The fur-space root would have found another vertex for most strands.
        const Yvec3<float> local = groom().strands()[s]->vertices()[0];
        const double ql[3] = {local.x, local.y, local.z};
        unsigned int localIndex = 0;
        tree.knnSearch(ql, 1, &localIndex, &d2);
        moved += localIndex != index;
    }
    EXPECT_GT(moved, groom().numStrands() / 2);
}

// Sizes a run would need more memory for than this process holds are refused before anything changes:
// no clump data, no colours, no curves, and the command's own error instead of an exception. Each row
// gives the flags for this groom, or nothing where this machine could hold what they ask for. The rows
// are sized against the bound the test reads and the command weighs them again later, so the bound is
// held by this process alone: the address-space limit sets it, and the system's available memory, which
// a memory-hungry neighbour moves between the two readings, reads as far more than the limit leaves.
TEST_F(DetectClumpsCommandTest, RunsNeedingMoreMemoryThanTheProcessHoldsAreRefusedWithNothingChanged) {
    mavotest::TempDir dir;
    const std::string meminfo = dir.file("meminfo");
    mavotest::writeFile(meminfo, "MemTotal:       1073741824 kB\nMemAvailable:   1073741824 kB\n");
    struct Restore {
        ~Restore() { YMemoryHeadroom::memoryInfoPathForTests(nullptr); }
    } restore;
    YMemoryHeadroom::memoryInfoPathForTests(meminfo.c_str());
    const mavotest::ScopedAddressSpaceLimit limit(std::uint64_t(1) << 30);
    ASSERT_TRUE(limit.set());
    const std::uint64_t bound = YMavoFurGrowth::processMemoryBound();
    ASSERT_LT(bound, std::uint64_t(2) << 30)
        << "the address-space limit, not the system's memory, bounds the run";
    ASSERT_GT(bound, 0u);
    struct Row {
        const char* what;
        std::function<std::string()> flags;
        const char* message;
    };
    const Row rows[] = {
        // Past the samples the glove's tree can index.
        {"every sub-sample", [] { return std::string("-dc3 1 -nss 2147483647"); },
         " samples each are too many"},
        // The most sub-samples the tree indexes: samples and their leaf-order copy, 24 bytes each.
        {"indexable sub-samples",
         [&]() -> std::string {
             const std::uint64_t G = groom().numStrands(), n = groom().numVerticesPerStrand();
             const std::uint64_t s = ((YMavoBVH::MaxElements - 1) / G - 1) / (n - 1);
             if (G * (s * (n - 1) + 1) * 24 <= bound) return std::string();
             return "-dc3 1 -nss " + std::to_string(s);
         },
         " samples each need at least "},
        // Clump curves of 2^20 points each (the most one curve takes), one per strand, with Maya curves.
        {"curve points",
         [&]() -> std::string {
             const std::uint64_t perClump = (std::uint64_t(1) << 20) * (24 + 12 + 32 + 8);
             const std::uint64_t clumps = bound / perClump + 1;
             if (clumps > 2000) return std::string();
             EXPECT_TRUE(plug("masterDensity").setValue(double(2 * clumps)));
             pull();
             EXPECT_GE(groom().numStrands(), clumps);
             return "-dc1 " + std::to_string(groom().numStrands()) + " -csl 1e-30 -mnc";
         },
         "The clump curves at segment length 1e-30 have "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string flags = row.flags();
        if (flags.empty()) continue;
        for (std::size_t s = 0; s < groom().numStrands(); ++s)
            for (std::size_t v = 0; v < groom().numVerticesPerStrand(); ++v)
                groom().strand(s)->colours()[v].g = 7;
        const std::size_t nodes = [] {
            std::size_t count = 0;
            for (MItDag it; !it.isDone(); it.next()) ++count;
            return count;
        }();
        mayasim::clearMessages();
        EXPECT_FALSE(detect(flags + " -dc"));
        EXPECT_NE(errors().find(row.message), std::string::npos) << errors();
        EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty())
            << "no exception reached the host";
        EXPECT_TRUE(intArray("clumpIndex").empty());
        EXPECT_TRUE(intArray("clumpNumCVs").empty());
        EXPECT_EQ(groom().strand(0)->colours()[0].g, 7) << "no colours";
        std::size_t after = 0;
        for (MItDag it; !it.isDone(); it.next()) ++after;
        EXPECT_EQ(after, nodes) << "no curves";
    }
    // The same operations at sizes that fit.
    ASSERT_TRUE(detect("-dc3 1 -nss 4")) << errors();
    EXPECT_FALSE(intArray("clumpIndex").empty());
    ASSERT_TRUE(detect("-dc1 5 -csl 0.01")) << errors();
    EXPECT_FALSE(intArray("clumpNumCVs").empty());
}

// A glove radius of 0 or less sets no limit on a tip's neighbours, but its fingers touch nothing
// farther than 1.5 times the radius's size from the tip, and the glove test now searches only that
// far (such a run went over every sample of the groom for each of the 98 probes of every tip: on 2000
// strands fifty times as long as a small positive radius). The clumps must be those of the search
// over every sample, whose counts on this groom are below (at 0 each strand touches its own tip
// alone); a search cut to a fifth of the fingers' reach finds 1996 and 1918.
TEST_F(DetectClumpsCommandTest, AGloveOfRadiusZeroOrLessFindsTheClumpsOfTheWholeGroomsSearch) {
    ASSERT_TRUE(plug("masterDensity").setValue(2000.0));
    pull();
    ASSERT_EQ(groom().numStrands(), 2000u);
    const struct {
        const char* radius;
        unsigned clumps;
    } cases[] = {{"0", 2000}, {"-0.01", 1576}, {"-0.03", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.radius);
        MStringArray names;
        ASSERT_TRUE(detect(std::string("-dc3 ") + c.radius + " -nss 8", &names)) << errors();
        EXPECT_EQ(names.length(), c.clumps);
    }
}

// A glove wider than the groom touches every sample around every tip. The run holds nothing per
// sample it meets: with the address space limited to what the process maps and 2 GiB more, and 64 MiB
// for each hardware thread (room for the samples, their tree and the workers' stacks and heaps), it
// finds the one clump of all the strands.
// Each worker used to list the samples near each tip, about 32 bytes each (9 GB on 16 workers for
// the first row), and to keep every tip each glove touched until all were tested, 4 bytes a strand for
// every strand (6.4 GB for the second): under this limit both runs stopped with the command's error
// that memory ran out, and with no limit a wide glove at many sub-samples took more than the machine.
TEST_F(DetectClumpsCommandTest, AGloveWiderThanTheGroomRunsInTheMemoryOfItsSamples) {
    const struct {
        const char* what;
        double strands;
        const char* flags;
    } rows[] = {
        // 64 strands of 11 spans at 25000 sub-samples a span: 17.6 million samples, 422 MB.
        {"many sub-samples", 64, "-dc3 100 -nss 25000"},
        // 40000 strands sampled at their tips only.
        {"many strands", 40000, "-dc3 100 -nss 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(plug("masterDensity").setValue(row.strands));
        pull();
        const std::size_t strands = groom().numStrands();
        ASSERT_EQ(strands, std::size_t(row.strands));
        ASSERT_EQ(groom().numVerticesPerStrand(), 12u);
        const auto child = [&] {
            std::FILE* status = std::fopen("/proc/self/statm", "r");
            unsigned long pages = 0;
            if (!status || std::fscanf(status, "%lu", &pages) != 1) std::_Exit(3);
            std::fclose(status);
            const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(2) << 30) +
                                 (rlim_t(std::thread::hardware_concurrency()) << 26);
            const rlimit r{limit, limit};
            if (setrlimit(RLIMIT_AS, &r) != 0) std::_Exit(4);
            MStringArray names;
            if (!detect(row.flags, &names)) {
                std::fprintf(stderr, "refused: %s\n", errors().c_str());
                std::_Exit(5);
            }
            // One record: the member count, then the members in ascending order.
            const std::vector<int> index = intArray("clumpIndex");
            if (names.length() != 1 || index.size() != strands + 1 || index[0] != int(strands)) std::_Exit(6);
            for (std::size_t s = 0; s < strands; ++s)
                if (index[s + 1] != int(s)) std::_Exit(7);
            std::_Exit(0);
        };
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
    }
}

}  // namespace
