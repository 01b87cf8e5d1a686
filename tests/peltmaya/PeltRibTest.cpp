// The pelt through the project's RIB host, as a RenderMan export runs it: the generator found
// through the node's ribGenFunc and ribGenCheck, samples in time order, the union bound, the
// argument string's binary fields, a reader of the argument string parsed from the RIB file that
// rebuilds the node's points, and the comments written when there is nothing to render.

#include <maya/MAnimControl.h>
#include <maya/MFnStringData.h>
#include <mavotest/Process.h>
#include <mavotest/ReadBackArchive.h>
#include <mavotest/ReadBackCheck.h>
#include <mavotest/TempDir.h>
#include <ybewriter/Ybinwrite.h>

#include <RibHost.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "PeltArgsReader.h"
#include "PeltScene.h"
#include "pelt/YpeltArgs.h"
#include "pelt/maya/ymsPeltRibGen.h"

namespace {

using pelttest::decode;
using pelttest::PeltScene;

struct PeltRib : PeltScene {
    MDagPath shape;

    void makePelt() {
        grid("plane", 3, 3.0);
        ASSERT_TRUE(mel("ymMavoPelt -create -name fur planeShape"));
        ASSERT_TRUE(plug("furShape", "numPoints").setValue(30));
        ASSERT_TRUE(plug("furShape", "iterations").setValue(3));
        ASSERT_TRUE(plug("furShape", "baldnessType").setValue(short(0)));
        MSelectionList l;
        l.add("furShape");
        ASSERT_TRUE(l.getDagPath(0, shape));
    }
    // The mesh as an animation would move it: lifted by the time.
    void liftTo(double t) {
        MFnMesh fn(mayasim::findNode("planeShape"));
        MPointArray pts;
        fn.getPoints(pts);
        for (unsigned k = 0; k < pts.length(); ++k) pts[k].z = t;
        fn.setPoints(pts);
    }
};

std::string field(const std::string& s, const std::string& key) {
    const size_t at = s.find(key + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 1;
    return s.substr(from, s.find(':', from) - from);
}

TEST_F(PeltRib, TheHostFindsTheGeneratorOnlyWhenRibGenOnIsSet) {
    makePelt();
    std::string error;
    EXPECT_EQ(ribhost::findGenerator(shape, error), nullptr);
    EXPECT_FALSE(error.empty());
    ASSERT_TRUE(plug("furShape", "ribGenOn").setValue(true));
    ymsRibGen* a = ribhost::findGenerator(shape, error);
    ASSERT_NE(a, nullptr) << error;
    ymsRibGen* b = ribhost::findGenerator(shape, error);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // The node keeps the last one it made, and never deletes it.
    EXPECT_EQ(static_cast<ymsRibGen*>(peltNode("furShape")->GetPeltRibGen()), b);
    EXPECT_EQ(dynamic_cast<ymsPeltRibGen*>(a)->GetPeltNode(), peltNode("furShape"));
    delete a;
    delete b;
}

TEST_F(PeltRib, SamplesComeOutInTimeOrderWithTheUnionBoundAndDecodableFields) {
    makePelt();
    ASSERT_TRUE(plug("furShape", "ribGenOn").setValue(true));
    std::string error;
    ymsRibGen* g = ribhost::findGenerator(shape, error);
    ASSERT_NE(g, nullptr) << error;
    ribhost::Export e;
    e.sampleTimes = {1, 3, 2, 3};  // 3 twice: one sample, the later content
    std::map<double, std::string> expected;
    std::map<double, std::vector<YpeltPoint>> points;  // the node's points at each sample time
    e.atSampleTime = [&](double t) {
        liftTo(t);
        bool pulled = false;
        plug("furShape", "computePelt").getValue(pulled);
        std::string s;
        ASSERT_TRUE(YpeltArgs::appendSample(s, *peltNode("furShape")->GetPelt(), error)) << error;
        expected[t] = s;
        points[t] = peltNode("furShape")->GetPelt()->points;
    };
    // The RIB goes to a file as an export writes it; everything below reads that file's text.
    mavotest::TempDir dir;
    const std::string ribPath = dir.file("furShape.rib");
    mavotest::writeFile(ribPath, ribhost::writeRib(*g, "furShape", e));
    const std::string rib = mavotest::readFile(ribPath);
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackRib(ribPath), {"furShape"}));
    std::vector<ribhost::Request> requests;
    ASSERT_TRUE(ribhost::parseRib(rib, requests, error)) << error << "\n" << rib;
    const auto proc = std::find_if(requests.begin(), requests.end(),
                                   [](const ribhost::Request& r) { return r.name == "Procedural"; });
    ASSERT_NE(proc, requests.end()) << rib;
    ASSERT_EQ(proc->arrays.size(), 3u);
    EXPECT_EQ(proc->arrays[0], std::vector<std::string>{"DynamicLoad"});
    ASSERT_EQ(proc->arrays[1].size(), 2u);
    EXPECT_EQ(proc->arrays[1][0], "yrPelt.so");
    const std::string args = proc->arrays[1][1];

