// Curve and surface geometry in scene files: written as Maya writes a history-less shape's (".cc" with
// -type "nurbsCurve"/"nurbsSurface"), read back into the shape, and refused when the words do not add up.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnTransform.h>
#include <maya/MPointArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <string>
#include <vector>

#include "AsciiChecker.h"

namespace {

using mayascenetest::AsciiScene;
using mayascenetest::checkAscii;

// Every test begins with an empty scene, and openText() clears old messages, so lastError()
// reports on the file just opened.
class NurbsFileDataTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(MFileIO::newFile(true)); }
    static std::string lastError() {
        const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
        // The empty string stands for no error, so a search for an expected phrase fails cleanly.
        return errors.empty() ? std::string() : errors.back();
    }
    bool openText(const std::string& name, const std::string& text) {
        mavotest::writeFile(dir.file(name), text);
        mayasim::clearMessages();
        return MFileIO::open(MString(dir.file(name).c_str()), nullptr, true);
    }
    // Both overloads turn Maya arrays into standard containers, which compare element by element
    // and exactly. The point form keeps w as a fourth number, so a lost weight is a difference
    // too.
    static std::vector<double> list(const MDoubleArray& a) { return std::vector<double>(a.begin(), a.end()); }
    static std::vector<std::array<double, 4>> list(const MPointArray& a) {
        std::vector<std::array<double, 4>> out;
        for (const MPoint& p : a) out.push_back({p.x, p.y, p.z, p.w});
        return out;
    }
    mavotest::TempDir dir;
};

TEST_F(NurbsFileDataTest, CurvesAndSurfacesComeBackThroughAFile) {
    // An open cubic, a periodic cubic (its first three CVs repeated at the end) and a rational surface.
    MPointArray open;
    // Five CVs of degree 3 give 5 - 3 = 2 spans and need 5 + 3 - 1 = 7 knots. The coordinates are
    // multiples of a quarter, exact in binary, so they can be compared without a tolerance.
    for (int k = 0; k < 5; ++k) open.append(MPoint(k, k * k * 0.25, -k));
    const std::vector<double> openKnots{0, 0, 0, 1, 2, 2, 2};
    MObject parent = MFnTransform().create();
    MStatus s;
    MFnNurbsCurve curve;
    curve.create(open, MDoubleArray(openKnots.data(), 7), 3, MFnNurbsCurve::kOpen, false, false, parent, &s);
    ASSERT_TRUE(s);
    const MString openName = curve.name();
    MPointArray ring;
    const double ringXY[8][2] = {{1, 0}, {0.7, 0.7}, {0, 1}, {-0.7, 0.7}, {-1, 0}, {-0.7, -0.7}, {0, -1}, {0.7, -0.7}};
    for (const auto& p : ringXY) ring.append(MPoint(p[0], p[1], 0));
    // The repeats, as many as the degree, close the ring: 8 distinct points become 11 CVs.
    for (int k = 0; k < 3; ++k) ring.append(ring[k]);
    std::vector<double> ringKnots;
    // Eleven CVs of degree 3 need 11 + 3 - 1 = 13 knots, here -2 to 10 in even steps as a periodic
    // curve requires.
    for (int k = -2; k <= 10; ++k) ringKnots.push_back(k);
    MObject parent2 = MFnTransform().create();
    MFnNurbsCurve circle;
    circle.create(ring, MDoubleArray(ringKnots.data(), 13), 3, MFnNurbsCurve::kPeriodic, false, false, parent2, &s);
    ASSERT_TRUE(s);
    const MString ringName = circle.name();
    MPointArray grid;
    // With u in the outer loop, the CV at (u, v) has index 3u + v. The x and y coordinates hold u
    // and v, so a transposed order would show at index 1, which is (0, 1). The middle v row has
    // weight 0.5.
    for (int u = 0; u < 3; ++u)
        for (int v = 0; v < 3; ++v) grid.append(MPoint(u, v, (u == 1 && v == 1) ? 1.0 : 0.0, v == 1 ? 0.5 : 1.0));
    // Three CVs of degree 2 need 3 + 2 - 1 = 4 knots, and the same list serves both directions.
    const std::vector<double> knots2{0, 0, 1, 1};
    MObject parent3 = MFnTransform().create();
    MFnNurbsSurface surface;
    surface.create(grid, MDoubleArray(knots2.data(), 4), MDoubleArray(knots2.data(), 4), 2, 2,
                   MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen, true, parent3, &s);
    ASSERT_TRUE(s);
    const MString surfaceName = surface.name();

    const std::string path = dir.file("nurbs.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    const std::string text = mavotest::readFile(path);
    const AsciiScene scene = checkAscii(text);
    ASSERT_TRUE(scene.problems.empty()) << scene.problems.front() << "\n" << text;
    const std::vector<std::string>& words = scene.values.at(std::string(openName.asChar()) + ".cc");
    // These 13 words are the degree 3, 2 spans, form 0 for open, "no" for not rational, dimension
    // 3, the knot count 7 and then the seven knots.
    EXPECT_EQ(std::vector<std::string>(words.begin(), words.begin() + 13),
              (std::vector<std::string>{"3", "2", "0", "no", "3", "7", "0", "0", "0", "1", "2", "2", "2"}));
    // The file's number differs from the API's constant, where kPeriodic is 3, so the form has to
    // be translated on the way out and back.
    EXPECT_EQ(scene.values.at(std::string(ringName.asChar()) + ".cc")[2], "2") << "periodic is form 2 in files";
    EXPECT_EQ(text.find("has no form"), std::string::npos);

    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true)) << lastError();
    MFnNurbsCurve openBack(mayasim::findNode(openName));
    // These two arrays are filled again for each shape, so the later checks also need the getters
    // to replace the old contents.
    MDoubleArray k;
    MPointArray cvs;
    openBack.getKnots(k);
    openBack.getCVs(cvs);
    EXPECT_EQ(list(k), openKnots);
    EXPECT_EQ(list(cvs), list(open));
    EXPECT_EQ(openBack.form(), MFnNurbsCurve::kOpen);
    MFnNurbsCurve ringBack(mayasim::findNode(ringName));
    EXPECT_EQ(ringBack.form(), MFnNurbsCurve::kPeriodic);
    // The count includes the three repeated CVs, so they must be stored in the file and not
    // dropped as duplicates.
    EXPECT_EQ(ringBack.numCVs(), 11);
    ringBack.getKnots(k);
    EXPECT_EQ(list(k), ringKnots);
    MFnNurbsSurface surfaceBack(mayasim::findNode(surfaceName));
    surfaceBack.getCVs(cvs);
    EXPECT_EQ(list(cvs), list(grid)) << "weights and the u-major order come back";
    EXPECT_EQ(surfaceBack.numCVsInU(), 3);
    EXPECT_EQ(surfaceBack.degreeV(), 2);
}

