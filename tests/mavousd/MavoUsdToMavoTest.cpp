// ymMavoUsd in a batch session: it loads ymMavo, registers MavoUsdToMavo, and the command adds the
// curves of a USD file to a fur node's groom, as ymMavoCreate's USD mode runs it (query, then
// import) or on its own; bad input fails and leaves the groom as it was.
#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MVector.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/basisCurves.h>

#include <gtest/gtest.h>
#include <mavotest/TempDir.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "MavoUsdFurAccess.h"
#include "MavoUsdToMavoCmd.h"
#include "SampleScene.h"
#include "YMMapManager.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using mainjob::nodeGroom;

bool mel(const std::string& text) { return bool(mayasim::executeMel(text, false)); }

bool mel(const std::string& text, MCommandResult& r) { return bool(mayasim::executeMel(text, r, false)); }

std::string joined(mayasim::MessageKind kind) {
    std::string all;
    for (const std::string& t : mayasim::messageTexts(kind)) all += t + "\n";
    return all;
}

// A usda file of BasisCurves prims, each given as its vertex counts and points.
struct CurvesPrim {
    std::string name;
    std::vector<int> counts;
    std::vector<GfVec3f> points;
    std::string translate;  // an xformOp:translate value, or empty
};

std::string usda(const std::vector<CurvesPrim>& prims) {
    std::ostringstream out;
    out << "#usda 1.0\n";
    for (const CurvesPrim& p : prims) {
        out << "def BasisCurves \"" << p.name << "\"\n{\n    int[] curveVertexCounts = [";
        for (size_t i = 0; i < p.counts.size(); ++i) out << (i ? ", " : "") << p.counts[i];
        out << "]\n    point3f[] points = [";
        for (size_t i = 0; i < p.points.size(); ++i) {
            const auto f = [](float v) {
                if (std::isnan(v)) return std::string("nan");
                if (std::isinf(v)) return std::string(v > 0 ? "inf" : "-inf");
                std::ostringstream s;
                s.precision(9);
                s << v;
                return s.str();
            };
            out << (i ? ", " : "") << "(" << f(p.points[i][0]) << ", " << f(p.points[i][1]) << ", " << f(p.points[i][2]) << ")";
        }
        out << "]\n";
        if (!p.translate.empty())
            out << "    double3 xformOp:translate = " << p.translate << "\n    uniform token[] xformOpOrder = [\"xformOp:translate\"]\n";
        out << "}\n";
    }
    return out.str();
}

// n curves of `vertices` points rising from the unit square's points (x, 0, z).
CurvesPrim risingCurves(const std::string& name, int n, int vertices) {
    CurvesPrim p{name, {}, {}, ""};
    for (int c = 0; c < n; ++c) {
        p.counts.push_back(vertices);
        const float x = 0.1f + 0.8f * float(c % 10) / 9.0f, z = 0.1f + 0.8f * float(c / 10 % 10) / 9.0f;
        for (int k = 0; k < vertices; ++k) p.points.push_back(GfVec3f(x, 0.05f * float(k), z));
    }
    return p;
}

class MavoUsdToMavoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own copy of the groom code edits the node's groom too, so it takes storage
        // from the heap as both plug-ins do.
        YMMapManager::useWhichAllocator() = 0;
        mayasim::setPluginPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/plug-ins"});
        mayasim::setScriptPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/scripts"});
        ASSERT_TRUE(MFileIO::setCurrentFile(MString((files.path() + "/scene.ma").c_str())));
        ASSERT_TRUE(mel("loadPlugin ymMavoUsd"));
    }

    // The unit square in x and z as "pPlane1", and a fur node on it that grew nothing.
    void makeFurNode() {
        const MObject plane = mainjob::makeSampleMesh(2);
        MFnDependencyNode(plane).setName("pPlane1");
        MCommandResult r;
        ASSERT_TRUE(mel("select -r pPlane1; ymMavoCreate -cm -dns 0 pPlane1", r));
        takeMadeFurNode(r);
    }

    // The one fur node a create command answered with becomes the test's.
    void takeMadeFurNode(const MCommandResult& r) {
        MStringArray made;
        r.getResult(made);
        ASSERT_EQ(made.length(), 1u);
        MSelectionList list;
        list.add(made[0]);
        MDagPath path;
        list.getDagPath(0, path);
        path.extendToShape();
        furShape = path.node();
        furPath = path.fullPathName().asChar();
    }

    std::string write(const std::string& name, const std::string& text) {
        const std::string path = files.path() + "/" + name;
        mavotest::writeFile(path, text);
        return path;
    }

    const YMavoFur& groom() { return *nodeGroom(furShape); }

    // Runs the command as ymMavoCreate does: the groom sized to the curves' vertex count, inside
    // its update batch, so that the node's next evaluation keeps the strands.
    bool importInBatch(const std::string& command, std::size_t vertices) {
        YMavoFur* fur = const_cast<YMavoFur*>(nodeGroom(furShape));
        fur->shouldGrowTotallyFresh() = false;
        fur->numVerticesPerStrand(vertices);
        fur->startUpdatingStrands();
        const bool ok = mel(command);
        fur->stopUpdatingStrands(3);
        return ok;
    }

    mavotest::TempDir files;
    mayasim::Session session;
    MObject furShape;
    std::string furPath;
};

