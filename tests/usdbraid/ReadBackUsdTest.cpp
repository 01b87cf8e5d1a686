// The read-back check of USD layers itself (mavotest/ReadBack.h): layers written as text, sound
// and with each inconsistency the check must find.
#include <gtest/gtest.h>
#include <mavotest/ReadBack.h>
#include <mavotest/ReadBackCheck.h>
#include <mavotest/TempDir.h>

#include <string>

namespace {

// Curves whose topology changes between two times (one curve of 4, then two of 4), a mesh of two
// triangles, points and an instancer of one prototype; each as sound as the check asks.
const char* const kCurves = R"(
def BasisCurves "c"
{
    uniform token type = "linear"
    int[] curveVertexCounts.timeSamples = { 1: [4], 2: [4, 4] }
    point3f[] points.timeSamples = {
        1: [(0, 0, 0), (0, 1, 0), (0, 2, 0), (0, 3, 0)],
        2: [(0, 0, 0), (0, 1, 0), (0, 2, 0), (0, 3, 0), (1, 0, 0), (1, 1, 0), (1, 2, 0), (1, 3, 0)] }
    float[] widths (interpolation = "uniform")
    float[] widths.timeSamples = { 1: [0.1], 2: [0.1, 0.2] }
    float[] primvars:u = [0.5] (interpolation = "constant")
}
)";
const char* const kMesh = R"(
def Mesh "m"
{
    int[] faceVertexCounts = [3, 3]
    int[] faceVertexIndices = [0, 1, 2, 0, 2, 3]
    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
    texCoord2f[] primvars:st = [(0, 0), (1, 1)] (interpolation = "faceVarying")
    int[] primvars:st:indices = [0, 1, 1, 0, 1, 1]
}
)";
const char* const kPoints = R"(
def Points "p"
{
    point3f[] points = [(0, 0, 0), (1, 0, 0)]
    float[] widths = [0.1, 0.1]
}
def PointInstancer "i"
{
    point3f[] positions = [(0, 0, 0), (1, 0, 0)]
    int[] protoIndices = [0, 0]
    rel prototypes = </i/proto>
    def Xform "proto" {}
}
)";

std::string Layer(const std::string& body) {
    return "#usda 1.0\n" + body;
}

// Replaces the first `from` of `text` with `to`.
std::string With(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Sound layers of every prim kind read back without fault, every time of the animated curves
// checked; a count that does not fit the points at a later time, a negative count, a face index
// past the points, a primvar index past its values, widths or primvars that do not fit their
// interpolation, a point that is not finite, instancer indices past the prototypes, a prim reported
// but not written and a file that does not parse are each a fault naming the prim and the time.
TEST(ReadBackCheck, EachInconsistencyOfAWrittenUsdLayerIsAFault) {
    mavotest::TempDir dir;
    int n = 0;
    const auto write = [&](const std::string& body) {
        const std::string path = dir.file("layer" + std::to_string(n++) + ".usda");
        mavotest::writeFile(path, Layer(body));
        return path;
    };
    const mavotest::ReadBack sound = mavotest::readBackUsd(write(std::string(kCurves) + kMesh + kPoints));
    EXPECT_TRUE(mavotest::readsBackConsistently(sound, {"/c", "/m", "/p", "/i"}));
    EXPECT_EQ(sound.samples, 5u) << "two times of the curves, one of each other prim";
    const struct {
        std::string body;
        std::string fault;
    } cases[] = {
        {With(kCurves, "2: [4, 4] }", "2: [4, 5] }"),
         "/c at time 2.000000: the curve vertex counts sum to 9 but 8 points are held"},
        {With(kCurves, "2: [4, 4] }", "2: [12, -4] }"), "/c at time 2.000000: curve vertex 1 counts -4"},
        {With(kCurves, "2: [0.1, 0.2] }", "2: [0.1] }"),
         "/c at time 2.000000: 1 widths where their uniform interpolation asks for 2"},
        {With(kCurves, "(0, 2, 0), (0, 3, 0)]", "(0, nan, 0), (0, 3, 0)]"),
         "/c at time 1.000000: points element 2 is not finite"},
        {With(kCurves, "[0.5] (interpolation = \"constant\")", "[0.5, 1] (interpolation = \"constant\")"),
         "/c at time 1.000000: 2 primvars:u where their constant interpolation asks for 1"},
        {With(kMesh, "0, 2, 3]", "0, 2, 4]"), "/m at time default: face index 5 is 4 past the 4 points"},
        {With(kMesh, "[3, 3]", "[3, 4]"),
         "/m at time default: the face vertex counts sum to 7 but 6 face indices"},
        {With(kMesh, "1, 1, 0, 1, 1]", "1, 1, 0, 1, 2]"),
         "/m at time default: primvars:st index 5 is 2 past its 2 values"},
        {With(kMesh, "1, 1, 0, 1, 1]", "1, 1, 0, 1]"),
         "/m at time default: 5 primvars:st where their faceVarying interpolation asks for 6"},
        {With(kPoints, "[0.1, 0.1]", "[0.1, 0.1, 0.1]"),
         "/p at time default: 3 widths where their vertex interpolation asks for 2"},
        {With(kPoints, "[0, 0]", "[0, 1]"),
         "/i at time default: prototype index 1 is 1 past the 1 prototypes"},
        {With(kPoints, "[0, 0]", "[0]"), "/i at time default: 1 prototype indices for 2 positions"},
        {"def Mesh \"m\" { int[] faceVertexCounts = [3", "does not"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        const ::testing::AssertionResult result =
            mavotest::readsBackConsistently(mavotest::readBackUsd(write(c.body)));
        EXPECT_FALSE(result);
        EXPECT_NE(std::string(result.message()).find(c.fault), std::string::npos) << result.message();
    }
    EXPECT_FALSE(mavotest::readsBackConsistently(mavotest::readBackUsd(dir.file("none.usda"))));
    const ::testing::AssertionResult missing = mavotest::readsBackConsistently(sound, {"/c", "/Baked"});
    EXPECT_FALSE(missing);
    EXPECT_NE(std::string(missing.message()).find("/Baked: reported by the export, not in the file"),
              std::string::npos);
}

}  // namespace