TEST_F(NurbsFileDataTest, CurveLinesInMayasOwnFormAreReadAndBadOnesRefused) {
    const std::string head =
        "//Maya ASCII 2022 scene\nrequires maya \"2022\";\ncreateNode transform -n \"c\";\n"
        "createNode nurbsCurve -n \"cShape\" -p \"c\";\n";
    // The words give degree 3, 1 span, open, not rational, dimension 3, then 6 knots and 4 CVs.
    // They agree, since 4 - 3 = 1 span and 4 + 3 - 1 = 6 knots.
    ASSERT_TRUE(openText("good.ma", head +
                                        "\tsetAttr \".cc\" -type \"nurbsCurve\" 3 1 0 no 3 6 0 0 0 1 1 1 4 0 0 0 1 "
                                        "1 0 2 0 0 3 1 0;\n"))
        << lastError();
    MFnNurbsCurve curve(mayasim::findNode("cShape"));
    EXPECT_EQ(curve.numCVs(), 4);
    MPoint end;
    // The last CV is checked because a slip in counting the knots or coordinates before it would
    // shift its numbers.
    curve.getCV(3, end);
    EXPECT_EQ(end, MPoint(3, 1, 0));
    // Here the dimension is 2, so the two CVs take two numbers each: 0 0 and 4 2. Taking three per
    // CV would run past the data.
    ASSERT_TRUE(openText("flat.ma", head + "\tsetAttr \".cc\" -type \"nurbsCurve\" 1 1 0 no 2 2 0 1 2 0 0 4 2;\n"))
        << lastError();
    MFnNurbsCurve flat(mayasim::findNode("cShape"));
    flat.getCV(1, end);
    EXPECT_EQ(end, MPoint(4, 2, 0)) << "a 2D curve's CVs have no z";

    // Each line alters the good cubic in one respect and names a phrase of the error it must
    // raise. Four CVs of degree 3 make 1 span, so 2 is wrong; 5 knots are one below the 6 needed;
    // 11 coordinates are one below 4 * 3, and 13 are one above. In the knot list that goes back,
    // 0.5 follows 1.
    const struct {
        const char* what;
        const char* line;
        const char* error;
    } bad[] = {
        {"spans that do not fit the CVs", "3 2 0 no 3 6 0 0 0 1 1 1 4 0 0 0 1 1 0 2 0 0 3 1 0", "do not agree"},
        {"a knot short", "3 1 0 no 3 5 0 0 0 1 1 4 0 0 0 1 1 0 2 0 0 3 1 0", "knots"},
        {"a CV short", "3 1 0 no 3 6 0 0 0 1 1 1 4 0 0 0 1 1 0 2 0 0 3 1", "Error reading data"},
        {"a value too many", "3 1 0 no 3 6 0 0 0 1 1 1 4 0 0 0 1 1 0 2 0 0 3 1 0 9", "Too many"},
        {"a form past periodic", "3 1 3 no 3 6 0 0 0 1 1 1 4 0 0 0 1 1 0 2 0 0 3 1 0", "Bad value"},
        {"knots that go back", "3 1 0 no 3 6 0 0 0 1 0.5 1 4 0 0 0 1 1 0 2 0 0 3 1 0", "geometry of"},
        {"a degree of zero", "0 1 0 no 3 6 0 0 0 1 1 1 4 0 0 0 1 1 0 2 0 0 3 1 0", "Bad value"},
    };
    // The head is the same one the good files use, so a refusal has to come from the curve's own
    // line.
    for (const auto& c : bad) {
        EXPECT_FALSE(openText("bad.ma", head + "\tsetAttr \".cc\" -type \"nurbsCurve\" " + c.line + ";\n"))
            << c.what;
        EXPECT_NE(lastError().find(c.error), std::string::npos) << c.what << ": " << lastError();
    }
}

}  // namespace