TEST_F(MavoUsdToMavoTest, LoadingRegistersTheCommandAndLoadsTheMainPlugin) {
    const std::vector<std::string> loaded = mayasim::loadedPlugins();
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), "ymMavo"), loaded.end());
    MString version;
    ASSERT_TRUE(MGlobal::executeCommand("pluginInfo -q -version ymMavoUsd", version));
    EXPECT_EQ(std::string(version.asChar()).rfind("ymMavoUsd 1.0.0-beta.1 (build ", 0), 0u) << version.asChar();
    const std::vector<std::string> names = mayasim::commandNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "MavoUsdToMavo"), names.end());
    // Unloading takes the command away and leaves the main plug-in loaded.
    ASSERT_TRUE(mel("unloadPlugin ymMavoUsd"));
    const std::vector<std::string> after = mayasim::loadedPlugins();
    EXPECT_NE(std::find(after.begin(), after.end(), "ymMavo"), after.end());
    const std::vector<std::string> left = mayasim::commandNames();
    EXPECT_EQ(std::find(left.begin(), left.end(), "MavoUsdToMavo"), left.end());
}

TEST_F(MavoUsdToMavoTest, AMainPluginThatCannotBeLoadedIsSaidInAWarning) {
    ASSERT_TRUE(mel("unloadPlugin ymMavoUsd; unloadPlugin ymMavo"));
    mayasim::setPluginPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/plug-ins", files.path()});
    // Only the USD plug-in is found: a copy alone in a folder of its own.
    const std::string alone = files.path() + "/alone";
    ASSERT_EQ(std::system(("mkdir -p '" + alone + "' && cp '" + MAVO_MODULE_DIR + "/ymMavo/plug-ins/ymMavoUsd.so' '" +
                           alone + "/'").c_str()),
              0);
    mayasim::setPluginPath({alone});
    mayasim::clearMessages();
    EXPECT_TRUE(mel("loadPlugin ymMavoUsd"));
    EXPECT_NE(joined(mayasim::MessageKind::Warning).find("ymMavoUsd: the main plug-in ymMavo could not be loaded"),
              std::string::npos)
        << joined(mayasim::MessageKind::Warning);
}

// The query answer: the first curve's vertex count, then the curves of the only prim or the number
// of prims.
TEST_F(MavoUsdToMavoTest, TheQueryGivesTheFirstCountAndTheCurvesOrPrims) {
    makeFurNode();
    const std::string one = write("one.usda", usda({risingCurves("c", 500, 12)}));
    MCommandResult r;
    ASSERT_TRUE(mel("MavoUsdToMavo -q -usd \"" + one + "\" " + furPath, r));
    MString text;
    r.getResult(text);
    EXPECT_EQ(std::string(text.asChar()), "12, 500");
    const std::string three =
        write("three.usda", usda({risingCurves("a", 2, 5), risingCurves("b", 7, 4), risingCurves("c", 1, 3)}));
    ASSERT_TRUE(mel("MavoUsdToMavo -q -usd \"" + three + "\" " + furPath, r));
    r.getResult(text);
    EXPECT_EQ(std::string(text.asChar()), "5, 3");
    EXPECT_EQ(groom().numStrands(), 0u);
    // An empty count array in query mode is not read past.
    CurvesPrim empty{"e", {}, {}, ""};
    const std::string none = write("empty.usda", usda({empty}));
    EXPECT_FALSE(mel("MavoUsdToMavo -q -usd \"" + none + "\" " + furPath));
    EXPECT_EQ(MavoUsdToMavoQueryText(VtIntArray{}, 1), "");
    EXPECT_EQ(MavoUsdToMavoQueryText(VtIntArray{12, 12}, 1), "12, 2");
}