    std::string s;
    YpeltArgs::appendStatic(s, *peltNode("furShape")->GetPelt());
    s += ":motionSamples=3";
    int j = 0;
    for (const auto& t : expected) s += ":sample=" + std::to_string(j++) + ":" + t.second;
    EXPECT_EQ(args, s);

    // The bound: the points lie at z = 1 to 3 over the square.
    const std::vector<std::string>& b = proc->arrays[2];
    ASSERT_EQ(b.size(), 6u);
    EXPECT_NEAR(std::atof(b[4].c_str()), 1.0, 1e-5);
    EXPECT_NEAR(std::atof(b[5].c_str()), 3.0, 1e-5);
    EXPECT_GE(std::atof(b[0].c_str()), -1e-5);
    EXPECT_LE(std::atof(b[1].c_str()), 3 + 1e-5);

    // The binary fields decode with coreutils to the surface's own records.
    std::ostringstream topo;
    Ybinwrite w(&topo);
    peltNode("furShape")->GetPelt()->tobinary(w, true);
    EXPECT_EQ(decode(field(args, "subd")), topo.str());
    std::ostringstream ref;
    Ybinwrite wr(&ref);
    Ysubd::vg0_tobinary(peltNode("furShape")->GetPelt()->GetRVH0(), wr, true, nullptr);
    EXPECT_EQ(decode(field(args, "r0")), ref.str());

    // The procedural's stand-in, given only the argument string read from the RIB, rebuilds each
    // sample's pelt and lays out the node's points at that sample's time.
    ASSERT_EQ(points.size(), 3u);
    int sample = 0;
    for (const auto& t : points) {
        SCOPED_TRACE("sample " + std::to_string(sample) + " at time " + std::to_string(t.first));
        Ypelt back;
        pelttest::rebuild(back, args, sample++);
        ASSERT_TRUE(back.Build());
        ASSERT_EQ(back.points.size(), t.second.size());
        ASSERT_GT(back.points.size(), 0u);
        for (std::size_t i = 0; i < back.points.size(); ++i) {
            EXPECT_EQ(back.points[i].position, t.second[i].position) << "point " << i;
            EXPECT_EQ(back.points[i].bald, t.second[i].bald) << "point " << i;
        }
    }
    delete g;
}

TEST_F(PeltRib, NothingToRenderGivesRibComments) {
    ymsPeltRibGen lone;
    ribhost::Export e;
    e.sampleTimes = {1};
    std::string rib = ribhost::writeRib(lone, "x", e);
    EXPECT_EQ(rib, "# NO PELT NODE - Can't generate RIB.\n");
    std::vector<ribhost::Request> requests;
    std::string error;
    ASSERT_TRUE(ribhost::parseRib(rib, requests, error));
    EXPECT_TRUE(requests.empty());

    // A pelt without a mesh has no points, so no box.
    MObject node = mayasim::createNode("ymPelt", "bare");
    ymsPeltRibGen empty;
    empty.SetPeltNode(dynamic_cast<ymPeltNode*>(MFnDependencyNode(node).userNode()));
    rib = ribhost::writeRib(empty, "bare", e);
    EXPECT_EQ(rib, "# Empty Pelt Bounding Box - No Data For " + std::string(MFnDependencyNode(node).name().asChar()) +
                       "\n");
    // Without samples at all, the same.
    ymsPeltRibGen unsampled;
    unsampled.SetPeltNode(empty.GetPeltNode());
    unsampled.Rib();
    EXPECT_EQ(unsampled.outputKind, 2);
}

TEST_F(PeltRib, ATextureNameWithAColonIsRefusedNamingTheMapAndTheSampleIsLeftOut) {
    makePelt();
    mavotest::TempDir dir;
    const std::string bad = dir.file("a:b.iff");
    mavotest::writeFile(bad, "x");
    ASSERT_TRUE(plug("furShape", "densityType").setValue(short(2)));
    ASSERT_TRUE(plug("furShape", "densityTexFilename").setValue(MString(bad.c_str())));
    ymsPeltRibGen g;
    g.SetPeltNode(peltNode("furShape"));
    mayasim::clearMessages();
    MAnimControl::setCurrentTime(MTime(1.0, MTime::kFilm));
    g.Sample();
    EXPECT_TRUE(g.samples.empty());
    bool named = false;
    for (const std::string& m : errors())
        named = named || (m.rfind("furShape: density: ", 0) == 0 && m.find(bad) != std::string::npos);
    EXPECT_TRUE(named);
    g.Rib();
    EXPECT_EQ(g.outputKind, 2);
}

}  // namespace