// A first count beyond the points the prim holds (a file of some 130 bytes can claim 2^31 - 1 vertices) is
// refused by the query, so the create command never sizes a groom by it.
TEST_F(MavoUsdToMavoTest, TheQueryRefusesCountsThePointsCannotFill) {
    EXPECT_EQ(MavoUsdToMavoQueryRefusal(VtIntArray{12, 12}, 24, 1), "");
    EXPECT_EQ(MavoUsdToMavoQueryRefusal(VtIntArray{12}, 12, 3), "");
    EXPECT_EQ(MavoUsdToMavoQueryRefusal(VtIntArray{}, 0, 1), "the first curves prim has no curves");
    EXPECT_EQ(MavoUsdToMavoQueryRefusal(VtIntArray{2147483647}, 2, 1),
              "the first curve counts 2147483647 vertices, but its prim holds 2 points");
    EXPECT_EQ(MavoUsdToMavoQueryRefusal(VtIntArray{0, 2}, 2, 1),
              "the first curve counts 0 vertices, but its prim holds 2 points");
    EXPECT_EQ(MavoUsdToMavoQueryRefusal(VtIntArray{1, 1, 1}, 2, 1), "the prim counts 3 curves, but holds 2 points");

    const MObject plane = mainjob::makeSampleMesh(2);
    MFnDependencyNode(plane).setName("pPlane1");
    for (int first : {2147483647, 999999999}) {
        SCOPED_TRACE(first);
        const std::string text = "#usda 1.0\ndef BasisCurves \"c\"\n{\n    int[] curveVertexCounts = [" +
                                 std::to_string(first) + "]\n    point3f[] points = [(0, 0, 0), (0, 1, 0)]\n}\n";
        EXPECT_LT(text.size(), 140u);
        const std::string path = write("huge" + std::to_string(first) + ".usda", text);
        mayasim::clearMessages();
        EXPECT_FALSE(mel("select -r pPlane1; ymMavoCreate -cmu -usd \"" + path + "\""));
        EXPECT_NE(joined(mayasim::MessageKind::Error)
                      .find("MavoUsdToMavo: the first curve counts " + std::to_string(first) +
                            " vertices, but its prim holds 2 points"),
                  std::string::npos)
            << joined(mayasim::MessageKind::Error);
    }
}

// As ymMavoCreate's USD mode runs it: the query sizes the groom, the import adds one strand per
// curve, carried from the curves' space into the mesh's, with a non-finite point at the origin.
TEST_F(MavoUsdToMavoTest, TheCreateCommandsUsdModeGrowsOneStrandPerCurve) {
    const MObject plane = mainjob::makeSampleMesh(2);
    MFnDependencyNode(plane).setName("pPlane1");
    // The mesh's transform moves it by (0, 2, 0); the curves' prim by (0, 1, 0).
    MFnTransform(plane).setTranslation(MVector(0, 2, 0), MSpace::kTransform);
    CurvesPrim curves = risingCurves("c", 3, 6);
    curves.translate = "(0, 1, 0)";
    curves.points[8][1] = std::numeric_limits<float>::quiet_NaN();
    const std::string path = write("odd\";sphere -n evil;\".usda", usda({curves}));
    std::string quoted;
    for (char c : path) quoted += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    MCommandResult r;
    ASSERT_TRUE(mel("select -r pPlane1; ymMavoCreate -cmu -usd \"" + quoted + "\"", r));
    takeMadeFurNode(r);
    MFnDependencyNode fn(furShape);
    EXPECT_EQ(fn.findPlug("cvsPerStrand", true).asInt(), 6);
    const YMavoFur& fur = groom();
    ASSERT_EQ(fur.numStrands(), 3u);
    ASSERT_EQ(fur.numVerticesPerStrand(), 6u);
    // Points p become p · inverse(L) · T: down by the curves' 1, up by the mesh's 2.
    const YMavoStrand* second = fur.strand(1);
    for (int k = 1; k < 6; ++k) {
        const GfVec3f& p = curves.points[size_t(6 + k)];
        const auto& v = second->vertices()[k];
        if (k == 2) {
            EXPECT_EQ(v.x, 0.0f);
            EXPECT_EQ(v.y, 0.0f);
            EXPECT_EQ(v.z, 0.0f);
            continue;
        }
        EXPECT_NEAR(v.x, p[0], 1e-6);
        EXPECT_NEAR(v.y, p[1] + 1.0f, 1e-6);
        EXPECT_NEAR(v.z, p[2], 1e-6);
    }
    MCommandResult evil;
    int exists = 1;
    ASSERT_TRUE(mel("objExists evil", evil));
    evil.getResult(exists);
    EXPECT_EQ(exists, 0);
}

TEST_F(MavoUsdToMavoTest, AFileWithoutCurvesWarnsAndTheCreateCommandFailsItsQuery) {
    makeFurNode();
    const std::string path = write("mesh.usda", "#usda 1.0\ndef Xform \"x\"\n{\n}\n");
    mayasim::clearMessages();
    EXPECT_TRUE(mel("MavoUsdToMavo -usd \"" + path + "\" " + furPath));
    EXPECT_NE(joined(mayasim::MessageKind::Warning).find("USD Stage does not contain any curves to convert into a fur node."),
              std::string::npos);
    mayasim::clearMessages();
    EXPECT_FALSE(mel("select -r pPlane1; ymMavoCreate -cmu -usd \"" + path + "\""));
    EXPECT_NE(joined(mayasim::MessageKind::Error).find("Failed to query usd file for groom information."),
              std::string::npos)
        << joined(mayasim::MessageKind::Error);
}

// Bad input fails, or is skipped, without reading past the data and without changing the groom.
TEST_F(MavoUsdToMavoTest, BadInputLeavesTheGroomAsItWas) {
    makeFurNode();
    mayasim::clearMessages();
    EXPECT_FALSE(mel("MavoUsdToMavo -usd \"" + files.path() + "/missing.usda\" " + furPath));
    EXPECT_NE(joined(mayasim::MessageKind::Error).find("The -usdFilePath/-usd needs to reference a valid usd file path"),
              std::string::npos);
    EXPECT_FALSE(mel("MavoUsdToMavo " + furPath));
    const std::string garbage = write("garbage.usda", "#usda 1.0\ndef BasisCurves \"c\" {\n");
    EXPECT_FALSE(mel("MavoUsdToMavo -usd \"" + garbage + "\" " + furPath));
    const std::string usdc = write("binary.usdc", "PXR-USDC");
    EXPECT_FALSE(mel("MavoUsdToMavo -usd \"" + usdc + "\" " + furPath));
    // No fur node among the objects.
    const std::string good = write("good.usda", usda({risingCurves("c", 2, 4)}));
    EXPECT_FALSE(mel("MavoUsdToMavo -usd \"" + good + "\" pPlane1"));
    EXPECT_EQ(groom().numStrands(), 0u);

    // Counts beyond the points: the curves that fit are added, nothing is read past the points.
    CurvesPrim shortPoints = risingCurves("s", 3, 4);
    shortPoints.points.resize(10);
    // A negative count: the curves before it are added, none from it on.
    CurvesPrim negative = risingCurves("n", 3, 4);
    negative.counts[1] = -4;
    const std::string bad = write("bad.usda", usda({shortPoints, negative}));
    ASSERT_TRUE(importInBatch("MavoUsdToMavo -usd \"" + bad + "\" " + furPath, 4));
    EXPECT_EQ(groom().numStrands(), 3u);
}

// A node whose "furPtr" is not the fur node's own is never followed: another type id, or a plug
// that could hold any number.
TEST_F(MavoUsdToMavoTest, OnlyAFurNodesOwnHiddenOutputIsFollowed) {
    makeFurNode();
    EXPECT_NE(MavoUsd::furFromFurNode(furShape), nullptr);
    EXPECT_EQ(MavoUsd::buildMismatch(), MString());
    ASSERT_TRUE(mel("createNode transform -n fake; addAttr -ln furPtr -at long fake; setAttr fake.furPtr 4096"));
    MSelectionList list;
    list.add("fake");
    MObject fake;
    list.getDependNode(0, fake);
    EXPECT_EQ(MavoUsd::furFromFurNode(fake), nullptr);
    const std::string good = write("good.usda", usda({risingCurves("c", 2, 4)}));
    EXPECT_FALSE(mel("MavoUsdToMavo -usd \"" + good + "\" fake"));
    EXPECT_EQ(MavoUsd::furFromFurNode(MObject()), nullptr);
}

}  // namespace
